// XML and XMLNode (parsing, status codes, the DOM methods, the text form), LoadVars' text
// form, and loads from outside, which fail a frame later as the reference player reports a
// file it cannot read: onData(undefined) and onLoad(false), MovieClipLoader's onLoadError.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One script and the lines its trace calls must give, in order. The whole list is compared, so a
// surplus line fails a case just as a missing or changed one does.
struct Case {
    const char* script;
    std::vector<std::string> traced;
};

// Runs each script in a movie of its own, so cases cannot see each other's variables. The stop()
// put in front keeps the playhead still while `frames` lets later frames pass; callers that wait
// for delayed events raise it from the default of 1.
void expectCases(const std::vector<Case>& cases, uint32_t frames = 1) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(fixtures::traceScript(std::string("stop();") + c.script, 8, {}, frames), c.traced);
    }
}

// Reads back through the DOM what the parser built. White space between tags counts as text nodes,
// so '<a> <b/> </a>' has 3 children, and 1 once ignoreWhite is set before parseXML. References may
// be named, decimal or hexadecimal: &#65; is 'A' and &#x42; (66) is 'B'. CDATA content stays text,
// so its <b> makes no element.
TEST(XmlClass, ParsesElementsAttributesAndText) {
    expectCases({
        {"var x = new XML('<a><b>x</b></a>'); trace(x.firstChild.nodeName + ' ' + "
         "x.firstChild.firstChild.firstChild.nodeValue);",
         {"a x"}},
        {"var x = new XML('<a><b>x</b></a>'); trace(x.firstChild.nodeType + ' ' + "
         "x.firstChild.firstChild.firstChild.nodeType);",
         {"1 3"}},
        {"trace(new XML('<a b=\"1\" c=\\'2\\' />').firstChild.attributes.c);", {"2"}},
        {"trace(new XML('<a>&lt;&amp;&#65;&#x42;</a>').firstChild.firstChild.nodeValue);", {"<&AB"}},
        {"trace(new XML('<a><![CDATA[<b>]]></a>').firstChild.firstChild.nodeValue);", {"<b>"}},
        {"var x = new XML('<?xml version=\"1.0\"?><!DOCTYPE a><a/>'); trace(x.xmlDecl); trace(x.docTypeDecl);",
         {"<?xml version=\"1.0\"?>", "<!DOCTYPE a>"}},
        {"var x = new XML('<a> <b/> </a>'); trace(x.firstChild.childNodes.length);", {"3"}},
        {"var x = new XML(); x.ignoreWhite = true; x.parseXML('<a> <b/> </a>'); trace(x.firstChild.childNodes.length);",
         {"1"}},
        {"var x = new XML('<a><b/><c/></a>'); var b = x.firstChild.firstChild;"
         "trace(b.nextSibling.nodeName + ' ' + b.nextSibling.previousSibling.nodeName + ' ' + b.parentNode.nodeName);",
         {"c b a"}},
    });
}

// Each text breaks in one way, after a well-formed one that must give 0. An element left open
// gives -9 whether the text ends there or its parent closes first, while an end tag with no start
// gives -10.
TEST(XmlClass, MalformedTextGivesTheStatusCodes) {
    const struct {
        const char* text;
        const char* status;
    } cases[] = {{"<a/>", "0"},   {"<a><![CDATA[x", "-2"}, {"<?xml", "-3"}, {"<!DOCTYPE a", "-4"}, {"<!-- x", "-5"},
                 {"<a b>", "-6"}, {"<a b='1>", "-8"},      {"<a>", "-9"},   {"<a><b></a>", "-9"},  {"</a>", "-10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The text goes inside a double-quoted script string, because one of the cases holds a
        // single quote. A new case must therefore hold no double quote.
        EXPECT_EQ(fixtures::traceScript(std::string("trace(new XML(\"") + c.text + "\").status);"),
                  std::vector<std::string>{c.status});
    }
}

// Empty elements print as '<c />' however they were written. insertBefore and appendChild move a
// node that already has a parent, even from another document, so it leaves its old place. A deep
// clone shares nothing with its source: the attribute set on the copy does not show in x.
TEST(XmlClass, DomMethodsMoveNodesAndToStringPrintsThem) {
    expectCases({
        {"trace(new XML('<a><b>x</b><c /></a>'));", {"<a><b>x</b><c /></a>"}},
        {"trace(new XML('<a>&lt;&quot;</a>'));", {"<a>&lt;&quot;</a>"}},
        {"var x = new XML(); var e = x.createElement('e'); x.appendChild(e); e.appendChild(x.createTextNode('t'));"
         "e.attributes.k = 'v'; trace(x);",
         {"<e k=\"v\">t</e>"}},
        {"var x = new XML('<a><b/><c/></a>'); var a = x.firstChild; a.insertBefore(a.lastChild, a.firstChild); "
         "trace(x);",
         {"<a><c /><b /></a>"}},
        {"var x = new XML('<a><b/><c/></a>'); x.firstChild.firstChild.removeNode(); trace(x + ' ' + "
         "x.firstChild.firstChild.previousSibling);",
         {"<a><c /></a> null"}},
        {"var x = new XML('<a><b>t</b></a>'); var c = x.firstChild.cloneNode(true); c.firstChild.attributes.n = 1;"
         "trace(c + ' ' + x + ' ' + x.firstChild.cloneNode(false));",
         {"<a><b n=\"1\">t</b></a> <a><b>t</b></a> <a />"}},
        // A node cannot become a child of itself or of its own descendant.
        {"var x = new XML('<a><b/></a>'); var a = x.firstChild; a.firstChild.appendChild(a); trace(x);",
         {"<a><b /></a>"}},
        {"var x = new XML('<a><b/></a>'); var y = new XML('<c/>'); y.firstChild.appendChild(x.firstChild.firstChild);"
         "trace(x + ' ' + y + ' ' + x.firstChild.hasChildNodes());",
         {"<a /> <c><b /></c> false"}},
        {"var n = new XMLNode(1, 'n'); n.appendChild(new XMLNode(3, 'v')); trace(n);", {"<n>v</n>"}},
    });
}

TEST(XmlClass, AHostileDocumentIsBounded) {
    // Nesting deeper than the parser's bound is malformed; a script-built deeper tree prints
    // without overflowing the stack.
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    // The 300 open tags would give -9 if reading reached the end of the text; -6 shows that the
    // nesting bound stopped it first.
    EXPECT_EQ(fixtures::traceScript("trace(new XML('" + deep + "').status);"), std::vector<std::string>{"-6"});
    // The loop appends one element at a time and keeps the innermost in `at`, so building the tree
    // does not nest; toString is the step that has to descend 2,000 levels.
    auto lines = fixtures::traceScript(
        "var x = new XML(); var at = x; for (var i = 0; i < 2000; i++) { var e = x.createElement('e');"
        "at.appendChild(e); at = e; } trace(x.toString().length);");
    ASSERT_EQ(lines.size(), 1u);
    // '<e>' has 3 characters and '</e>' has 4, so 256 levels give 1,792. The last level printed
    // still writes both of its tags, not the short '<e />', although its children are cut.
    EXPECT_EQ(lines[0], std::to_string(256 * 7));  // 256 levels of <e></e>, the deeper ones cut
}

// decode turns both '+' and %20 into a space, while toString writes a space as %20. It also
// escapes '&' as %26, without which the value 'a b&c' would read back as two variables.
TEST(LoadVars, DecodeAndToString) {
    expectCases({
        {"var v = new LoadVars(); v.decode('a=1&b=hello%20world&c=x+y'); trace(v.a + '|' + v.b + '|' + v.c);",
         {"1|hello world|x y"}},
        {"var v = new LoadVars(); v.name = 'a b&c'; trace(v.toString());", {"name=a%20b%26c"}},
        {"var v = new LoadVars(); trace(v.contentType);", {"application/x-www-form-urlencoded"}},
    });
}

// The load calls return true at once and the failure arrives later, hence 'after' before 'onLoad'
// and the 3 frames played. 'started' must not appear for a clip whose file is missing. A failed
// loadMovie leaves the clip, its variable and its handler working; that handler deletes itself, so
// one line is traced however many frames pass.
TEST(OutsideLoads, FailAFrameLaterAsAMissingFileDoes) {
    expectCases(
        {
            {"var v = new LoadVars(); v.onLoad = function(ok) { trace('onLoad ' + ok + ' ' + this.loaded); };"
             "trace(v.load('vars.txt')); trace('after');",
             {"true", "after", "onLoad false false"}},
            {"var v = new LoadVars(); v.onData = function(src) { trace('onData ' + src); }; v.load('vars.txt');",
             {"onData undefined"}},
            {"var x = new XML(); x.onLoad = function(ok) { trace('xml ' + ok + ' ' + x.loaded + ' ' + x.status); };"
             "trace(x.load('data.xml'));",
             {"true", "xml false false 0"}},
            {"var r = new LoadVars(); r.onLoad = function(ok) { trace('reply ' + ok); };"
             "trace(new LoadVars().sendAndLoad('post.php', r, 'POST'));",
             {"true", "reply false"}},
            {"var mc = createEmptyMovieClip('mc', 1); var l = new MovieClipLoader();"
             "var o = {}; o.onLoadError = function(t, e) { trace(e + ' ' + t); }; l.addListener(o);"
             "o.onLoadStart = function() { trace('started'); }; trace(l.loadClip('x.swf', mc));",
             {"true", "URLNotFound _level0.mc"}},
            {"var mc = createEmptyMovieClip('mc', 1); mc.v = 5; mc.loadMovie('x.swf'); mc.loadVariables('v.txt');"
             "mc.onEnterFrame = function() { trace(this.v); delete this.onEnterFrame; };",
             {"5"}},
        },
        3);
}

}  // namespace
