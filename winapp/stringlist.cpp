/*
 * Builds the whole-list operations on the storage calls that a derived list supplies. Operations
 * that change several entries hold an UpdateScope, so nested ones, such as AddStrings inside
 * Assign, reach SetUpdateState once at the start and once at the end. The file methods open a
 * FileStream and hand it to the derived list's stream methods.
 */
#include "winapp/stringlist.h"

#include "winapp/errors.h"

#include <cstring>

namespace winapp {

int TStrings::IndexOf(const std::string& s) const {
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

int TStrings::IndexOfObject(const void* object) const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

void TStrings::Assign(const TStrings& source) {
    const UpdateScope update(*this);
    Clear();
    AddStrings(source);
}

void TStrings::AddStrings(const TStrings& strings) {
    const UpdateScope update(*this);
    for (int i = 0; i < strings.GetCount(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    const UpdateScope update(*this);
    // Both are copied out before Delete removes the entry. newIndex counts in the shortened list:
    // moving A from 0 to 2 in A, B, C gives B, C, A.
    const std::string s = Get(curIndex);
    void* object = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, object);
}

void TStrings::BeginUpdate() {
    if (updateCount_ == 0) SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate() {
    --updateCount_;
    if (updateCount_ == 0) SetUpdateState(false);
}

void TStrings::LoadFromFile(const std::string& path) {
    FileStream file(path, FileStream::OpenRead);
    LoadFromStream(file);
}

void TStrings::SaveToFile(const std::string& path) const {
    FileStream file(path, FileStream::Create);
    SaveToStream(file);
}

void TStrings::Error(const char* message, int data) {
    throw EStringListError(std::strstr(message, "%d") ? Format(message, data) : std::string(message));
}

}  // namespace winapp
