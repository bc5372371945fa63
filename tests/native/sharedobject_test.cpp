// SharedObject.getLocal: data kept by the stage's store between runs (written by flush() or
// when the movie ends) in the .sol format, one store per screensaver; names the reference
// refuses; its allowance; a stored file that is not a shared object.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hands the store over through a host whose other settings keep their defaults. The tests hold
// their own shared pointer, so the store outlives the run and can be inspected or reused.
swf::StageHost withStore(std::shared_ptr<swf::SharedObjectStore> store) {
    swf::StageHost host;
    host.sharedObjects = std::move(store);
    return host;
}

// Each call is a separate run of a movie; the store is the one thing passed from one to the next.
std::vector<std::string> run(const std::string& script, const std::shared_ptr<swf::SharedObjectStore>& store) {
    return fixtures::traceScript(script, 8, withStore(store));
}

// One value of each kind that must survive, plus a function, which must not: the reader finds its
// type undefined.
const char* const kWrite =
    "var so = SharedObject.getLocal('prefs'); so.data.count = 3; so.data.name = 'Ann';"
    "so.data.list = [1, 'a', true]; so.data.when = new Date(86400000); so.data.deep = {a: {b: null}};"
    "so.data.skip = function() {};";
const char* const kRead =
    "var d = SharedObject.getLocal('prefs').data;"
    "trace(d.count + ' ' + d.name + ' ' + d.list + ' ' + d.list.length + ' ' + d.when.getTime() + ' ' + d.deep.a.b"
    " + ' ' + typeof d.skip);";

// Both endings must leave the same data, so without flush() the write has to happen before run
// returns.
TEST(SharedObject, DataOutlivesTheRunInItsOwnStore) {
    for (const char* end : {"trace(so.flush());", "trace('no flush');"}) {
        SCOPED_TRACE(end);
        auto store = std::make_shared<swf::MemorySharedObjects>();
        run(std::string(kWrite) + end, store);
        EXPECT_EQ(run(kRead, store), std::vector<std::string>{"3 Ann 1,a,true 3 86400000 null undefined"});
        // Another screensaver's store holds none of it.
        EXPECT_EQ(run(kRead, std::make_shared<swf::MemorySharedObjects>()),
                  std::vector<std::string>{"undefined undefined undefined undefined undefined undefined undefined"});
    }
}

TEST(SharedObject, IsKeptAsASolFile) {
    auto store = std::make_shared<swf::MemorySharedObjects>();
    run("var so = SharedObject.getLocal('prefs'); so.data.n = 1; so.flush();", store);
    auto bytes = store->load("prefs");
    ASSERT_TRUE(bytes);
    // The length 34 counts what follows it: 40 bytes in all, less the 2-byte mark and the 4-byte
    // length. Names carry a 2-byte length, and the value is a 0x00 type byte, the big-endian
    // double 1.0 (0x3F 0xF0 and six zeros) and a closing zero.
    const std::vector<uint8_t> expected = {0x00, 0xBF, 0,    0,    0,    34,  'T', 'C', 'S', 'O', 0, 4, 0, 0,
                                           0,    0,    0,    5,    'p',  'r', 'e', 'f', 's', 0,   0, 0, 0, 0,
                                           1,    'n',  0x00, 0x3F, 0xF0, 0,   0,   0,   0,   0,   0, 0};
    EXPECT_EQ(*bytes, expected);
}

// The scripts share one store on purpose, as the checks after the loop read what they left behind.
// The big string has 10 * 2^14 = 163840 characters, so the first flush is refused, but the object
// stays usable and 'small' is kept.
TEST(SharedObject, NamesSizesAndClear) {
    auto store = std::make_shared<swf::MemorySharedObjects>();
    const struct {
        const char* script;
        const char* traced;
    } cases[] = {
        {"trace(SharedObject.getLocal('a b') + ' ' + SharedObject.getLocal('x~y') + ' ' + SharedObject.getLocal());",
         "null null null"},
        {"trace(SharedObject.getLocal('a') == SharedObject.getLocal('a'));", "true"},
        {"var so = SharedObject.getLocal('s'); trace(so.getSize()); so.data.x = 'abc'; trace(so.getSize() > 0);", "0"},
        {"var so = SharedObject.getLocal('big'); var s = 'xxxxxxxxxx'; for (var i = 0; i < 14; i++) { s = s + s; }"
         "so.data.s = s; trace(so.flush()); so.data.s = 'small'; trace(so.flush());",
         "false"},
        {"var so = SharedObject.getLocal('c'); so.data.x = 1; so.flush(); so.clear(); trace(so.data.x);", "undefined"},
        {"var so = SharedObject.getLocal('loop'); so.data.me = so.data; so.data.v = 7; trace(so.flush());", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto lines = run(c.script, store);
        ASSERT_FALSE(lines.empty());
        // Compares the first line only; two of the scripts trace a second one.
        EXPECT_EQ(lines[0], c.traced);
    }
    EXPECT_EQ(run("trace(SharedObject.getLocal('s').getSize() > 0);", store), std::vector<std::string>{"true"});
    EXPECT_EQ(run("trace(SharedObject.getLocal('big').data.s);", store), std::vector<std::string>{"small"});
    // clear() removes the stored file, and the end of the movie must not write it back.
    EXPECT_FALSE(store->load("c"));
    // An object that contains itself must be stored as a reference: following me twice still
    // reaches v.
    EXPECT_EQ(run("var d = SharedObject.getLocal('loop').data; trace(d.me.me.v);", store),
              std::vector<std::string>{"7"});
}

TEST(SharedObject, AStoredFileThatIsNoSharedObjectGivesEmptyData) {
    auto store = std::make_shared<swf::MemorySharedObjects>();
    // Claims 99 bytes and breaks off right after the type byte of an object.
    std::vector<uint8_t> truncated = {0x00, 0xBF, 0, 0, 0,   99, 'T', 'C', 'S', 'O', 0, 4,   0,   0,
                                      0,    0,    0, 1, 'p', 0,  0,   0,   0,   0,   1, 'n', 0x03};
    std::vector<uint8_t> deep = {0x00, 0xBF, 0, 0, 0, 0,   'T', 'C', 'S', 'O', 0, 4, 0,
                                 0,    0,    0, 0, 1, 'p', 0,   0,   0,   0,   0, 1, 'n'};
    // Each four bytes open an object whose property k is the next object. A reader that recursed
    // once per level without a limit could exhaust the stack at 100000 levels.
    for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {0x03, 0, 1, 'k'});
    for (const auto& bytes : {std::vector<uint8_t>{'n', 'o', 'p', 'e'}, truncated, deep}) {
        store->save("p", bytes);
        EXPECT_EQ(run("var d = SharedObject.getLocal('p').data; var n = 0; trace(typeof d + ' ' + d.n);", store),
                  std::vector<std::string>{"object undefined"});
    }
}

}  // namespace
