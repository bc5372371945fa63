// E4X and AMF of the ActionScript 3 library, called as scripts call them: hostile text and
// bytes at and past their bounds (nesting, references, counts, sizes) end in the script
// errors the reference raises, never in a crash or a hang.
#include "swfplayer/avm2/vm.h"
#include "swfplayer/base/limits.h"
#include "swfwriter/abcwriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using swf::avm2::ScriptThrow;
using swf::avm2::Value;
using swf::avm2::Vm;

// The trace callback holds this, so an Engine must stay where it was made. lines stands before vm
// so that it exists before the callback can run and outlives the Vm.
struct Engine {
    std::vector<std::string> lines;
    Vm vm{[this](const std::string& l) { lines.push_back(l); }, nullptr};

    Value text(const std::string& s) { return Value::string(vm.newString(swf::avm2::utf8ToUtf16(s))); }
    Value make(const char* cls, std::vector<Value> args) {
        return vm.construct(vm.findDefinition(cls), args.data(), static_cast<int>(args.size()));
    }
    Value call(Value obj, const char* name, std::vector<Value> args = {}) {
        return vm.callProperty(obj, nullptr, vm.intern(name), vm.publicNs(), args.data(), static_cast<int>(args.size()),
                               false);
    }
    std::string str(Value v) { return vm.toUtf8(v); }
    // What a call raised, as `trace(e)` prints it; empty if nothing.
    template <typename F>
    std::string error(F f) {
        // The calls in these tests are made directly on the Vm, outside runTopLevel, so a script
        // error arrives here as a C++ exception and not as a traced line.
        try {
            f();
        } catch (const ScriptThrow& t) {
            return str(t.value);
        }
        return "";
    }
    Value bytes(const std::vector<uint8_t>& b) {
        Value ba = make("flash.utils.ByteArray", {});
        for (uint8_t c : b) call(ba, "writeByte", {Value::integer(c)});
        // Writing has moved the position to the end; a read starts at the position, so it goes
        // back to 0.
        vm.setPublic(ba, "position", Value::integer(0));
        return ba;
    }
};

// A depth of 2 gives <a><a>x</a></a>.
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<a>";
    s += "x";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
}

TEST(Avm2Xml, ATreeAtTheDepthBoundPrintsAndCopiesAndOneLevelDeeperIsAStackOverflow) {
    Engine e;
    // Without pretty printing the output has no added line breaks or indents, so it can be
    // compared with the input text itself.
    e.vm.setPublic(e.vm.findDefinition("XML"), "prettyPrinting", Value::boolean(false));
    // The outermost node is level 0 and its text one level below the innermost element.
    Value atBound = e.make("XML", {e.text(nested(swf::kMaxXmlDepth))});
    EXPECT_EQ(e.str(e.call(atBound, "toXMLString")), nested(swf::kMaxXmlDepth));
    EXPECT_EQ(e.error([&] { e.call(atBound, "copy"); }), "");
    // One level more still parses, as make runs outside the error helper here; it is the walks
    // over the finished tree that meet the bound.
    Value past = e.make("XML", {e.text(nested(swf::kMaxXmlDepth + 1))});
    EXPECT_EQ(e.error([&] { e.call(past, "toXMLString"); }), "Error: Error #1023: Stack overflow occurred.");
    EXPECT_EQ(e.error([&] { e.call(past, "copy"); }), "Error: Error #1023: Stack overflow occurred.");
    EXPECT_EQ(e.error([&] { e.call(past, "descendants"); }), "Error: Error #1023: Stack overflow occurred.");
    // The overflow is an ordinary error that a script can catch, and it leaves the Vm running.
    EXPECT_FALSE(e.vm.stopped());
}

// localName needs the root alone, so it shows that the parse of 200000 levels succeeded. Printing
// the same tree then ends at the depth bound with a script error.
TEST(Avm2Xml, AVeryDeepDocumentParsesWithoutRecursing) {
    Engine e;
    Value deep = e.make("XML", {e.text(nested(200000))});
    EXPECT_EQ(e.str(e.call(deep, "localName")), "a");
    EXPECT_EQ(e.error([&] { e.call(deep, "toXMLString"); }), "Error: Error #1023: Stack overflow occurred.");
}

TEST(Avm2Xml, MalformedMarkupIsTheReferencesTypeError) {
    // The texts are compared whole. Two choices are worth knowing: in <a><b></a> the error names
    // b, the innermost open element, and the stray </b> after a closed root counts as markup after
    // the root, not as a mismatched tag.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"<a><b></a>",
         "TypeError: Error #1085: The element type \"b\" must be terminated by the matching end-tag \"</b>\"."},
        {"<a>", "TypeError: Error #1085: The element type \"a\" must be terminated by the matching end-tag \"</a>\"."},
        {"<a/><b/>",
         "TypeError: Error #1088: The markup in the document following the root element must be well-formed."},
        {"<a></a></b>",
         "TypeError: Error #1088: The markup in the document following the root element must be well-formed."},
        {"<a b=c/>", "TypeError: Error #1090: XML parser failure: element is malformed."},
        {"<a><![CDATA[x</a>", "TypeError: Error #1091: XML parser failure: Unterminated CDATA section."},
        {"<a><!-- x</a>", "TypeError: Error #1094: XML parser failure: Unterminated comment."},
        {"<a b='x/>", "TypeError: Error #1095: XML parser failure: Unterminated attribute."},
        {"<a b='x'", "TypeError: Error #1096: XML parser failure: Unterminated element."},
        {"<a><?pi x</a>", "TypeError: Error #1097: XML parser failure: Unterminated processing instruction."},
        {"<p:a/>", "TypeError: Error #1083: The prefix \"p\" for element \"a\" is not bound."},
        {"<:a/>",
         "TypeError: Error #1084: Element or attribute (\":a\") does not match QName production: "
         "QName::=(NCName':')?NCName."},
        {"<a b='1' b='2'/>", "TypeError: Error #1104: Attribute \"b\" was already specified for element \"a\"."},
    };
    for (const Case& c : cases) {
        // A new Engine for each case keeps a failed parse from affecting the next one.
        Engine e;
        EXPECT_EQ(e.error([&] { e.make("XML", {e.text(c.text)}); }), c.error) << c.text;
    }
}

TEST(Avm2Xml, ADocumentOfMoreNodesThanTheObjectBudgetStopsTheScripts) {
    Engine e;
    e.vm.maxObjects = 20000;  // the player's budget, scaled down to keep the test quick
    std::string many = "<r>";
    // The loop runs once more than the budget, giving 20001 elements under the root, so the nodes
    // alone exceed it.
    for (size_t i = 0; i <= e.vm.maxObjects; ++i) many += "<a/>";
    many += "</r>";
    // The returned text is not checked: running out of objects stops the scripts for good, so the
    // stop reason is what counts.
    e.error([&] { e.make("XML", {e.text(many)}); });
    EXPECT_NE(e.vm.stopReason().find("objects"), std::string::npos) << e.vm.stopReason();
}

TEST(Avm2Xml, ANodeCannotBecomeItsOwnDescendantAndAnInsertedNodeStaysWhereItWas) {
    Engine e;
    Value x = e.make("XML", {e.text("<a><b><c/></b><d/></a>")});
    Value c = e.call(x, "descendants", {e.text("c")});
    // c lies inside x, so taking x as a child would close a loop. The call must fail before the
    // tree changes, since the rest of the test goes on with it.
    EXPECT_EQ(e.error([&] { e.call(c, "appendChild", {x}); }),
              "TypeError: Error #1118: Illegal cyclical loop between nodes.");
    // As in the reference, the node is then a child of both elements.
    Value d = e.call(x, "child", {e.text("d")});
    // d joins the children of c without leaving those of a, so it is printed twice below. Its
    // parent is a single link and names the latest one, c.
    e.call(c, "appendChild", {d});
    EXPECT_EQ(e.str(e.call(x, "toXMLString")), "<a>\n  <b>\n    <c>\n      <d/>\n    </c>\n  </b>\n  <d/>\n</a>");
    EXPECT_EQ(e.str(e.call(e.call(d, "parent"), "localName")), "c");
}

// Each level holds the level below twice: 2^60 paths through 61 nodes. Printing, comparing
// and searching it end at the script time limit or the string bound, not after 2^60 steps.
TEST(Avm2Xml, ANodeReachedAlongManyPathsIsWalkedWithinTheLimits) {
    std::vector<std::string> lines;
    // Engine passes no more than the callback and a null pointer; this test needs further
    // constructor arguments, so it builds its own Vm and its own helpers.
    Vm vm([&](const std::string& l) { lines.push_back(l); }, nullptr, 10, 0, 1);
    auto make = [&](const char* text) {
        Value arg = Value::string(vm.newString(swf::avm2::utf8ToUtf16(text)));
        return vm.construct(vm.findDefinition("XML"), &arg, 1);
    };
    auto call = [&](Value obj, const char* name, std::vector<Value> args) {
        return vm.callProperty(obj, nullptr, vm.intern(name), vm.publicNs(), args.data(), static_cast<int>(args.size()),
                               false);
    };
    vm.runTopLevel([&] {
        Value level = make("<leaf/>");
        // Appending does not copy, so both children are the same node. After two turns three nodes
        // give four paths to the leaf, and each turn doubles the paths while adding one node.
        for (int i = 0; i < 60; ++i) {
            Value up = make("<n/>");
            call(up, "appendChild", {level});
            call(up, "appendChild", {level});
            level = up;
        }
        // The tree is stored on the global object so that the later runs can get at it after this
        // one has ended.
        vm.setPublic(Value::object(vm.global), "shared", level);
    });
    Value shared = vm.getPublic(Value::object(vm.global), "shared");
    ASSERT_TRUE(shared.isObject());
    for (const char* method : {"toXMLString", "descendants", "copy"}) {
        // The log is emptied so that lines[0] below is the error of this method. runTopLevel
        // reports an uncaught script error as a traced line, where Engine's helper would catch it.
        lines.clear();
        auto start = std::chrono::steady_clock::now();
        vm.runTopLevel([&] { call(shared, method, {}); });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << method;
        ASSERT_FALSE(lines.empty()) << method;
        // Which bound is met first depends on the method and the speed of the machine, so the
        // timeout, #1502, and both forms of #1000 are accepted.
        EXPECT_TRUE(lines[0].rfind("RangeError: Error #1000", 0) == 0 || lines[0].rfind("Error: Error #1502", 0) == 0 ||
                    lines[0].rfind("Error: Error #1000", 0) == 0)
            << method << ": " << lines[0];
        if (vm.stopped()) break;  // the time limit switches scripts off for good
    }
}

// The comment in x is dropped while parsing, as ignoreComments is on by default. An element that
// holds just text, like b, stays on one line, and the attribute comes back in double quotes.
TEST(Avm2Xml, PrettyPrintingFollowsTheSettings) {
    Engine e;
    Value x = e.make("XML", {e.text("<a x='1'><b>t</b><!--c--><c/></a>")});
    EXPECT_EQ(e.str(e.call(x, "toXMLString")), "<a x=\"1\">\n  <b>t</b>\n  <c/>\n</a>");
    Value cls = e.vm.findDefinition("XML");
    e.vm.setPublic(cls, "prettyIndent", Value::integer(4));
    EXPECT_EQ(e.str(e.call(x, "toXMLString")), "<a x=\"1\">\n    <b>t</b>\n    <c/>\n</a>");
    e.vm.setPublic(cls, "prettyPrinting", Value::boolean(false));
    EXPECT_EQ(e.str(e.call(x, "toXMLString")), "<a x=\"1\"><b>t</b><c/></a>");
    e.vm.setPublic(cls, "ignoreComments", Value::boolean(false));
    // The setting acts on parsing, so a new document is needed to see it; x has already lost its
    // comment.
    Value y = e.make("XML", {e.text("<a><!--c--></a>")});
    EXPECT_EQ(e.str(e.call(y, "toXMLString")), "<a><!--c--></a>");
}

TEST(Avm2Amf, ValuesComeBackAsTheyWereWrittenWithSharedObjectsShared) {
    // 3 and 0 are the AMF3 and AMF0 encodings. The property is set before writing and the same
    // array reads the value back, so both directions use one format.
    for (int encoding : {3, 0}) {
        Engine e;
        Value ba = e.make("flash.utils.ByteArray", {});
        e.vm.setPublic(ba, "objectEncoding", Value::integer(encoding));
        Value inner = Value::object(e.vm.newObject());
        e.vm.setPublic(inner, "name", e.text("Ω"));
        Value list = Value::object(e.vm.newArray(0));
        // inner goes in twice to test sharing, and the non-ASCII text takes more than one byte in
        // UTF-8, so a mix-up of characters and bytes would show.
        e.call(list, "push", {inner, inner, Value::number(2.5), Value::integer(-7), e.text("Ω"), Value::null()});
        e.call(ba, "writeObject", {list});
        e.vm.setPublic(ba, "position", Value::integer(0));
        Value back = e.call(ba, "readObject");
        // join turns null into nothing, which is why the expected text ends with a bar.
        EXPECT_EQ(e.str(e.call(back, "join", {e.text("|")})), "[object Object]|[object Object]|2.5|-7|Ω|") << encoding;
        Value first = e.vm.getPublic(back, "0"), second = e.vm.getPublic(back, "1");
        // Comparing the object pointers shows one object read back twice, not two equal copies.
        EXPECT_TRUE(first.isObject() && second.isObject() && first.o == second.o) << encoding;
        EXPECT_EQ(e.str(e.vm.getPublic(first, "name")), "Ω");
    }
}

TEST(Avm2Amf, HostileBytesEndInTheReadErrors) {
    std::vector<uint8_t> tooDeep;
    // Each 09 03 01 opens an array whose single element is whatever follows. These are
    // kMaxAmfDepth + 1 arrays and the innermost has no element, so the depth error has to come
    // before the end of the bytes is noticed.
    for (int i = 0; i <= swf::kMaxAmfDepth; ++i) tooDeep.insert(tooDeep.end(), {0x09, 0x03, 0x01});
    std::vector<uint8_t> atDepth;
    // One array fewer than the bound, with a null as the innermost element, makes the deepest
    // input that still reads.
    for (int i = 0; i < swf::kMaxAmfDepth - 1; ++i) atDepth.insert(atDepth.end(), {0x09, 0x03, 0x01});
    atDepth.push_back(0x01);
    // In AMF3 the low bit of a leading number tells a reference, 0, from a value that follows, 1.
    // So 0x02 is reference 1 into an empty table, 0x0B a string of 5 bytes of which one is there,
    // and 81 01 is 129, a byte array of 64 bytes with none present.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"an object reference past the table",
         {0x0A, 0x02},
         "RangeError: Error #2006: The supplied index is out of bounds."},
        {"a string reference past the table",
         {0x06, 0x04},
         "RangeError: Error #2006: The supplied index is out of bounds."},
        {"a traits reference past the table",
         {0x0A, 0x05},
         "RangeError: Error #2006: The supplied index is out of bounds."},
        {"a string longer than the bytes", {0x06, 0x0B, 'a'}, "EOFError: Error #2030: End of file was encountered."},
        {"an array of 2^28 elements",
         {0x09, 0xFF, 0xFF, 0xFF, 0xFF},
         "EOFError: Error #2030: End of file was encountered."},
        {"a vector of 2^28 numbers",
         {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
         "EOFError: Error #2030: End of file was encountered."},
        {"a byte array longer than the bytes",
         {0x0C, 0x81, 0x01},
         "EOFError: Error #2030: End of file was encountered."},
        {"an unknown marker", {0x42}, "RangeError: Error #2006: The supplied index is out of bounds."},
        {"arrays nested past the bound", tooDeep, "Error: Error #1023: Stack overflow occurred."},
        {"arrays nested to the bound", atDepth, ""},
    };
    for (const Case& c : cases) {
        Engine e;
        Value ba = e.bytes(c.bytes);
        EXPECT_EQ(e.error([&] { e.call(ba, "readObject"); }), c.error) << c.what;
    }
}

TEST(Avm2Amf, WritingACycleUsesAReferenceAndDeepNestingIsBounded) {
    Engine e;
    Value ba = e.make("flash.utils.ByteArray", {});
    Value loop = Value::object(e.vm.newArray(0));
    e.call(loop, "push", {loop});
    e.call(ba, "writeObject", {loop});
    // 09 03 01 (one element, no names), then the element: 09 00, the array by reference.
    EXPECT_EQ(e.str(e.vm.getPublic(ba, "length")), "5");
    // An empty array wrapped kMaxAmfDepth times makes kMaxAmfDepth + 1 nested arrays. None of them
    // repeats, so no reference can shorten the walk as it did for the cycle.
    Value deep = Value::object(e.vm.newArray(0));
    for (int i = 0; i < swf::kMaxAmfDepth; ++i) {
        Value outer = Value::object(e.vm.newArray(0));
        e.call(outer, "push", {deep});
        deep = outer;
    }
    EXPECT_EQ(e.error([&] { e.call(ba, "writeObject", {deep}); }), "Error: Error #1023: Stack overflow occurred.");
}

// trace(li32(at)) and si8 at `at` over a domain memory of 1024 bytes: the last whole word
// reads, a word reaching one byte past the end or starting before the start is RangeError #1506.
TEST(Avm2DomainMemory, AccessesEndAtTheMemorysBounds) {
    // op is 0x37 for li32 or 0x3A for si8, and line is the first traced line, empty if there
    // should be none. A word is 4 bytes, so 1020 is the last address for li32, while si8 can go up
    // to 1023.
    struct Case {
        int32_t at;
        uint8_t op;
        const char* line;
    } cases[] = {
        {1020, 0x37, "67305985"},  // bytes 01 02 03 04, little-endian
        {1021, 0x37, "RangeError: Error #1506: The specified range is invalid."},
        {-1, 0x37, "RangeError: Error #1506: The specified range is invalid."},
        {1023, 0x3A, ""},
        {1024, 0x3A, "RangeError: Error #1506: The specified range is invalid."},
    };
    for (const Case& c : cases) {
        Engine e;
        Value mem = e.make("flash.utils.ByteArray", {});
        e.vm.setPublic(mem, "length", Value::integer(1024));
        // Puts 1, 2, 3 and 4 into the last four bytes; read as a little-endian word they make 1 +
        // 2*256 + 3*65536 + 4*16777216 = 67305985.
        for (int i = 0; i < 4; ++i) e.vm.setPublic(mem, std::to_string(1020 + i).c_str(), Value::integer(i + 1));
        e.vm.domainMemory = mem;
        swfwriter::AbcWriter w;
        uint32_t trace = w.qname("trace");
        swfwriter::AbcWriter::Bytes code;
        // The stack order differs. For the load, the receiver of trace goes below the address, and
        // li32 replaces the address with the word that trace prints. For the store, the value goes
        // below the address and si8 takes both.
        if (c.op == 0x37) {
            code.push_back(0x5D);  // findpropstrict trace
            swfwriter::AbcWriter::u30(code, trace);
        } else {
            code.insert(code.end(), {0x24, 0x07});  // pushbyte 7: the value to store
        }
        code.push_back(0x2D);  // pushint at
        swfwriter::AbcWriter::u30(code, w.integer(c.at));
        code.push_back(c.op);
        if (c.op == 0x37) {
            code.push_back(0x4F);  // callpropvoid trace 1
            swfwriter::AbcWriter::u30(code, trace);
            code.push_back(1);
        }
        w.script(w.method(0, swfwriter::AbcWriter::scriptBody(code)));
        swfwriter::AbcWriter::Bytes abc = w.bytes();
        std::string why;
        // The script runs during the load, so its output is ready right after. A range error
        // inside it is reported as a line and the load itself still returns true.
        ASSERT_TRUE(e.vm.loadAbc(abc.data(), abc.size(), false, &why)) << why;
        EXPECT_EQ(e.lines.empty() ? "" : e.lines[0], c.line) << c.at;
        // The store replaces the 4 put there earlier. Reading it through mem shows that domain
        // memory works on the array's own bytes, not on a copy.
        if (c.op == 0x3A && !*c.line) EXPECT_EQ(e.str(e.vm.getPublic(mem, "1023")), "7");
    }
}

}  // namespace
