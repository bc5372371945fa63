/*
 * Keeps entries of name, value and object in order, reports edits through events and reads and
 * writes the byte format. AddObjectValue and InsertObjectValue both end in InsertItem; on a sorted
 * list AddObjectValue first asks Find for the slot. Find bisects, so it relies on names standing
 * in CompareStrings order. Setting Sorted does not reorder anything, and CustomSort does nothing
 * once it is set, so a filled list has to be sorted before Sorted is turned on.
 */
#include "installer/qorClasses.h"

#include "winapp/errors.h"

#include <windows.h>

#include <utility>

namespace {

const char kListIndexError[] = "List index out of bounds (%d)";
const char kSortedListError[] = "Operation not allowed on sorted list";
const char kDuplicateError[] = "String list does not allow duplicates";

// One string of the byte format; false when the stream ends inside the length field.
bool ReadListString(winapp::Stream& stream, std::string& text) {
    unsigned char length[2];
    // A stream with no byte left also gives false; as the format has no count or end mark, this is
    // what ends the loop in LoadFromStream.
    if (stream.Read(length, 2) < 2) return false;
    // A text cut short by the end of the stream keeps its stated length, zero-filled.
    text.assign(size_t(length[0] | length[1] << 8), '\0');
    // The length is little-endian: the bytes 2C 01 give 44 + 256 = 300 characters.
    if (!text.empty()) stream.Read(text.data(), text.size());
    return true;
}

// The format's 16-bit length field cannot hold a longer string.
void CheckListString(const std::string& text) {
    if (text.size() > 0xFFFF)
        throw winapp::EStringListError(
            winapp::Format("String of %u bytes is too long for the list's stream format", unsigned(text.size())));
}

// Only the low 16 bits of the size are stored, so CheckListString has to pass the text first;
// otherwise the length would not match the bytes that follow.
void WriteListString(winapp::Stream& stream, const std::string& text) {
    const unsigned char length[2] = {static_cast<unsigned char>(text.size()),
                                     static_cast<unsigned char>(text.size() >> 8)};
    stream.WriteBuffer(length, 2);
    stream.WriteBuffer(text.data(), text.size());
}

}  // namespace

int CompareItemNames(TValueStringList* list, int index1, int index2) {
    return list->CompareStrings(list->Items[size_t(index1)].name, list->Items[size_t(index2)].name);
}

TValueStringList::~TValueStringList() {
    // No event may fire while the list is torn down.
    OnChange = nullptr;
    OnChanging = nullptr;
}

void TValueStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count) Error(kListIndexError, index);
}

// ---- entry access ----------------------------------------------------------------------

std::string TValueStringList::Get(int index) const {
    CheckIndex(index);
    return Items[size_t(index)].name;
}

std::string TValueStringList::GetValue(int index) const {
    CheckIndex(index);
    return Items[size_t(index)].value;
}

void* TValueStringList::GetObject(int index) const {
    CheckIndex(index);
    return Items[size_t(index)].object;
}

void TValueStringList::SetCapacity(int newCapacity) {
    if (newCapacity < 0) newCapacity = 0;
    if (newCapacity < Count) {
        // A capacity below the count would strand entries: they go first.
        Items.resize(size_t(newCapacity));
        Count = newCapacity;
    }
    // Swapping with an empty vector releases the storage, which a resize would not do. A smaller
    // capacity above zero only lowers the Capacity field, because reserve never shrinks a vector.
    if (newCapacity == 0) std::vector<TValueStringItem>().swap(Items);
    else Items.reserve(size_t(newCapacity));
    Capacity = newCapacity;
}

void TValueStringList::Put(int index, const std::string& s) {
    if (Sorted) Error(kSortedListError, 0);
    CheckIndex(index);
    Changing();
    Items[size_t(index)].name = s;
    Changed();
}

void TValueStringList::PutObject(int index, void* object) {
    CheckIndex(index);
    Changing();
    Items[size_t(index)].object = object;
    Changed();
}

// ---- adding and inserting --------------------------------------------------------------

void TValueStringList::Grow() {
    // Steps grow with the list: from empty the capacity runs 4, 8, 12, 28, 44, 60, 76, 95, the
    // last step being 76 / 4 = 19.
    const int delta = Capacity > 64 ? Capacity / 4 : Capacity > 8 ? 16 : 4;
    SetCapacity(Capacity + delta);
}

// The index is not tested here; callers pass one from 0 to Count.
void TValueStringList::InsertItem(int index, const std::string& name, const std::string& value, void* object) {
    Changing();
    if (Count == Capacity) Grow();
    Items.insert(Items.begin() + index, TValueStringItem{name, value, object});
    ++Count;
    Changed();
}

int TValueStringList::AddObjectValue(const std::string& name, const std::string& value, void* object) {
    // An unsorted list appends at Count. On a sorted list Find replaces this with the slot that
    // keeps the order, also when it finds no match.
    int index = Count;
    if (Sorted && Find(name, index)) {
        // The existing entry stays as it is: the new value and object are dropped, and the caller
        // gets the old index.
        if (Duplicates == dupIgnore) return index;
        if (Duplicates == dupError) Error(kDuplicateError, 0);
    }
    InsertItem(index, name, value, object);
    return index;
}

void TValueStringList::InsertObjectValue(int index, const std::string& name, const std::string& value, void* object) {
    if (Sorted) Error(kSortedListError, 0);
    if (index < 0 || index > Count) Error(kListIndexError, index);
    InsertItem(index, name, value, object);
}

// ---- removing and reordering -----------------------------------------------------------

void TValueStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    Items.erase(Items.begin() + index);
    --Count;
    Changed();
}

void TValueStringList::Clear() {
    // An already empty list fires no events and keeps its reserved capacity.
    if (Count == 0) return;
    Changing();
    Items.clear();
    Count = 0;
    SetCapacity(0);
    Changed();
}

void TValueStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    ExchangeItems(index1, index2);
    Changed();
}

void TValueStringList::ExchangeItems(int index1, int index2) {
    std::swap(Items[size_t(index1)], Items[size_t(index2)]);
}

void TValueStringList::CustomSort(TValueListSortCompare compare) {
    if (Sorted || Count <= 1) return;
    Changing();
    QuickSort(0, Count - 1, compare);
    Changed();
}

// Sorts the entries from l to r, both included. Each pass moves entries below the pivot to the
// left and those above it to the right; the left part is then sorted by recursion and the right
// part by the outer loop.
void TValueStringList::QuickSort(int l, int r, TValueListSortCompare compare) {
    // The pivot is an index that follows its entry when an exchange moves it.
    int i;
    do {
        i = l;
        int j = r;
        // The unsigned sum cannot overflow as a sum of two large ints could.
        int p = int((unsigned(l) + unsigned(r)) >> 1);
        do {
            while (compare(this, i, p) < 0) ++i;
            while (compare(this, j, p) > 0) --j;
            if (i <= j) {
                ExchangeItems(i, j);
                // With names C, A, B the pivot is index 1 (A). Exchanging 0 and 1 gives A, C, B
                // and moves the pivot entry to 0, so p must follow or later comparisons would use
                // C.
                if (p == i) p = j;
                else if (p == j) p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) QuickSort(l, j, compare);
        l = i;
    } while (i < r);
}

// ---- searching -------------------------------------------------------------------------

int TValueStringList::CompareStrings(const std::string& s1, const std::string& s2) const {
    // CompareStringA answers 1, 2 or 3 for less, equal or greater; subtracting 2 gives the usual
    // -1, 0 or 1.
    return CompareStringA(LOCALE_USER_DEFAULT, CaseSensitive ? 0 : NORM_IGNORECASE, s1.data(), int(s1.size()),
                          s2.data(), int(s2.size())) -
           2;
}

int TValueStringList::IndexOf(const std::string& s) const {
    // Bisection needs ordered names, so an unsorted list uses the base class's search.
    if (!Sorted) return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

// Looking for d among a, c, e tests c, which moves l to 2, then e, which moves h to 1; the loop
// ends with index 2, where d belongs.
bool TValueStringList::Find(const std::string& s, int& index) const {
    bool found = false;
    int l = 0, h = Count - 1;
    while (l <= h) {
        const int i = int((unsigned(l) + unsigned(h)) >> 1);
        const int c = CompareStrings(Items[size_t(i)].name, s);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                found = true;
                // With duplicates accepted the search goes on to the left and ends at the first
                // equal name. Otherwise one match is enough, and setting l to i, above h, ends the
                // loop.
                if (Duplicates != dupAccept) l = i;
            }
        }
    }
    index = l;
    return found;
}

bool TValueStringList::FindValue(const std::string& name, std::string& value) const {
    const int i = IndexOf(name);
    if (i < 0) return false;
    value = GetValue(i);
    return true;
}

std::string TValueStringList::ValueOf(const std::string& name) const {
    std::string value;
    return FindValue(name, value) ? value : std::string();
}

// ---- change notification ---------------------------------------------------------------

void TValueStringList::SetUpdateState(bool updating) {
    // Both calls still test UpdateCount, so a bracket's own events fire only when this runs with
    // the count at zero.
    if (updating) Changing();
    else Changed();
}

void TValueStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TValueStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

// ---- the byte format -------------------------------------------------------------------

void TValueStringList::LoadFromStream(winapp::Stream& stream) {
    // The bracket keeps the added entries from each firing events. Entries already in the list
    // stay, and a sorted list applies Duplicates to what is loaded.
    const UpdateScope update(*this);
    // A name is added only after its value has been read too, so a name at the end of the stream
    // without a value's length field is dropped.
    std::string name, value;
    while (ReadListString(stream, name) && ReadListString(stream, value)) AddValue(name, value);
}

void TValueStringList::SaveToStream(winapp::Stream& stream) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const std::string name = Get(i), value = GetValue(i);
        // Nothing of an entry is written unless both of its strings fit the format.
        CheckListString(name);
        CheckListString(value);
        // The name OK with the value Ja becomes the bytes 02 00 4F 4B 02 00 4A 61.
        WriteListString(stream, name);
        WriteListString(stream, value);
    }
}
