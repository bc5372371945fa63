// The ActionScript 3 engine: DoABC and SymbolClass as the format reads them, the ABC reader's
// refusal of malformed files, and scripts run by the engine under its limits.
#include "fixtures.h"

#include "swfplayer/avm2/abc.h"
#include "swfplayer/avm2/vm.h"
#include "swfplayer/tracerun.h"
#include "swfwriter/abcwriter.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using fixtures::Bytes;
using fixtures::movieOf;
using swfwriter::AbcWriter;

// The returned bytes belong in a method of the same writer w, since names in ABC code are indexes
// into the pool of the file that holds them.
Bytes traceCall(AbcWriter& w, const std::string& text) { return w.traceCall(text); }
Bytes scriptOf(const Bytes& body) { return AbcWriter::scriptBody(body); }

// Loads one ABC file into a fresh engine and returns what it printed, in order. A file the reader
// refuses adds a "refused: " line, so a test that expects no lines also fails on a refusal. A null
// stop means nobody asks the script to end early.
std::vector<std::string> run(const Bytes& abc, const std::atomic<bool>* stop = nullptr,
                             std::string* stopped = nullptr) {
    // Declared before the engine, which keeps a callback that writes into it, so it is destroyed
    // after the engine.
    std::vector<std::string> lines;
    swf::avm2::Vm vm([&](const std::string& l) { lines.push_back(l); }, stop);
    std::string why;
    // Loading also runs the script: nothing else is called on the engine before the lines are
    // returned, and the stop reason is read only afterwards.
    if (!vm.loadAbc(abc.data(), abc.size(), false, &why)) lines.push_back("refused: " + why);
    if (stopped) *stopped = vm.stopReason();
    return lines;
}

TEST(Avm2Format, DoAbcAndSymbolClassAreKeptForActionScript3Files) {
    auto m = movieOf([](swfwriter::Movie& w) {
        // Bit 0x08 of the file attributes marks the movie as ActionScript 3. The next test writes
        // ABC tags without it and expects them to be dropped.
        w.fileAttributes(0x08);
        // Tag 82 carries a 32-bit little-endian flags field (1 is lazy), a name ending in a zero
        // byte, then the ABC itself. 16, 0, 46, 0 is just a version header, enough here because
        // these bytes are only stored.
        w.tag(82, {1, 0, 0, 0, 'l', 'i', 'b', 0, 16, 0, 46, 0});
        w.showFrame();
        // Tag 72 is the older form with neither flags nor name, so its block must come out as not
        // lazy. It follows the first showFrame and therefore belongs to frame 1, counted from 0.
        w.tag(72, {16, 0, 46, 0});
        // One entry, as a 16-bit count, then the 16-bit id 0 and the class name. Id 0 stands for
        // the movie itself rather than a character in it.
        w.tag(76, {1, 0, 0, 0, 'M', 'a', 'i', 'n', 0});
        w.showFrame();
    });
    ASSERT_TRUE(m);
    ASSERT_EQ(m->abcBlocks().size(), 2u);
    EXPECT_TRUE(m->abcBlocks()[0].lazy);
    EXPECT_EQ(m->abcBlocks()[0].name, "lib");
    EXPECT_EQ(m->abcBlocks()[0].bytes, (std::vector<uint8_t>{16, 0, 46, 0}));
    EXPECT_EQ(m->abcBlocks()[0].frame, 0u);
    EXPECT_FALSE(m->abcBlocks()[1].lazy);
    EXPECT_EQ(m->abcBlocks()[1].frame, 1u);
    ASSERT_EQ(m->symbolClasses().size(), 1u);
    EXPECT_EQ(m->symbolClasses()[0].id, 0);
    EXPECT_EQ(m->symbolClasses()[0].className, "Main");
}

TEST(Avm2Format, ActionScript1FilesIgnoreTheirAbc) {
    auto m = movieOf([](swfwriter::Movie& w) {
        w.tag(82, {0, 0, 0, 0, 0, 16, 0, 46, 0});
        w.tag(76, {1, 0, 0, 0, 'M', 0});
        w.showFrame();
    });
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->abcBlocks().empty());
    EXPECT_TRUE(m->symbolClasses().empty());
}

TEST(AbcReader, RefusesMalformedFilesWithAReason) {
    AbcWriter good;
    // The smallest file the reader accepts. It has to pass first, or the refusals of its shortened
    // copies below would prove nothing.
    good.script(good.method(0, scriptOf({})));
    const Bytes valid = good.bytes();
    std::string why;
    ASSERT_TRUE(swf::avm2::readAbc(valid.data(), valid.size(), &why)) << why;
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    // After the four version bytes come seven empty constant pools, then zero methods, metadata,
    // classes, scripts and method bodies: twelve zeros in all.
    Bytes noScript = {16, 0, 46, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Pool counts include the implied entry 0, so a count of 2 is followed by one namespace, here
    // of kind 0x42.
    Bytes badNamespace = {16, 0, 46, 0, 0, 0, 0, 0, 2, 0x42, 0};
    // The five bytes are one variable-length number with every value bit set. It is compared with
    // the file's size up front, which is why the reason differs from that of a file that simply
    // runs out.
    Bytes hugeCount = {16, 0, 46, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    // 200 has its high bit set, so 'a' is the second byte of the length: 72 + 97 · 128 = 12488
    // bytes, with none left in the file.
    Bytes badString = {16, 0, 46, 0, 0, 0, 0, 2, 200, 'a'};
    Bytes badMultiname = {16, 0, 46, 0, 0, 0, 0, 0, 0, 0, 2, 0x07, 5, 0};
    // Multiname 1 is a type name (0x1D) whose base and single parameter are both multiname 1.
    // Following such a reference would not end, so it has to be refused while reading.
    Bytes typeCycle = {16, 0, 46, 0, 0, 0, 0, 0, 0, 0, 2, 0x1D, 1, 1, 1};
    const Case cases[] = {
        {"empty", {}, "the file ends inside a record"},
        {"cut short", Bytes(valid.begin(), valid.end() - 3), "the file ends inside a record"},
        {"unknown version", {16, 0, 99, 0}, "unknown ABC version 99.16"},
        {"no script", noScript, "the file has no script"},
        {"unknown namespace kind", badNamespace, "namespace 1 has an unknown kind"},
        {"count beyond the file", hugeCount, "the integer count is larger than the file"},
        {"string longer than the file", badString, "the file ends inside a record"},
        {"multiname naming a missing namespace", badMultiname, "namespace index 5 is out of range"},
        {"type name naming itself", typeCycle, "type name 1 names a multiname that does not exist"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(swf::avm2::readAbc(c.bytes.data(), c.bytes.size(), &reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
    // Every truncation of a valid file is refused, never read past its end.
    for (size_t n = 0; n < valid.size(); ++n) {
        std::string reason;
        // Only the refusal is checked, because the reason depends on which record the cut falls
        // in.
        EXPECT_FALSE(swf::avm2::readAbc(valid.data(), n, &reason)) << n;
    }
}

TEST(AbcVerifier, BadCodeThrowsVerifyErrorWhenTheMethodRuns) {
    struct Case {
        const char* what;
        Bytes code;
        const char* expected;
    };
    // Branch offsets count from the end of the branch instruction. In "branch into an operand" the
    // jump ends at 7 and goes back 6, to offset 1, the operand of pushbyte. In "unreachable bytes"
    // it ends at 4 and skips one byte, landing on the returnvoid at 5, so the 0xFF at 4 does no
    // harm.
    const Case cases[] = {
        {"illegal opcode",
         {0xD0, 0x30, 0xFF, 0x47},
         "VerifyError: Error #1011: Method global$init() contained illegal opcode 255 at offset 2."},
        {"branch into an operand",
         {0x24, 0x01, 0x29, 0x10, 0xFA, 0xFF, 0xFF},
         "VerifyError: Error #1021: At least one branch target was not on a valid instruction in the method."},
        {"unreachable bytes are not read", {0x10, 0x01, 0x00, 0x00, 0xFF, 0x47}, ""},
        {"branch outside the code",
         {0x10, 0x40, 0x00, 0x00, 0x47},
         "VerifyError: Error #1021: At least one branch target was not on a valid instruction in the method."},
        {"register beyond local_count",
         {0x62, 0x09, 0x47},
         "VerifyError: Error #1025: An invalid register 9 was accessed."},
        {"operand cut short",
         {0xD0, 0x30, 0x2C},
         "VerifyError: Error #1020: Code cannot fall off the end of a method."},
        {"falling off the end", {0xD0, 0x30}, "VerifyError: Error #1020: Code cannot fall off the end of a method."},
        {"stack underflow", {0x29, 0x47}, "VerifyError: Error #1024: Stack underflow occurred."},
    };
    for (const Case& c : cases) {
        AbcWriter w;
        // The code goes in without scriptOf, so that offsets in the messages count from the first
        // byte of the case.
        w.script(w.method(0, c.code));
        std::vector<std::string> lines = run(w.bytes());
        if (!*c.expected) {
            // The message after << is evaluated only when the expectation fails, so lines[0] is
            // not touched on an empty vector.
            EXPECT_TRUE(lines.empty()) << c.what << ": " << lines[0];
            continue;
        }
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines[0], c.expected) << c.what;
    }
}

TEST(Avm2Vm, TracesAndCatchesNothingItShouldNot) {
    AbcWriter w;
    w.script(w.method(0, scriptOf(traceCall(w, "hello\rworld"))));
    EXPECT_EQ(run(w.bytes()), (std::vector<std::string>{"hello", "world"}));

    // An unknown name: ReferenceError #1065, printed as the debug player logs it.
    AbcWriter u;
    uint32_t missing = u.qname("missing");
    // 0x60 is getlex, whose operand is the name's index as a variable-length number; 0x29 then
    // pops the value.
    Bytes code{0x60};
    AbcWriter::u30(code, missing);
    code.push_back(0x29);
    u.script(u.method(0, scriptOf(code)));
    std::vector<std::string> lines = run(u.bytes());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ReferenceError: Error #1065: Variable missing is not defined.");
    EXPECT_EQ(lines[1], "\tat global$init()");
}

TEST(Avm2Vm, EndlessLoopEndsAtTheTimeLimit) {
    AbcWriter w;
    // The -5 covers the jump's own four bytes and the label's one. Being relative, it holds
    // wherever scriptOf places the code.
    w.script(w.method(0, scriptOf({0x09, 0x10, 0xFB, 0xFF, 0xFF})));  // label; jump -5
    std::string stopped;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines = run(w.bytes(), nullptr, &stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(stopped.find("longer than"), std::string::npos) << stopped;
    ASSERT_FALSE(lines.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("Error: Error #1502", 0), 0u) << lines[0];
}

TEST(Avm2Vm, StopRequestEndsARunningScriptAtOnce) {
    AbcWriter w;
    w.script(w.method(0, scriptOf({0x09, 0x10, 0xFB, 0xFF, 0xFF})));
    std::atomic<bool> stop{false};
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.store(true);
    });
    std::string stopped;
    auto start = std::chrono::steady_clock::now();
    // Blocks until the script ends, so the thread must already be running. The 1500 ms allowed
    // below include its 100 ms wait.
    run(w.bytes(), &stop, &stopped);
    // Must come before stop leaves scope, as the thread holds a reference to it; destroying an
    // unjoined thread would also terminate the program.
    asker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(stopped, "the player asked the script to stop");
}

TEST(Avm2Vm, EndlessRecursionIsAStackOverflow) {
    // The script calls itself through callstatic until the depth limit.
    AbcWriter w;
    // Method 0 is this very script, being the first method added to the writer.
    Bytes body{0xD0, 0x44, 0x00, 0x00, 0x29};  // getlocal0; callstatic 0 0; pop
    w.script(w.method(0, scriptOf(body)));
    std::vector<std::string> lines = run(w.bytes());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Error: Error #1023: Stack overflow occurred.");
}

TEST(Avm2Vm, GarbageIsCollectedInsideALongScript) {
    // newobject 0 in a loop of 300000 rounds: well past one collection's threshold and the
    // object limit if nothing were collected.
    AbcWriter w;
    // Register 1 is the counter: set to 0, then from the label at offset 3 an object is made and
    // dropped, the counter goes up by one and is pushed for the comparison.
    Bytes code{0x24, 0x00, 0xD5, 0x09, 0x55, 0x00, 0x29, 0xC2, 0x01, 0xD1, 0x25};
    // 300000 does not fit the 16 bits of pushshort, so the bound is built as 30000 · 10 in each
    // round.
    AbcWriter::u30(code, 30000);                  // pushshort 30000
    code.insert(code.end(), {0x24, 0x0A, 0xA2});  // pushbyte 10; multiply
    code.insert(code.end(), {0x15});              // iflt back to the label
    // The offset counts from the end of iflt, whose three operand bytes are not written yet, hence
    // the + 3. With 18 bytes so far it is 3 - 21 = -18.
    int32_t back = 3 - static_cast<int32_t>(code.size() + 3);
    AbcWriter::s24(code, back);
    w.script(w.method(0, scriptOf(code)));
    std::string stopped;
    std::vector<std::string> lines = run(w.bytes(), nullptr, &stopped);
    EXPECT_TRUE(lines.empty()) << lines[0];
    EXPECT_EQ(stopped, "");
}

TEST(Avm2Trace, ActionScript3MoviesPrintTheirTraces) {
    AbcWriter w;
    w.script(w.method(0, scriptOf(traceCall(w, "from frame 1"))));
    Bytes abc = w.bytes();
    // Four bytes of flags and the terminator of an empty name, the header tag 82 needs before the
    // ABC.
    Bytes tag{0, 0, 0, 0, 0};
    tag.insert(tag.end(), abc.begin(), abc.end());
    auto m = movieOf([&](swfwriter::Movie& mv) {
        mv.fileAttributes(0x08);
        mv.tag(82, tag);
        mv.showFrame();
    });
    ASSERT_TRUE(m);
    // Three frames are played of a movie that has one, yet the line is expected once: the script
    // must not run again when the movie loops.
    swf::TraceRun r = swf::traceMovie(m, 3);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"from frame 1"}));
    EXPECT_EQ(r.framesPlayed, 3u);
}

}  // namespace
