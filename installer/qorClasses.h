// TValueStringList: a string list whose entries each carry a name, a value and an object.
// It holds the installer's language table; its stream operations define that table's
// byte format: length-prefixed (16-bit little-endian) name and value strings, one pair
// after another, with no header, count or end mark.
#pragma once

#include "winapp/stringlist.h"

#include <functional>
#include <string>
#include <vector>

class TValueStringList;

using TNotifyEvent = std::function<void(TValueStringList* sender)>;
// Negative when the entry at index1 sorts before the one at index2, 0 when equal, else positive.
using TValueListSortCompare = int (*)(TValueStringList* list, int index1, int index2);

enum TValueListDuplicates : unsigned char { dupIgnore = 0, dupAccept = 1, dupError = 2 };

struct TValueStringItem {
    std::string name;
    std::string value;
    void* object = nullptr;  // the caller's; never freed by the list
};

// The names of two entries under the list's CompareStrings; Sort's comparison.
int CompareItemNames(TValueStringList* list, int index1, int index2);

class TValueStringList : public winapp::TStrings {
public:
    TValueStringList() = default;
    ~TValueStringList() override;

    // Entry access; an index outside 0 .. Count-1 raises "List index out of bounds (%d)".
    std::string Get(int index) const override;
    std::string GetValue(int index) const;
    void* GetObject(int index) const override;
    int GetCount() const override { return Count; }
    virtual int GetCapacity() const { return Capacity; }
    // No events. A capacity below Count drops the entries beyond it first.
    virtual void SetCapacity(int newCapacity);
    void Put(int index, const std::string& s) override;
    void PutObject(int index, void* object) override;

    // Adding: appends to an unsorted list; a sorted list keeps name order and applies
    // Duplicates. Returns the entry's index.
    int AddObjectValue(const std::string& name, const std::string& value, void* object);
    int AddValue(const std::string& name, const std::string& value) { return AddObjectValue(name, value, nullptr); }
    int Add(const std::string& s) override { return AddObjectValue(s, std::string(), nullptr); }
    int AddObject(const std::string& s, void* object) override { return AddObjectValue(s, std::string(), object); }
    // Inserting at 0 .. Count; not on a sorted list.
    void InsertObjectValue(int index, const std::string& name, const std::string& value, void* object);
    void Insert(int index, const std::string& s) override { InsertObjectValue(index, s, std::string(), nullptr); }
    void InsertObject(int index, const std::string& s, void* object) override {
        InsertObjectValue(index, s, std::string(), object);
    }

    // Removing and reordering.
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    // Swaps two entries; no tests and no events.
    void ExchangeItems(int index1, int index2);
    // Sorts by name; leaves Sorted as it is. Nothing happens on a sorted list or one of
    // fewer than two entries.
    virtual void Sort() { CustomSort(CompareItemNames); }
    virtual void CustomSort(TValueListSortCompare compare);

    // Searching: names compare with CompareStringA in the user's default locale, ignoring
    // case unless CaseSensitive is set.
    int CompareStrings(const std::string& s1, const std::string& s2) const override;
    int IndexOf(const std::string& s) const override;
    // Bisection on a sorted list: true when found; index is the match or where s belongs.
    virtual bool Find(const std::string& s, int& index) const;
    // The value of the first entry of that name; value is left alone when there is none.
    bool FindValue(const std::string& name, std::string& value) const;
    std::string ValueOf(const std::string& name) const;

    // Change notification: OnChanging before and OnChange after every change, unless an
    // update bracket is open.
    virtual void Changing();
    virtual void Changed();

    // The byte format. Loading adds the entries that the stream holds from its position on;
    // saving writes all entries and refuses a string over 65,535 bytes before writing
    // anything of its entry.
    void LoadFromStream(winapp::Stream& stream) override;
    void SaveToStream(winapp::Stream& stream) const override;

    bool Sorted = false;
    TValueListDuplicates Duplicates = dupIgnore;
    bool CaseSensitive = false;
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    // Raw insertion at 0 .. Count, no tests; grows the array when it is full.
    virtual void InsertItem(int index, const std::string& name, const std::string& value, void* object);
    void QuickSort(int l, int r, TValueListSortCompare compare);

private:
    friend int CompareItemNames(TValueStringList* list, int index1, int index2);
    void CheckIndex(int index) const;
    void Grow();

    std::vector<TValueStringItem> Items;  // the first Count entries; Capacity counts the slots
    int Count = 0;
    int Capacity = 0;
};
