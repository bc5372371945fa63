// TStrings: the abstract string list that our lists derive from. It holds the update
// counter, the linear search by name, the list errors and the whole-list operations; a
// list supplies the storage.
#pragma once

#include "winapp/streams.h"

#include <exception>
#include <string>

namespace winapp {

class TStrings {
public:
    TStrings() = default;
    virtual ~TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    virtual std::string Get(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual void* GetObject(int index) const = 0;
    virtual void Put(int index, const std::string& s) = 0;
    virtual void PutObject(int index, void* object) = 0;
    virtual int Add(const std::string& s) = 0;
    virtual int AddObject(const std::string& s, void* object) = 0;
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void InsertObject(int index, const std::string& s, void* object) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int index1, int index2) = 0;
    virtual int CompareStrings(const std::string& s1, const std::string& s2) const = 0;

    // The first index whose string compares equal to s, or -1.
    virtual int IndexOf(const std::string& s) const;
    int IndexOfObject(const void* object) const;
    // Clears the list, then adds the strings and objects of source.
    virtual void Assign(const TStrings& source);
    virtual void AddStrings(const TStrings& strings);
    // Takes the string and object out and inserts them again at newIndex.
    virtual void Move(int curIndex, int newIndex);

    // Brackets a batch of changes; only the outermost pair reaches SetUpdateState.
    void BeginUpdate();
    void EndUpdate();
    // BeginUpdate now and EndUpdate when it goes, also when an error passes. An error of
    // EndUpdate (a change handler's) reaches the caller, unless another error is already on
    // its way out: that one goes on, since a second one would end the program at once.
    class UpdateScope {
    public:
        explicit UpdateScope(TStrings& strings) : strings_(strings), errorsBefore_(std::uncaught_exceptions()) {
            strings_.BeginUpdate();
        }
        ~UpdateScope() noexcept(false) {
            if (std::uncaught_exceptions() == errorsBefore_) {
                strings_.EndUpdate();
                return;
            }
            try {
                strings_.EndUpdate();
            } catch (...) {
            }
        }
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;

    private:
        TStrings& strings_;
        int errorsBefore_;
    };

    virtual void LoadFromStream(Stream& stream) = 0;
    virtual void SaveToStream(Stream& stream) const = 0;
    // The file is opened for reading, others may read it but not write it.
    void LoadFromFile(const std::string& path);
    // The file is created, or an existing one emptied.
    void SaveToFile(const std::string& path) const;

protected:
    virtual void SetUpdateState(bool /*updating*/) {}
    int UpdateCount() const { return updateCount_; }
    // Raises EStringListError with message formatted with one integer (a message without
    // "%d" ignores it).
    [[noreturn]] static void Error(const char* message, int data);

private:
    int updateCount_ = 0;
};

}  // namespace winapp
