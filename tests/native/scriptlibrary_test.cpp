// The smaller built-in classes, each as a table of scripts and what the reference documents
// they print: flash.geom (Point, Rectangle, Matrix, ColorTransform, Transform and
// MovieClip.transform), AsBroadcaster and the broadcasters Key, Mouse, Stage and Selection,
// Selection's answers without focus, and what the player says of itself ($version,
// getVersion, System.capabilities).
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One script and the lines it must print. A bar in traced marks a line break, so an expected line
// can't itself contain one; the style sheet cases below print '/' where the field's text has a
// paragraph end.
struct Case {
    const char* script;
    const char* traced;  // lines joined by '|'
};

// Cuts at each bar and keeps empty pieces: "LT|RB" gives two lines, and "" gives one empty line
// rather than none. That suits a script which traces an empty string, but it means a script that
// traces nothing at all can't be written as a Case.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        size_t bar = s.find('|', at);
        // With no bar left, bar is npos and the count npos - at is larger than what remains.
        // substr cuts it to the end of the string, so the last piece needs no separate branch.
        out.push_back(s.substr(at, bar - at));
        if (bar == std::string::npos) return out;
        at = bar + 1;
    }
}

// Runs each case through its own traceScript call, with the prelude pasted directly in front of
// the script. The prelude must therefore end in a complete statement or function body, as nothing
// is put between the two. EXPECT_EQ lets the later cases run after a mismatch, and the scoped
// trace names the failing script without its prelude.
void expectCases(const std::vector<Case>& cases, const std::string& prelude = "") {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(fixtures::traceScript(prelude + c.script), split(c.traced));
    }
}

// Short names for the flash.geom classes. Transform isn't among them, so the script that
// constructs one spells out its full package.
const char* const kGeom =
    "var Point = flash.geom.Point, Rectangle = flash.geom.Rectangle, Matrix = flash.geom.Matrix;"
    "var ColorTransform = flash.geom.ColorTransform;";

TEST(GeomClasses, Point) {
    expectCases(
        {{"trace(new Point(3, 4));", "(x=3, y=4)"},
         {"trace(new Point());", "(x=0, y=0)"},
         {"trace(new Point(3, 4).length);", "5"},
         {"trace(new Point(1, 2).add(new Point(10, 20)));", "(x=11, y=22)"},
         {"trace(new Point(1, 2).subtract(new Point(10, 20)));", "(x=-9, y=-18)"},
         {"var p = new Point(3, 4); p.normalize(10); trace(p);", "(x=6, y=8)"},
         {"var p = new Point(1, 1); p.offset(2, -3); trace(p);", "(x=3, y=-2)"},
         {"trace(new Point(1, 2).equals(new Point(1, 2)) + ' ' + new Point(1, 2).equals({x: 1, y: 2}));", "true false"},
         {"trace(Point.distance(new Point(0, 0), new Point(6, 8)));", "10"},
         {"trace(Point.interpolate(new Point(10, 10), new Point(0, 0), 1));", "(x=10, y=10)"},
         {"trace(Point.interpolate(new Point(10, 10), new Point(0, 0), 0.25));", "(x=2.5, y=2.5)"},
         {"var p = Point.polar(2, Math.PI / 2); trace(Math.round(p.x * 1000) + ' ' + p.y);", "0 2"},
         {"var p = new Point(1, 2); var q = p.clone(); q.x = 5; trace(p.x + ' ' + q.x);", "1 5"}},
        kGeom);
}

// Setting an edge moves only that edge: left = 5 on a rectangle spanning 10 to 20 keeps the right
// side at 20, so the width grows to 15. The right and bottom edges are outside for contains and
// intersects, yet containsRectangle accepts an inner rectangle that ends on them (2 + 8 = 10). A
// disjoint intersection is all zeros, not a negative size. union skips a rectangle of zero width
// and returns the other one, where plain minimum and maximum would have stretched it back to the
// origin.
TEST(GeomClasses, Rectangle) {
    expectCases(
        {{"trace(new Rectangle(1, 2, 3, 4));", "(x=1, y=2, w=3, h=4)"},
         {"var r = new Rectangle(1, 2, 3, 4); trace(r.left + ' ' + r.top + ' ' + r.right + ' ' + r.bottom);",
          "1 2 4 6"},
         {"var r = new Rectangle(1, 2, 3, 4); trace(r.topLeft + ' ' + r.bottomRight + ' ' + r.size);",
          "(x=1, y=2) (x=4, y=6) (x=3, y=4)"},
         {"var r = new Rectangle(10, 10, 10, 10); r.left = 5; trace(r);", "(x=5, y=10, w=15, h=10)"},
         {"var r = new Rectangle(10, 10, 10, 10); r.bottom = 50; trace(r);", "(x=10, y=10, w=10, h=40)"},
         {"var r = new Rectangle(0, 0, 10, 10); trace(r.contains(0, 0) + ' ' + r.contains(10, 5));", "true false"},
         {"trace(new Rectangle(0, 0, 10, 10).containsRectangle(new Rectangle(2, 2, 8, 8)));", "true"},
         {"trace(new Rectangle(0, 0, 10, 10).intersection(new Rectangle(5, 5, 10, 10)));", "(x=5, y=5, w=5, h=5)"},
         {"trace(new Rectangle(0, 0, 10, 10).intersection(new Rectangle(20, 20, 1, 1)));", "(x=0, y=0, w=0, h=0)"},
         {"trace(new Rectangle(0, 0, 10, 10).intersects(new Rectangle(10, 0, 5, 5)));", "false"},
         {"trace(new Rectangle(0, 0, 10, 10).union(new Rectangle(20, 20, 5, 5)));", "(x=0, y=0, w=25, h=25)"},
         {"trace(new Rectangle(0, 0, 0, 10).union(new Rectangle(20, 20, 5, 5)));", "(x=20, y=20, w=5, h=5)"},
         {"var r = new Rectangle(5, 5, 10, 10); r.inflate(1, 2); trace(r);", "(x=4, y=3, w=12, h=14)"},
         {"var r = new Rectangle(5, 5, 10, 10); r.offset(1, 2); trace(r);", "(x=6, y=7, w=10, h=10)"},
         {"var r = new Rectangle(5, 5, 10, 10); r.setEmpty(); trace(r.isEmpty() + ' ' + r);",
          "true (x=0, y=0, w=0, h=0)"},
         {"trace(new Rectangle(1, 2, 3, 4).equals(new Rectangle(1, 2, 3, 4)));", "true"}},
        kGeom);
}

TEST(GeomClasses, Matrix) {
    expectCases(
        {{"trace(new Matrix());", "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
         {"var m = new Matrix(2, 0, 0, 3, 10, 20); trace(m.transformPoint(new Point(1, 1)));", "(x=12, y=23)"},
         {"var m = new Matrix(2, 0, 0, 3, 10, 20); trace(m.deltaTransformPoint(new Point(1, 1)));", "(x=2, y=3)"},
         {"var m = new Matrix(2, 0, 0, 4, 10, 20); m.invert(); trace(m);", "(a=0.5, b=0, c=0, d=0.25, tx=-5, ty=-5)"},
         {"var m = new Matrix(); m.translate(5, 6); m.scale(2, 3); trace(m);", "(a=2, b=0, c=0, d=3, tx=10, ty=18)"},
         {"var m = new Matrix(1, 0, 0, 1, 5, 0); m.concat(new Matrix(2, 0, 0, 2, 1, 1)); trace(m);",
          "(a=2, b=0, c=0, d=2, tx=11, ty=1)"},
         {"var m = new Matrix(); m.rotate(Math.PI / 2); var p = m.transformPoint(new Point(1, 0));"
          "trace(Math.round(p.x) + ' ' + Math.round(p.y));",
          "0 1"},
         {"var m = new Matrix(); m.createBox(2, 3, 0, 4, 5); trace(m);", "(a=2, b=0, c=0, d=3, tx=4, ty=5)"},
         {"var m = new Matrix(); m.createGradientBox(1638.4, 819.2, 0, 10, 20); trace(m);",
          "(a=1, b=0, c=0, d=0.5, tx=829.2, ty=429.6)"},
         {"var m = new Matrix(0, 0, 0, 0, 1, 2); m.invert(); trace(m);", "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
         {"var m = new Matrix(1, 2, 3, 4, 5, 6); var n = m.clone(); n.a = 9; m.identity(); trace(m.a + String(n));",
          "1(a=9, b=2, c=3, d=4, tx=5, ty=6)"}},
        kGeom);
}

// Assigning rgb zeroes the colour multipliers and stores each byte as an offset, so the green byte
// 0x66 reads as 102 and the whole reads back as 0x336699 = 3368601. concat applies its argument
// first and the receiver second: the multiplier is 0.5 * 2 = 1 and the offset is 10 + 0.5 * 20 =
// 20. The opposite order would give 20 + 2 * 10 = 40.
TEST(GeomClasses, ColorTransform) {
    expectCases(
        {{"trace(new ColorTransform());",
          "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, greenOffset=0, "
          "blueOffset=0, alphaOffset=0)"},
         {"var c = new ColorTransform(); c.rgb = 0x336699; trace(c.redMultiplier + ' ' + c.greenOffset + ' ' + c.rgb);",
          "0 102 3368601"},
         {"var c = new ColorTransform(0.5, 1, 1, 1, 10, 0, 0, 0); c.concat(new ColorTransform(2, 1, 1, 1, 20, 0, 0, "
          "0)); trace(c.redMultiplier + ' ' + c.redOffset);",
          "1 20"}},
        kGeom);
}

// A Transform is a view on its clip, so writes show up in the clip's own properties, and scales
// convert between factor and percent: _xscale 200 reads as a = 2, and d = 3 gives _yscale 300.
// concatenatedMatrix includes the parents, here 10 + 5 = 15. pixelBounds includes the clip's
// position, so a shape drawn from 0 starts at x = 10. Assigning one clip's transform to another
// carries over the values, which moves b to 33.
TEST(GeomClasses, TransformReadsAndWritesItsClip) {
    expectCases(
        {{"var mc = createEmptyMovieClip('mc', 1); mc._x = 10; mc._xscale = 200; trace(mc.transform.matrix);",
          "(a=2, b=0, c=0, d=1, tx=10, ty=0)"},
         {"var mc = createEmptyMovieClip('mc', 1); var t = mc.transform; t.matrix = new Matrix(1, 0, 0, 3, 7, 8);"
          "trace(mc._x + ' ' + mc._y + ' ' + mc._yscale);",
          "7 8 300"},
         {"var mc = createEmptyMovieClip('mc', 1); var t = new flash.geom.Transform(mc);"
          "t.colorTransform = new ColorTransform(0.5, 1, 1, 1, 0, 0, 0, 0);"
          "trace(mc.transform.colorTransform.redMultiplier);",
          "0.5"},
         {"var a = createEmptyMovieClip('a', 1); a._x = 10; var b = a.createEmptyMovieClip('b', 1); b._x = 5;"
          "trace(b.transform.concatenatedMatrix.tx);",
          "15"},
         {"var mc = createEmptyMovieClip('mc', 1); mc._x = 10; mc.beginFill(0); mc.moveTo(0, 0); mc.lineTo(20, 0);"
          "mc.lineTo(20, 30); mc.endFill(); trace(mc.transform.pixelBounds);",
          "(x=10, y=0, w=20, h=30)"},
         {"var a = createEmptyMovieClip('a', 1); a._x = 33; var b = createEmptyMovieClip('b', 2);"
          "b.transform = a.transform; trace(b._x);",
          "33"}},
        kGeom);
}

// The first script adds the same listener twice and still finds one entry, so the second
// removeListener has nothing to remove and returns false. The handler also checks that it runs
// with the listener as this. In the last script a listener removes itself while a broadcast is
// under way; the one after it must still be called in that round, which fails if the loop walks
// the live list by index and skips the entry that moved down. The beacon in the tween test below
// relies on this kind of removal too.
TEST(Broadcasters, AsBroadcasterKeepsEachListenerOnceAndCallsThemInOrder) {
    expectCases({{"var o = {}; AsBroadcaster.initialize(o); var l = {};"
                  "l.hi = function(a, b) { trace('hi ' + a + b + (this == l)); };"
                  "trace(o.addListener(l)); o.addListener(l); trace(o._listeners.length);"
                  "o.broadcastMessage('hi', 1, 2); trace(o.removeListener(l) + ' ' + o.removeListener(l));",
                  "true|1|hi 12true|true false"},
                 {"var o = {}; AsBroadcaster.initialize(o);"
                  "trace(o.isPropertyEnumerable('addListener') + ' ' + o.isPropertyEnumerable('_listeners'));",
                  "false false"},
                 {"var o = {}; AsBroadcaster.initialize(o); var first = {}; var second = {};"
                  "first.go = function() { trace('first'); o.removeListener(first); };"
                  "second.go = function() { trace('second'); };"
                  "o.addListener(first); o.addListener(second); o.broadcastMessage('go'); o.broadcastMessage('go');",
                  "first|second|second"}});
}

// The listener count of 1 after one addListener also shows that Key starts with an empty list.
// Without a focused text field, getFocus answers null and both index calls answer -1, not 0, which
// would be a valid position.
TEST(Broadcasters, KeyMouseStageAndSelectionKeepListenersAndNoTextHasFocus) {
    expectCases({{"var l = {}; trace(Key.addListener(l) + ' ' + Key._listeners.length + ' ' + Key.isDown(Key.SPACE));",
                  "true 1 false"},
                 {"var l = {}; Mouse.addListener(l); Stage.addListener(l); Selection.addListener(l);"
                  "trace(Mouse.removeListener(l) + ' ' + Stage.removeListener(l) + ' ' + Selection.removeListener(l));",
                  "true true true"},
                 {"trace(Selection.getFocus() + ' ' + Selection.getBeginIndex() + ' ' + Selection.getCaretIndex());",
                  "null -1 -1"},
                 {"trace(Stage.displayState);", "normal"}});
}

// Values are matched without regard to case and read back in one fixed spelling. For align the
// horizontal letter comes first, so 'TL' reads as LT and 'br' as RB; an unknown letter leaves it
// empty. An unknown scaleMode doesn't keep the previous mode but falls back to showAll. The
// default align is empty, hence the leading space in the first expected line.
TEST(StageObject, AlignAndScaleModeReadBackInTheirOwnForms) {
    expectCases(
        {{"trace(Stage.align + ' ' + Stage.scaleMode);", " showAll"},
         {"Stage.align = 'TL'; trace(Stage.align); Stage.align = 'br'; trace(Stage.align);", "LT|RB"},
         {"Stage.align = 'x'; trace(Stage.align);", ""},
         {"Stage.scaleMode = 'EXACTFIT'; trace(Stage.scaleMode); Stage.scaleMode = 'bogus'; trace(Stage.scaleMode);",
          "exactFit|showAll"},
         {"Stage.scaleMode = 'noborder'; trace(Stage.scaleMode + ' ' + Stage.width);", "noBorder 100"}});
}

// The menu objects still hold state that scripts can read back: copy() carries over both the
// hidden built-in items and the custom ones. Calls that would need a printer or a host page report
// failure through their results, so a script that tests them takes its fallback path.
TEST(InertClasses, MenusPrintingAndTheHostPageArePresentAndDoNothing) {
    expectCases(
        {{"var m = new ContextMenu(); trace(m.builtInItems.zoom + ' ' + m.customItems.length);", "true 0"},
         {"var m = new ContextMenu(); m.hideBuiltInItems(); m.customItems.push(new ContextMenuItem('About', null));"
          "var c = m.copy(); trace(c.builtInItems.print + ' ' + c.customItems[0].caption + ' ' +"
          "c.customItems[0].enabled);",
          "false About true"},
         {"var p = new PrintJob(); trace(p.start() + ' ' + p.addPage(0));", "false false"},
         {"var e = flash.external.ExternalInterface; trace(e.available + ' ' + e.call('f') + ' ' +"
          "e.addCallback('f', null, null));",
          "false null false"}});
}

// A tween class laid out as the authoring tool compiles the mx.transitions classes: packages
// made on _global, a constructor that makes itself a broadcaster, MovieClip made one too,
// and a beacon clip whose onEnterFrame broadcasts to every running tween; the easing
// function is Regular.easeOut.
TEST(TweenClasses, ATweenEasesItsPropertyFrameByFrameAndFinishes) {
    // init is guarded by the clip's name on _root, so further tweens share one beacon and don't
    // initialize MovieClip again. Each frame the beacon broadcasts onEnterFrame to MovieClip's
    // listeners, and the Tween prototype's handler advances the time by one. A tween is also its
    // own listener, which is why handlers assigned to it as plain properties receive
    // onMotionChanged and onMotionFinished. After the first line, mx is found without a prefix
    // because it lives on _global.
    const char* classes =
        "_global.mx = {}; mx.transitions = {}; mx.transitions.easing = {};"
        "mx.transitions.easing.Regular = function() {};"
        "mx.transitions.easing.Regular.easeOut = function(t, b, c, d) { t = t / d; return -c * t * (t - 2) + b; };"
        "mx.transitions.OnEnterFrameBeacon = function() {};"
        "mx.transitions.OnEnterFrameBeacon.init = function() {"
        "  if (!_root.__OnEnterFrameBeacon) { AsBroadcaster.initialize(_global.MovieClip);"
        "    var beacon = _root.createEmptyMovieClip('__OnEnterFrameBeacon', 9876);"
        "    beacon.onEnterFrame = function() { _global.MovieClip.broadcastMessage('onEnterFrame'); }; } };"
        "mx.transitions.Tween = function(obj, prop, func, begin, finish, duration) {"
        "  mx.transitions.OnEnterFrameBeacon.init(); this.obj = obj; this.prop = prop; this.func = func;"
        "  this.begin = begin; this.change = finish - begin; this.duration = duration; this.time = 0;"
        "  AsBroadcaster.initialize(this); this.addListener(this); _global.MovieClip.addListener(this); };"
        "mx.transitions.Tween.prototype.onEnterFrame = function() { this.time++;"
        "  if (this.time > this.duration) { _global.MovieClip.removeListener(this);"
        "    this.broadcastMessage('onMotionFinished', this); return; }"
        "  this.obj[this.prop] = this.func(this.time, this.begin, this.change, this.duration);"
        "  this.broadcastMessage('onMotionChanged', this); };";
    // The handlers are set after the constructor has run, which is early enough: constructing a
    // tween only registers it, and the first step comes from the beacon's onEnterFrame.
    const char* use =
        "stop(); var mc = createEmptyMovieClip('mc', 1);"
        "var tw = new mx.transitions.Tween(mc, '_x', mx.transitions.easing.Regular.easeOut, 0, 100, 4);"
        "tw.onMotionChanged = function(t) { trace(t.obj._x); };"
        "tw.onMotionFinished = function(t) { trace('finished ' + (t == tw) + ' ' + mc._x); };";
    // With begin 0, change 100 and duration 4, the first step has t = 0.25 and gives -100 * 0.25 *
    // (0.25 - 2) = 43.75; the next three give 75, 93.75 and 100. The finish is reported on a fifth
    // tick, when time 5 exceeds 4, so the run has to cover five ticks. That tick returns before
    // easing, which leaves _x at exactly 100.
    EXPECT_EQ(fixtures::traceScript(std::string(classes) + use, 8, {}, 8),
              (std::vector<std::string>{"43.75", "75", "93.75", "100", "finished true 100"}));
}

// A selector list makes one style per name, so 'h1, .big' and 'p' count as 3, and font-size
// becomes fontSize with its value kept as text. A rule that is never closed makes parseCSS return
// false and adds no style. transform converts the text into format values, such as '#336699' to
// 3368601, and leaves what the style doesn't mention null. Setting a style to null removes it.
TEST(StyleSheet, ParsesSetsAndTransformsRules) {
    expectCases({{"var s = new TextField.StyleSheet(); trace(s.parseCSS('h1, .big { font-size: 24px; color: #FF0000 }"
                  " /* note */ p { font-family: Arial; font-weight: bold; }'));"
                  "trace(s.getStyle('h1').fontSize + ' ' + s.getStyle('.big').color + ' ' + s.getStyleNames().length);",
                  "true|24px #FF0000 3"},
                 {"var s = new TextField.StyleSheet(); trace(s.parseCSS('p { color: #00FF00 ') + ' ' + "
                  "s.getStyleNames().length);",
                  "false 0"},
                 {"var s = new TextField.StyleSheet(); s.setStyle('em', {fontStyle: 'italic'}); var f = "
                  "s.transform(s.getStyle('em'));"
                  "trace(f.italic + ' ' + f.bold); s.setStyle('em', null); trace(s.getStyle('em'));",
                  "true null|null"},
                 {"var s = new TextField.StyleSheet(); var f = s.transform({color: '#336699', fontSize: '12', "
                  "textAlign: 'center',"
                  "fontFamily: 'Verdana'}); trace(f.color + ' ' + f.size + ' ' + f.align + ' ' + f.font);",
                  "3368601 12 center Verdana"},
                 {"var s = new TextField.StyleSheet(); s.parseCSS('a { color: #000000 }'); s.clear(); "
                  "trace(s.getStyleNames().length);",
                  "0"}});
}

// A field's style sheet: the rules of each element's tag, then of its class, format its HTML.
TEST(StyleSheet, FormatsTheHtmlOfAField) {
    // fmt prints the format of the character at index i, and text shows each paragraph end as '/'.
    // The sheet is parsed here but not attached: the scripts do that themselves, since several
    // depend on whether it happens before or after htmlText is set.
    const char* const prelude =
        "var tf = createTextField('tf', 1, 0, 0, 100, 100); tf.html = true; tf.multiline = true;"
        "var s = new TextField.StyleSheet();"
        "s.parseCSS('p { color: #FF0000; font-size: 20px; } .big { font-weight: bold; font-size: 30px }"
        " h1 { display: block; text-align: center; margin-left: 5px } .gone { display: none }"
        " span { font-style: italic }');"
        "function fmt(i) { var f = tf.getTextFormat(i); return f.color + ' ' + f.size + ' ' + f.bold + ' ' +"
        " f.italic + ' ' + f.align + ' ' + f.leftMargin; }"
        "function text() { return tf.text.split('\\r').join('/'); }";
    // Indexes count paragraph ends: in "red/bold/" index 4 is the b of bold. That character takes
    // its colour from the p rule, while the class's size 30 replaces the tag's 20. Text outside
    // any matching rule shows the field's defaults, black at size 12. While a sheet is set,
    // htmlText returns the source as assigned; once it is removed, the HTML is built from the
    // formats, so the colour FF0000 appears in it.
    expectCases(
        {
            {"tf.styleSheet = s; tf.htmlText = '<p>red</p><p class=\"big\">bold</p>';"
             "trace(text()); trace(fmt(0)); trace(fmt(4));",
             "red/bold/|16711680 20 false false left 0|16711680 30 true false left 0"},
            // A tag of its own is a paragraph when its rule says display: block.
            {"tf.styleSheet = s; tf.htmlText = '<h1>T</h1>x'; trace(text()); trace(fmt(0)); trace(fmt(2));",
             "T/x|0 12 false false center 5|0 12 false false left 0"},
            {"tf.styleSheet = s; tf.htmlText = 'a<span class=\"gone\">b</span>c<span>d</span>';"
             "trace(text()); trace(fmt(2));",
             "acd|0 12 false true left 0"},
            {"tf.styleSheet = s; tf.htmlText = '<p>x</p>'; trace(tf.htmlText); trace(tf.styleSheet == s);",
             "<p>x</p>|true"},
            // Set afterwards, it formats the HTML already there; removed, the formats stay.
            {"tf.htmlText = '<p>x</p>'; tf.styleSheet = s; trace(fmt(0)); tf.styleSheet = null;"
             "trace(tf.styleSheet); trace(fmt(0)); trace(tf.htmlText.indexOf('FF0000') > 0);",
             "16711680 20 false false left 0|undefined|16711680 20 false false left 0|true"},
            // Rules as they were when the sheet was set.
            {"tf.styleSheet = s; s.setStyle('p', {color: '#0000FF'}); tf.htmlText = '<p>x</p>'; trace(fmt(0));",
             "16711680 20 false false left 0"},
            {"tf.styleSheet = 'not a sheet'; tf.htmlText = '<p>x</p>'; trace(fmt(0));", "0 12 false false left 0"},
        },
        prelude);
}

// getVersion has the form "WIN " followed by four numbers separated by commas, so its first four
// characters joined with the count of parts print "WIN 4". The capabilities can't be overwritten:
// after os = 'x' the value is still longer than one character.
TEST(PlayerInfo, VersionAndCapabilitiesOfAWindowsPlayer) {
    expectCases(
        {{"trace($version == getVersion());", "true"},
         {"trace(getVersion().substr(0, 4) + getVersion().split(',').length);", "WIN 4"},
         {"trace(System.capabilities.version == $version);", "true"},
         {"trace(System.capabilities.os.substr(0, 7) + ' ' + System.capabilities.manufacturer);",
          "Windows Adobe Windows"},
         {"trace(System.capabilities.screenResolutionX + 'x' + System.capabilities.screenResolutionY);", "100x100"},
         {"System.capabilities.os = 'x'; trace(System.capabilities.os.length > 1);", "true"},
         {"var s = System.capabilities.serverString; trace(s.indexOf('&OS=Windows%20') > 0);", "true"},
         {"trace(typeof updateAfterEvent + ' ' + updateAfterEvent());", "function undefined"}});
    // The major version is one whose rules the player follows for every movie it plays.
    auto lines = fixtures::traceScript("trace(parseInt(getVersion().substr(4)));");
    // Stops the test here if nothing was traced, since lines[0] below would then read past the end
    // of the vector.
    ASSERT_EQ(lines.size(), 1u);
    // substr(4) drops "WIN " and parseInt stops at the first comma, leaving the major version.
    EXPECT_GE(std::stoi(lines[0]), 10);
}

}  // namespace
