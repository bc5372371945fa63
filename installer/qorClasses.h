// TValueStringList: a string list whose entries each carry a name, a value and an object.
// It holds the installer's language table; its stream operations define that table's
// byte format: length-prefixed (16-bit little-endian) name and value strings, one pair
// after another, with no header, count or end mark.
#pragma once

#include "streams.h"

#include <functional>
#include <string>
#include <vector>

class TValueStringList;

using TNotifyEvent = std::function<void(TValueStringList* sender)>;

enum TValueListDuplicates : unsigned char { dupIgnore = 0, dupAccept = 1, dupError = 2 };

struct TValueStringItem {
    std::string name;
    std::string value;
    void* object = nullptr; // the caller's; never freed by the list
};

class TValueStringList {
public:
    TValueStringList() = default;
    virtual ~TValueStringList();
    TValueStringList(const TValueStringList&) = delete;
    TValueStringList& operator=(const TValueStringList&) = delete;

    // Entry access.
    virtual std::string Get(int index) const;
    std::string GetValue(int index) const;
    virtual void* GetObject(int index) const;
    virtual int GetCount() const { return Count; }
    virtual int GetCapacity() const { return Capacity; }
    virtual void SetCapacity(int newCapacity);

    // Adding.
    int AddObjectValue(const std::string& name, const std::string& value, void* object);
    int AddValue(const std::string& name, const std::string& value) { return AddObjectValue(name, value, nullptr); }
    virtual int Add(const std::string& s) { return AddObjectValue(s, std::string(), nullptr); }
    virtual int AddObject(const std::string& s, void* object) { return AddObjectValue(s, std::string(), object); }

    // Searching.
    virtual int CompareStrings(const std::string& s1, const std::string& s2) const;
    virtual int IndexOf(const std::string& s) const;
    virtual bool Find(const std::string& s, int& index) const;
    bool FindValue(const std::string& name, std::string& value) const;
    std::string ValueOf(const std::string& name) const;

    // Change notification.
    void BeginUpdate();
    void EndUpdate();
    virtual void Changing();
    virtual void Changed();

    // The byte format.
    virtual void LoadFromStream(winapp::Stream& stream);
    virtual void SaveToStream(winapp::Stream& stream) const;

    bool Sorted = false;
    TValueListDuplicates Duplicates = dupIgnore;
    bool CaseSensitive = false;
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void SetUpdateState(bool updating);
    virtual void InsertItem(int index, const std::string& name, const std::string& value, void* object);
    void CheckIndex(int index) const;

private:
    void Grow();

    std::vector<TValueStringItem> Items; // the first Count entries; Capacity counts the slots
    int Count = 0;
    int Capacity = 0;
    int UpdateCount = 0;
};
