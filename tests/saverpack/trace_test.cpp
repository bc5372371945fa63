// saverpack trace: the trace() lines of a scripted fixture movie, in order, as UTF-8, with
// the movie's clock and fscommand("quit"); bad input gets a one-line error.
#include "driver.h"
#include "saverpackrun.h"
#include "swfplayer/base/limits.h"
#include "swfwriter/abcwriter.h"
#include "swfwriter/moviewriter.h"
#include "swfwriter/scriptcompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using driver::TempDir;
using saverpackrun::inQuotes;
using saverpackrun::saverpack;

namespace {

// The payload is the type byte 0, the text and its closing zero: "one" becomes the five bytes 00
// 6F 6E 65 00. The zeros are added as single characters because a literal passed as a C string
// would stop at the first one.
swfwriter::Bytes pushString(const std::string& s) {
    // Push type 0: a string, zero-terminated.
    const std::string payload = std::string(1, '\0') + s + '\0';
    return swfwriter::Bytes(payload.begin(), payload.end());
}

// Action codes from 0x80 up carry data, so only kPush and kGetUrl are recorded with bytes; the
// other two work on the stack alone.
constexpr uint8_t kTrace = 0x26, kGetTime = 0x34, kPush = 0x96, kGetUrl = 0x83;

// 10 frames per second. Frame 1 traces two texts, the second with a line break; frame 2
// traces getTimer() and quits; frame 3 would trace "never".
std::vector<uint8_t> scriptedMovie() {
    using namespace swfwriter;
    Movie movie(8, Rect{0, 2000, 0, 2000}, 10.0);
    // Each push must come before its trace, which takes the text from the stack. The literal is
    // split after \xBC because the hex escape would otherwise swallow the "be" that follows.
    movie.doAction(Actions()
                       .record(kPush, pushString("one"))
                       .record(kTrace)
                       .record(kPush, pushString("\xC3\xBC"
                                                 "ber\nzwei"))
                       .record(kTrace));
    movie.showFrame();
    // GetURL reads two zero-terminated strings, the address and the target; the second zero is the
    // empty target.
    const std::string quit = std::string("FSCommand:quit") + '\0' + '\0';
    // The time is traced before the quit, so frame 2 still prints its line.
    movie.doAction(Actions().record(kGetTime).record(kTrace).record(kGetUrl, Bytes(quit.begin(), quit.end())));
    movie.showFrame();
    movie.doAction(Actions().record(kPush, pushString("never")).record(kTrace));
    movie.showFrame();
    movie.end();
    return movie.finish(Compression::kZlib);
}

class TraceTest : public ::testing::Test {
protected:
    // Must stay above movie, whose initializer calls dir.file(): members are initialized in the
    // order of declaration.
    TempDir dir;
    std::wstring movie = driver::widen(dir.file("movie.swf"));

    void SetUp() override { driver::writeFile(dir.file("movie.swf"), scriptedMovie()); }
};

TEST_F(TraceTest, PrintsEachCallUntilTheFrameThatQuits) {
    struct Case {
        const wchar_t* frames;
        const char* output;
    };
    const Case cases[] = {
        {L"1",
         "one\n\xC3\xBC"
         "ber\nzwei\n"},
        // getTimer() after one frame period of 100 ms; the quit ends the run before frame 3.
        {L"5",
         "one\n\xC3\xBC"
         "ber\nzwei\n100\n"},
    };
    for (const Case& c : cases) {
        const auto r = saverpack(L"trace " + inQuotes(movie) + L" --frames " + c.frames);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output, c.output);
    }
}

// An ActionScript 3 movie whose one script is `code` (after getlocal0; pushscope).
std::vector<uint8_t> as3Movie(swfwriter::AbcWriter& abc, const swfwriter::Bytes& code) {
    abc.script(abc.method(0, swfwriter::AbcWriter::scriptBody(code)));
    swfwriter::Bytes tag{0, 0, 0, 0, 0};  // flags, empty name
    swfwriter::Bytes bytes = abc.bytes();
    tag.insert(tag.end(), bytes.begin(), bytes.end());
    swfwriter::Movie movie(10, swfwriter::Rect{0, 2000, 0, 2000}, 10.0);
    movie.fileAttributes(0x08);
    movie.tag(82, tag);
    movie.showFrame();
    movie.end();
    return movie.finish(swfwriter::Compression::kZlib);
}

// The script traces a text, then reads a name nothing defines; the uncaught error is printed
// as the reference's debug player logs it.
TEST_F(TraceTest, RunsActionScript3Movies) {
    swfwriter::AbcWriter abc;
    swfwriter::Bytes code = abc.traceCall("from AS3");
    code.push_back(0x60);  // getlex missing
    swfwriter::AbcWriter::u30(code, abc.qname("missing"));
    code.push_back(0x29);  // pop
    driver::writeFile(dir.file("as3.swf"), as3Movie(abc, code));
    const auto r = saverpack(L"trace " + inQuotes(driver::widen(dir.file("as3.swf"))) + L" --frames 2");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output,
              "from AS3\nReferenceError: Error #1065: Variable missing is not defined.\n\tat global$init()\n");
}

// An endless loop ends at the time limit and endless recursion at the depth limit, each
// reported as the reference reports it, and the run goes on.
TEST_F(TraceTest, ActionScript3ScriptsStopAtTheirLimits) {
    struct Case {
        const char* what;
        swfwriter::Bytes code;
        const char* first;
    };
    const Case cases[] = {
        {"endless loop", {0x09, 0x10, 0xFB, 0xFF, 0xFF}, "Error: Error #1502: A script has executed for longer"},
        {"endless recursion", {0xD0, 0x44, 0x00, 0x00, 0x29}, "Error: Error #1023: Stack overflow occurred."},
    };
    for (const Case& c : cases) {
        swfwriter::AbcWriter abc;
        driver::writeFile(dir.file("limit.swf"), as3Movie(abc, c.code));
        const auto r = saverpack(L"trace " + inQuotes(driver::widen(dir.file("limit.swf"))) + L" --frames 3");
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.output;
        EXPECT_EQ(r.output.rfind(c.first, 0), 0u) << c.what << ": " << r.output;
    }
}

// trace(new XML(text).copy().localName()) for elements nested `depth` deep around a text: at the bound of
// the walks over a tree it copies, one level more is a stack overflow the script could catch,
// and a document far deeper still parses (the parser does not recurse).
TEST_F(TraceTest, ActionScript3XmlNestingIsBounded) {
    struct Case {
        int depth;
        const char* output;
    };
    const Case cases[] = {
        {swf::kMaxXmlDepth, "a\n"},
        {swf::kMaxXmlDepth + 1, "Error: Error #1023: Stack overflow occurred.\n\tat global$init()\n"},
        {200000, "Error: Error #1023: Stack overflow occurred.\n\tat global$init()\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < c.depth; ++i) text += "<a>";
        text += "x";  // the innermost text is a level of its own
        for (int i = 0; i < c.depth; ++i) text += "</a>";
        swfwriter::AbcWriter abc;
        uint32_t trace = abc.qname("trace"), xml = abc.qname("XML");
        swfwriter::Bytes code{0x5D};
        swfwriter::AbcWriter::u30(code, trace);
        code.push_back(0x5D);  // findpropstrict XML
        swfwriter::AbcWriter::u30(code, xml);
        code.push_back(0x2C);  // pushstring
        swfwriter::AbcWriter::u30(code, abc.string(text));
        code.push_back(0x4A);  // constructprop XML 1
        swfwriter::AbcWriter::u30(code, xml);
        code.push_back(1);
        for (const char* method : {"copy", "localName"}) {
            code.push_back(0x46);  // callproperty method 0
            swfwriter::AbcWriter::u30(code, abc.qname(method));
            code.push_back(0);
        }
        code.push_back(0x4F);  // callpropvoid trace 1
        swfwriter::AbcWriter::u30(code, trace);
        code.push_back(1);
        driver::writeFile(dir.file("xml.swf"), as3Movie(abc, code));
        const auto r = saverpack(L"trace " + inQuotes(driver::widen(dir.file("xml.swf"))) + L" --frames 1");
        EXPECT_EQ(r.exitCode, 0) << c.depth << ": " << r.output;
        EXPECT_EQ(r.output, c.output) << c.depth;
    }
}

// what becomes part of the test's name, so it may hold only letters, digits and underscores and
// must be unique.
struct BadTrace {
    const char* what;
    std::wstring args;  // after "trace"; "{movie}", "{junk}" and "{dir}" are filled in
    const char* message;
};

// TraceTest already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in Test a second time.
class TraceBadInput : public TraceTest, public ::testing::WithParamInterface<BadTrace> {};

TEST_P(TraceBadInput, FailsWithOneLine) {
    driver::writeFile(dir.file("junk.swf"), std::vector<uint8_t>{'n', 'o', ' ', 'm', 'o', 'v', 'i', 'e'});
    std::wstring args = GetParam().args;
    const std::map<std::wstring, std::wstring> values{{L"{movie}", inQuotes(movie)},
                                                      {L"{junk}", inQuotes(driver::widen(dir.file("junk.swf")))},
                                                      {L"{dir}", driver::widen(dir.path())}};
    // Replaces every occurrence, searching again from the start each time, so a value must not
    // contain its own key or the loop would not end.
    for (const auto& [key, value] : values)
        for (size_t at; (at = args.find(key)) != std::wstring::npos;) args.replace(at, key.size(), value);
    const auto r = saverpack(L"trace " + args);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // rfind from position 0 can match only at the very start of the output.
    EXPECT_EQ(r.output.rfind("saverpack: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceBadInput,
                         ::testing::Values(BadTrace{"MissingMovie", L"\"{dir}none.swf\" --frames 1", "cannot read"},
                                           BadTrace{"UnplayableMovie", L"{junk} --frames 1",
                                                    "is not a playable SWF movie"},
                                           BadTrace{"NoFrames", L"{movie}", "--frames is required"},
                                           BadTrace{"ZeroFrames", L"{movie} --frames 0", "from 1 to 1000000"},
                                           BadTrace{"TooManyFrames", L"{movie} --frames 1000001", "from 1 to 1000000"},
                                           BadTrace{"NotANumber", L"{movie} --frames ten", "from 1 to 1000000"},
                                           BadTrace{"NoMovie", L"--frames 1", "needs the movie file first"}),
                         [](const ::testing::TestParamInfo<BadTrace>& info) { return std::string(info.param.what); });

}  // namespace

// Text fields measure in the system's fonts, as the screensaver draws them, from frame 1:
// ten lines of 12-pixel Arial in a field three lines high, a line of which is wider than it.
TEST_F(TraceTest, TextFieldsMeasureInTheSystemsFonts) {
    swfwriter::Movie m(8, swfwriter::Rect{0, 2000, 0, 2000}, 10.0);
    m.doAction(swfwriter::compileScript(
        "var tf = createTextField('tf', 1, 0, 0, 100, 46); tf.multiline = true;"
        "tf.setNewTextFormat(new TextFormat('Arial', 12));"
        "tf.text = '1\\r2\\r3\\r4\\r5\\r6\\r7\\r8\\r9\\ra line wider than the field is';"
        "trace(tf.maxscroll + ' ' + tf.bottomScroll + ' ' + (tf.textWidth > 96) + ' ' + (tf.maxhscroll > 0));"
        "var e = new TextFormat('Arial', 12).getTextExtent('abc'); trace((e.width > 10) + ' ' + e.height);"));
    m.showFrame();
    m.end();
    driver::writeFile(dir.file("text.swf"), m.finish());
    const auto r = saverpack(L"trace " + inQuotes(driver::widen(dir.file("text.swf"))) + L" --frames 1");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "8 3 true true\ntrue 14\n");
}
