// The name-value list: entries, growth, search, sort, events, errors and its byte format.
#include "fixtures.h"
#include "installer/qorClasses.h"
#include "winapp/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using driver::TempDir;
using Entries = std::vector<std::pair<std::string, std::string>>;

namespace {

// A list with an event log: "<" for OnChanging, ">" for OnChange, each with the count then.
struct Watched {
    TValueStringList list;
    std::string log;
    Watched() {
        // The handlers capture this, so a Watched has to stay where it was built. In a copy they
        // would still write to the first object's log, and the sender check would fail.
        list.OnChanging = [this](TValueStringList* sender) {
            EXPECT_EQ(sender, &list);
            log += "<" + std::to_string(sender->GetCount());
        };
        list.OnChange = [this](TValueStringList* sender) {
            EXPECT_EQ(sender, &list);
            log += ">" + std::to_string(sender->GetCount());
        };
    }
    // The default constructor installs the handlers first, so filling the list writes to the log;
    // clearing it afterwards lets a test see its own events alone.
    explicit Watched(const Entries& entries) : Watched() {
        for (const auto& e : entries) list.AddValue(e.first, e.second);
        log.clear();
    }
};

// Objects are left out, so tests that care about them ask GetObject separately.
Entries entriesOf(const TValueStringList& list) {
    Entries entries;
    for (int i = 0; i < list.GetCount(); ++i) entries.emplace_back(list.Get(i), list.GetValue(i));
    return entries;
}

std::vector<uint8_t> savedBytes(const TValueStringList& list) {
    winapp::MemoryStream stream;
    list.SaveToStream(stream);
    return stream.Bytes();
}

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

// The left operand is taken by value and extended, so expected streams can be written as sums
// without changing the pieces they are built from.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds one string as the stream holds it: a two-byte length, low byte first, then the
// characters. A length of 300 is 0x012C and becomes 2C 01. The text may have at most 65535 bytes,
// the largest length that fits.
std::vector<uint8_t> listString(const std::string& text) {
    return bytes({int(text.size() & 0xFF), int(text.size() >> 8)}) + fixtures::bytesOf(text);
}

// The values number the repeats of a name in their order of entry, so a sorted result shows which
// of several equal names ended up where.
const Entries kFruit = {{"pear", "1"}, {"apple", "1"}, {"fig", "1"}, {"apple", "2"},
                        {"pear", "2"}, {"apple", "3"}, {"fig", "2"}};

}  // namespace

// ---- entries and growth ----------------------------------------------------------------

TEST(ValueStringList, StartsEmptyWithItsInitialSettings) {
    Watched w;
    EXPECT_EQ(w.list.GetCount(), 0);
    EXPECT_EQ(w.list.GetCapacity(), 0);
    EXPECT_FALSE(w.list.Sorted);
    EXPECT_EQ(w.list.Duplicates, dupIgnore);
    EXPECT_FALSE(w.list.CaseSensitive);
    EXPECT_EQ(w.list.IndexOf("x"), -1);
    // Starts at a value that no search in an empty list could give, which proves that Find sets
    // the index even when it finds nothing.
    int index = 99;
    EXPECT_FALSE(w.list.Find("x", index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(w.list.ValueOf("x"), "");
    w.list.Clear();
    w.list.Sort();
    w.list.CustomSort(CompareItemNames);
    EXPECT_EQ(w.log, "") << "an empty clear or sort fires nothing";
}

TEST(ValueStringList, GrowsByTheStepRule) {
    TValueStringList list;
    std::vector<int> capacities;
    for (int i = 0; i < 147; ++i) {
        list.Add("n" + std::to_string(i));
        // A capacity is noted when it differs from the last one noted, so the vector holds the
        // steps and not 147 repeated values.
        if (capacities.empty() || capacities.back() != list.GetCapacity()) capacities.push_back(list.GetCapacity());
    }
    // The steps are 4 up to 12, then 16 up to 76, then a quarter of the capacity rounded down: 76
    // + 19 = 95, 95 + 23 = 118, 118 + 29 = 147. The last add fills the list exactly.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
    list.Delete(0);
    EXPECT_EQ(list.GetCapacity(), 147) << "deleting does not shrink";
    list.Clear();
    EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(ValueStringList, SetCapacityKeepsTheFirstEntriesAndDropsThoseBeyondIt) {
    Watched w({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    w.list.SetCapacity(10);
    EXPECT_EQ(w.list.GetCapacity(), 10);
    EXPECT_EQ(entriesOf(w.list), (Entries{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    // A capacity below the count cuts the list: the third entry is dropped, and no event reports
    // it.
    w.list.SetCapacity(2);
    EXPECT_EQ(w.list.GetCapacity(), 2);
    EXPECT_EQ(entriesOf(w.list), (Entries{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(w.log, "") << "no events";
    w.list.Add("d");
    // The list is full at 2, so the add grows it by the small step of 4.
    EXPECT_EQ(w.list.GetCapacity(), 6);
}

TEST(ValueStringList, AddsInsertsAndDeletesWithEventsAroundEachChange) {
    Watched w;
    int object = 0;
    EXPECT_EQ(w.list.AddValue("LangId", "English"), 0);
    EXPECT_EQ(w.list.Add("Second"), 1);
    EXPECT_EQ(w.list.AddObject("LangId", &object), 2) << "an unsorted list takes repeated names";
    // An index equal to the count is valid for inserting and appends; one more would raise the
    // index error.
    w.list.Insert(3, "Appended");
    w.list.InsertObject(0, "First", &object);
    // Each operation logs the count before and after itself, so five additions give five pairs,
    // and the second number of one pair is the first of the next.
    EXPECT_EQ(w.log, "<0>1<1>2<2>3<3>4<4>5");
    EXPECT_EQ(entriesOf(w.list),
              (Entries{{"First", ""}, {"LangId", "English"}, {"Second", ""}, {"LangId", ""}, {"Appended", ""}}));
    EXPECT_EQ(w.list.GetObject(0), &object);
    EXPECT_EQ(w.list.GetObject(1), nullptr);
    EXPECT_EQ(w.list.IndexOf("langid"), 1) << "the lower index, case ignored";
    EXPECT_EQ(w.list.ValueOf("LANGID"), "English");

    w.log.clear();
    w.list.Put(1, "Language");
    w.list.PutObject(2, &object);
    // The order becomes Appended, Language, Second, LangId, First. Deleting index 1 then removes
    // Language together with its value "English" and moves the rest down, so the object set on
    // Second is found at 1 and the one that came with First at 3.
    w.list.Exchange(0, 4);
    w.list.Delete(1);
    EXPECT_EQ(w.log, "<5>5<5>5<5>5<5>4");
    EXPECT_EQ(entriesOf(w.list), (Entries{{"Appended", ""}, {"Second", ""}, {"LangId", ""}, {"First", ""}}));
    EXPECT_EQ(w.list.GetObject(1), &object) << "Put keeps the object, Exchange moves it";
    EXPECT_EQ(w.list.GetObject(3), &object);

    w.log.clear();
    w.list.Clear();
    EXPECT_EQ(w.log, "<4>0");
    EXPECT_EQ(w.list.GetCount(), 0);
}

TEST(ValueStringList, UpdateBracketsFireOnceAtTheOutermostPair) {
    Watched w;
    w.list.BeginUpdate();
    w.list.BeginUpdate();
    w.list.Add("a");
    w.list.Add("b");
    // This closes the inner pair, so no change event may follow yet. The delete still belongs to
    // the outer pair, whose end reports the count of that moment: two adds less one delete gives
    // 1.
    w.list.EndUpdate();
    EXPECT_EQ(w.log, "<0");
    w.list.Delete(0);
    w.list.EndUpdate();
    EXPECT_EQ(w.log, "<0>1");
    // With the brackets balanced again, a single add fires its own pair of events, which would be
    // missing if the nesting count were off.
    w.list.Add("c");
    EXPECT_EQ(w.log, "<0>1<1>2");
}

TEST(ValueStringList, BaseOperationsSeeNamesAndObjectsOnly) {
    Watched w({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    int object = 0;
    w.list.PutObject(0, &object);
    w.log.clear();
    // Moving takes the entry out and puts it back with its name and object but not its value. Both
    // steps lie in one update bracket, so the log shows 3 before and 3 after and not the 2 in
    // between.
    w.list.Move(0, 2);
    EXPECT_EQ(w.log, "<3>3");
    EXPECT_EQ(entriesOf(w.list), (Entries{{"b", "2"}, {"c", "3"}, {"a", ""}})) << "a moved entry loses its value";
    EXPECT_EQ(w.list.IndexOfObject(&object), 2);

    TValueStringList copy;
    // An entry is present beforehand to show that Assign replaces the content, while AddStrings
    // further down adds three entries to the three already there.
    copy.AddValue("old", "x");
    copy.Assign(w.list);
    EXPECT_EQ(entriesOf(copy), (Entries{{"b", ""}, {"c", ""}, {"a", ""}}));
    EXPECT_EQ(copy.GetObject(2), &object);
    copy.AddStrings(w.list);
    EXPECT_EQ(copy.GetCount(), 6);
}

// ---- errors ----------------------------------------------------------------------------

TEST(ValueStringList, RaisesItsThreeErrorsBeforeAnyChange) {
    // The rows run against a list of three entries. Index 3 is therefore the first bad one for
    // reading, changing and deleting, whereas inserting still accepts 3 and fails from 4 on.
    const struct {
        const char* what;
        bool sorted;
        TValueListDuplicates duplicates;
        std::function<void(TValueStringList&)> operation;
        std::string message;
    } cases[] = {
        {"Get", false, dupIgnore, [](TValueStringList& l) { l.Get(3); }, "List index out of bounds (3)"},
        {"GetValue", false, dupIgnore, [](TValueStringList& l) { l.GetValue(-1); }, "List index out of bounds (-1)"},
        {"GetObject", false, dupIgnore, [](TValueStringList& l) { l.GetObject(4); }, "List index out of bounds (4)"},
        {"Put", false, dupIgnore, [](TValueStringList& l) { l.Put(3, "x"); }, "List index out of bounds (3)"},
        {"PutObject", false, dupIgnore, [](TValueStringList& l) { l.PutObject(-2, nullptr); },
         "List index out of bounds (-2)"},
        {"Delete", false, dupIgnore, [](TValueStringList& l) { l.Delete(3); }, "List index out of bounds (3)"},
        {"Exchange names the first bad index", false, dupIgnore, [](TValueStringList& l) { l.Exchange(0, 5); },
         "List index out of bounds (5)"},
        {"Exchange tests Index1 first", false, dupIgnore, [](TValueStringList& l) { l.Exchange(7, 5); },
         "List index out of bounds (7)"},
        {"Insert past Count", false, dupIgnore, [](TValueStringList& l) { l.Insert(4, "x"); },
         "List index out of bounds (4)"},
        {"InsertObject below 0", false, dupIgnore, [](TValueStringList& l) { l.InsertObject(-1, "x", nullptr); },
         "List index out of bounds (-1)"},
        {"Insert on a sorted list", true, dupIgnore, [](TValueStringList& l) { l.Insert(0, "x"); },
         "Operation not allowed on sorted list"},
        {"the sorted-list error wins over a bad index", true, dupIgnore,
         [](TValueStringList& l) { l.InsertObjectValue(9, "x", "v", nullptr); },
         "Operation not allowed on sorted list"},
        {"Put on a sorted list", true, dupIgnore, [](TValueStringList& l) { l.Put(9, "x"); },
         "Operation not allowed on sorted list"},
        {"Add of a present name with dupError", true, dupError, [](TValueStringList& l) { l.Add("B"); },
         "String list does not allow duplicates"},
        {"AddValue of a present name with dupError", true, dupError, [](TValueStringList& l) { l.AddValue("c", "9"); },
         "String list does not allow duplicates"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Watched w({{"a", "1"}, {"b", "2"}, {"c", "3"}});
        // The flag is set after the entries went in. They are already in name order, so the search
        // for duplicates works, and setting the flag neither sorts nor fires an event.
        w.list.Sorted = c.sorted;
        w.list.Duplicates = c.duplicates;
        // Compared afterwards to make sure that an operation which fails has not enlarged the list
        // before raising its error.
        const int capacity = w.list.GetCapacity();
        try {
            c.operation(w.list);
            ADD_FAILURE() << "no error";
        } catch (const winapp::EStringListError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(entriesOf(w.list), (Entries{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
        EXPECT_EQ(w.list.GetCapacity(), capacity);
        // An empty log means that the checks come before OnChanging: a handler is not told of a
        // change that will not happen.
        EXPECT_EQ(w.log, "");
    }
}

// ---- comparison, search and sort -------------------------------------------------------

TEST(ValueStringList, ComparesNamesInTheUsersLocale) {
    TValueStringList list;
    const struct {
        bool caseSensitive;
        std::string s1, s2;
        // The result is compared as an exact -1, 0 or 1, so a comparison that returned some other
        // negative or positive number would fail here.
        int expected;
    } cases[] = {
        {false, "LangId", "LANGID", 0},
        {false, "apple", "Banana", -1},
        {false, "b", "A", 1},
        {true, "LangId", "LANGID", -1},  // with case, lower sorts before upper
        {true, "a", "a", 0},
        {false, "_x", "0x", -1},                                      // word sort, not byte order
        {false, std::string("a\0b", 3), std::string("a\0c", 3), -1},  // the full length takes part
        {false, "", "", 0},
        {false, "", "a", -1},
    };
    for (const auto& c : cases) {
        // The same list serves all rows, so the setting has to take effect at the next comparison.
        list.CaseSensitive = c.caseSensitive;
        EXPECT_EQ(list.CompareStrings(c.s1, c.s2), c.expected) << c.s1 << " / " << c.s2;
    }
}

// The order of equal names is fixed by the expected results, and another sort method, even a
// stable one, would break them. With five equal names the outer pairs are exchanged first, 1 2 3 4
// 5 becoming 5 4 3 2 1, and then the parts 5 4 and 2 1 are swapped in turn, which gives 4 5 3 1 2.
TEST(ValueStringList, SortOrdersByNameLeavesSortedOffAndRepeatedNamesFallAsThePartitionLeavesThem) {
    const struct {
        const char* what;
        Entries input, sorted;
    } cases[] = {
        {"repeated names",
         kFruit,
         {{"apple", "2"}, {"apple", "3"}, {"apple", "1"}, {"fig", "2"}, {"fig", "1"}, {"pear", "1"}, {"pear", "2"}}},
        {"all equal",
         {{"b", "1"}, {"b", "2"}, {"b", "3"}, {"b", "4"}, {"b", "5"}},
         {{"b", "4"}, {"b", "5"}, {"b", "3"}, {"b", "1"}, {"b", "2"}}},
        {"case ignored",
         {{"b", "1"}, {"A", "2"}, {"c", "3"}, {"B", "4"}},
         {{"A", "2"}, {"B", "4"}, {"b", "1"}, {"c", "3"}}},
        {"two entries", {{"z", ""}, {"y", ""}}, {{"y", ""}, {"z", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Watched w(c.input);
        w.list.Sort();
        EXPECT_EQ(entriesOf(w.list), c.sorted);
        // Sorting leaves the count alone, so the same number stands in both events, as in "<7>7"
        // for the fruit, however many exchanges were made.
        const std::string n = std::to_string(c.input.size());
        EXPECT_EQ(w.log, "<" + n + ">" + n) << "one pair of events";
        EXPECT_FALSE(w.list.Sorted);
    }
}

TEST(ValueStringList, SortedFlagStopsSortAndSwitchesSearchToBisection) {
    Watched w({{"c", "1"}, {"b", "2"}, {"a", "3"}});
    w.list.Sorted = true;  // not in order: a bisection misses what a scan finds
    w.list.Sort();
    EXPECT_EQ(w.log, "");
    EXPECT_EQ(entriesOf(w.list), (Entries{{"c", "1"}, {"b", "2"}, {"a", "3"}}));
    // The bisection looks at "b" in the middle, goes right because "c" is greater, meets "a", goes
    // right again and runs out of entries, although "c" stands at index 0.
    EXPECT_EQ(w.list.IndexOf("c"), -1);
    w.list.Sorted = false;
    EXPECT_EQ(w.list.IndexOf("c"), 0);
}

TEST(ValueStringList, CustomSortUsesTheGivenComparison) {
    Watched w({{"a", "3"}, {"b", "1"}, {"c", "2"}});
    // The comparison receives the list and two positions instead of two strings, so it can order
    // by the values, which Sort ignores.
    w.list.CustomSort([](TValueStringList* list, int i1, int i2) {
        return list->CompareStrings(list->GetValue(i1), list->GetValue(i2));
    });
    EXPECT_EQ(entriesOf(w.list), (Entries{{"b", "1"}, {"c", "2"}, {"a", "3"}}));
}

TEST(ValueStringList, SortedListKeepsNameOrderAndAppliesDuplicates) {
    const struct {
        TValueListDuplicates duplicates;
        int addedAt;
        std::string log;
        Entries after;
    } cases[] = {
        // The index of the entry found; nothing added, no event.
        {dupIgnore, 1, "", {{"apple", "1"}, {"fig", "1"}, {"fig", "2"}, {"pear", "1"}}},
        // In front of all entries of equal name.
        {dupAccept, 1, "<4>5", {{"apple", "1"}, {"FIG", "new"}, {"fig", "1"}, {"fig", "2"}, {"pear", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.duplicates));
        Watched w;
        w.list.Sorted = true;
        // Repeated names must be accepted while the list is filled, or the second "fig" would be
        // dropped. The mode under test is set afterwards.
        w.list.Duplicates = dupAccept;
        EXPECT_EQ(w.list.AddValue("pear", "1"), 0);
        EXPECT_EQ(w.list.AddValue("apple", "1"), 0);
        EXPECT_EQ(w.list.AddValue("fig", "2"), 1);
        // The new "fig" lands at 1, in front of the one already there. Equal names in a sorted
        // list thus stand in reverse order of their adding.
        EXPECT_EQ(w.list.AddValue("fig", "1"), 1);
        w.list.Duplicates = c.duplicates;
        w.log.clear();
        // The name differs from "fig" in case alone and so counts as a duplicate. Ignoring it
        // returns the index of the present entry and drops the new value; accepting it stores the
        // name as it was given.
        EXPECT_EQ(w.list.AddValue("FIG", "new"), c.addedAt);
        EXPECT_EQ(w.log, c.log);
        EXPECT_EQ(entriesOf(w.list), c.after);
        EXPECT_EQ(w.list.IndexOf("fig"), 1);
        EXPECT_EQ(w.list.IndexOf("grape"), -1);
        int index = -1;
        EXPECT_FALSE(w.list.Find("grape", index));
        // "grape" belongs between the last "fig" and "pear", the final entry, so the index is 3 in
        // a list of four and 4 in a list of five.
        EXPECT_EQ(index, int(c.after.size()) - 1) << "where it would be inserted";
    }
}

// ---- the byte format -------------------------------------------------------------------

TEST(ValueStringList, SavesLengthPrefixedNamesAndValues) {
    TValueStringList list;
    list.AddValue("LangId", "English");
    // The lengths are written out as numbers here instead of through listString, so the format is
    // checked without relying on that helper.
    EXPECT_EQ(savedBytes(list), bytes({6, 0}) + fixtures::bytesOf(std::string("LangId")) + bytes({7, 0}) +
                                    fixtures::bytesOf(std::string("English")));
    list.Clear();
    list.AddValue("", "");
    // 65535 is the largest length that two bytes hold and must still be saved; 300 makes the high
    // byte of a value's length nonzero.
    list.AddValue(std::string(65535, 'n'), std::string(300, 'v'));
    EXPECT_EQ(savedBytes(list),
              bytes({0, 0, 0, 0}) + listString(std::string(65535, 'n')) + listString(std::string(300, 'v')));
}

TEST(ValueStringList, RefusesToSaveAStringOver65535BytesAndWritesNothingOfItsEntry) {
    const struct {
        const char* what;
        Entries entries;
    } cases[] = {
        {"a long name", {{"first", "1"}, {std::string(65536, 'n'), "v"}, {"last", "2"}}},
        {"a long value", {{"first", "1"}, {"name", std::string(70000, 'v')}, {"last", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TValueStringList list;
        // Adding takes strings of any length used here; the limit belongs to the byte format and
        // is met when saving.
        for (const auto& e : c.entries) list.AddValue(e.first, e.second);
        winapp::MemoryStream stream;
        EXPECT_THROW(list.SaveToStream(stream), winapp::EStringListError);
        // In the second case the name would fit by itself but is missing from the stream as well,
        // so both lengths are checked before the entry's first byte is written. Saving stops
        // there, and "last" is not reached.
        EXPECT_EQ(stream.Bytes(), listString("first") + listString("1")) << "only the entries before it";
    }
}

TEST(ValueStringList, LoadsEntriesUpToTheEndOfTheStream) {
    const struct {
        const char* what;
        // An entry counts once its name and the two length bytes of its value are read. If the
        // stream ends before that, the entry is dropped without an error, and the entries loaded
        // earlier stay.
        std::vector<uint8_t> stream;
        Entries loaded;
    } cases[] = {
        {"an empty stream", {}, {}},
        {"one byte", {6}, {}},
        {"a name and then the end", listString("LangId"), {}},
        {"the end inside the value's length", listString("LangId") + bytes({7}), {}},
        {"one entry", listString("LangId") + listString("English"), {{"LangId", "English"}}},
        {"empty names and values",
         listString("") + listString("") + listString("") + listString("v"),
         {{"", ""}, {"", "v"}}},
        {"repeated names keep the stream's order",
         listString("a") + listString("1") + listString("b") + listString("2") + listString("a") + listString("3"),
         {{"a", "1"}, {"b", "2"}, {"a", "3"}}},
        // A value cut short keeps its stated length; the missing bytes are zeros.
        {"a value cut short", listString("k") + bytes({5, 0, 'a', 'b'}), {{"k", std::string("ab\0\0\0", 5)}}},
        {"a name cut short", listString("k") + listString("v") + bytes({9, 0, 'x'}), {{"k", "v"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Watched w;
        winapp::MemoryStream stream(c.stream);
        w.list.LoadFromStream(stream);
        EXPECT_EQ(entriesOf(w.list), c.loaded);
        const std::string n = std::to_string(c.loaded.size());
        // The pair of events comes even if nothing was loaded: an empty stream gives "<0>0".
        EXPECT_EQ(w.log, "<0>" + n) << "one pair of events for the whole load";
    }
}

TEST(ValueStringList, LoadAddsAfterPresentEntriesFromTheStreamsPosition) {
    TValueStringList list;
    list.AddValue("kept", "0");
    // The two leading bytes lie before the position set below. Read as a length they would mean
    // 61166 bytes, so loading from the start of the stream could not give the expected entry.
    winapp::MemoryStream stream(bytes({0xEE, 0xEE}) + listString("a") + listString("1"));
    stream.SetPosition(2);
    list.LoadFromStream(stream);
    EXPECT_EQ(entriesOf(list), (Entries{{"kept", "0"}, {"a", "1"}}));
}

TEST(ValueStringList, LoadIntoASortedListAppliesDuplicatesAndADuplicateErrorEndsIt) {
    Watched w;
    w.list.Sorted = true;
    w.list.Duplicates = dupError;
    winapp::MemoryStream stream(listString("b") + listString("1") + listString("a") + listString("2") +
                                listString("B") + listString("3") + listString("c") + listString("4"));
    // "b" and "a" are stored in name order, then "B" matches "b" with case ignored and raises the
    // error. What was loaded up to then stays, and "c" is not taken.
    EXPECT_THROW(w.list.LoadFromStream(stream), winapp::EStringListError);
    EXPECT_EQ(entriesOf(w.list), (Entries{{"a", "2"}, {"b", "1"}}));
    EXPECT_EQ(w.log, "<0>2") << "the update bracket is closed";
    // A further add must fire its own two events. If the failed load had left its update bracket
    // open, the log would stay as it was.
    w.list.Add("d");
    EXPECT_EQ(w.log, "<0>2<2>3");
}

TEST(ValueStringList, SavedEntriesLoadBackInOrderWithoutObjects) {
    Watched saved(kFruit);
    int object = 0;
    // The object is a pointer of this process and has no place in the byte format, so the loaded
    // list is expected to hold none.
    saved.list.PutObject(0, &object);
    TValueStringList loaded;
    winapp::MemoryStream stream(savedBytes(saved.list));
    loaded.LoadFromStream(stream);
    EXPECT_EQ(entriesOf(loaded), kFruit);
    EXPECT_EQ(loaded.GetObject(0), nullptr);
}

TEST(ValueStringList, FileFormsUseTheByteFormat) {
    TempDir dir;
    const std::string path = dir.file("table.bin");
    Watched saved(kFruit);
    driver::writeFile(path, "previous content that is longer than the table", 47);
    saved.list.SaveToFile(path);
    // The file has to hold the same bytes as the stream form, with no header or ending of its own.
    EXPECT_EQ(driver::readFile(path), savedBytes(saved.list));
    TValueStringList loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(entriesOf(loaded), kFruit);
    EXPECT_THROW(loaded.LoadFromFile(dir.file("missing.bin")), winapp::EFOpenError);
}

TEST(TValueStringList, AChangeHandlersErrorNeverMeetsAnotherErrorOnItsWayOut) {
    // Without care, the handler's error thrown while the list's own error unwinds ends the
    // program at once.
    struct Case {
        const char* what;
        std::function<void(TValueStringList&)> change;
        std::string arrives;  // the message that reaches the caller
    };
    // Move works inside an update bracket, and closing that calls OnChange. With the bad index 5
    // the list's error is already on its way out when the handler throws, so the handler's error
    // has to be held back. With valid indexes there is no other error and it gets through.
    const Case cases[] = {
        {"the list's error wins while it unwinds", [](TValueStringList& l) { l.Move(5, 0); },
         "List index out of bounds (5)"},
        {"alone, the handler's error arrives", [](TValueStringList& l) { l.Move(0, 1); }, "handler failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Watched w({{"a", "1"}, {"b", "2"}});
        // Replaces the logging handler of Watched, so from here on a reported change ends in an
        // exception.
        w.list.OnChange = [](TValueStringList*) { throw std::runtime_error("handler failed"); };
        try {
            c.change(w.list);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            // The two cases deliver different exception types, so they are caught by their common
            // base and told apart by the message.
            EXPECT_EQ(std::string(e.what()), c.arrives);
        }
    }
}
