// TextField objects: a text field's properties as getter/setter pairs on TextField.prototype
// (so that scripts may replace or extend them), the format methods with the TextFormat class,
// MovieClip.createTextField, and the variables that fields are bound to.
#include "swfplayer/avm1/textfieldclass.h"

#include "swfplayer/avm1/clip.h"
#include "swfplayer/stage/stage.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace swf::avm1 {

namespace {

// Gives undefined for an argument the script left out, so callers need no size check of their own.
Value arg(Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

// The field an object stands for, and where it is placed; null while it is off the stage.
struct Placed {
    std::shared_ptr<Timeline> parent;
    Instance* inst = nullptr;
    std::shared_ptr<TextField> field;
};

// Finds the display list entry by comparing field pointers, so the cost grows with the number of
// entries in the parent. The parent and field are held by the result, but inst points into the
// display list and is good only until that entry is erased.
Placed placedOf(const Value& self) {
    if (!self.isObject() || self.asObject()->kind != Kind::kTextField) return {};
    auto field = self.asObject()->field.lock();
    auto parent = self.asObject()->clip.lock();
    if (!field || !parent) return {};
    for (auto& [depth, inst] : parent->displayList)
        if (inst.textField == field) return {parent, &inst, field};
    return {};
}

// ---------------------------------------------------------------- bound variables

// The object and member a variable path names from a timeline: "name", "a.b.name",
// "_root.name", "/a/b:name", "a:name" and "/a/name".
bool variableSlot(Vm& vm, const std::shared_ptr<Timeline>& from, const std::string& path, Value& owner,
                  std::string& member) {
    // On success, owner is an object and member a name that is not empty. After false, either may
    // be half filled in, so callers must test the result before using them.
    if (!from->script || path.empty()) return false;
    size_t colon = path.rfind(':');
    size_t slash = path.rfind('/');
    if (colon != std::string::npos || slash != std::string::npos) {
        // A colon wins over a slash. "/a/b:name" splits into the clip "/a/b" and the member
        // "name"; "/a/name" has no colon and splits at its last slash. For "/name" the clip part
        // is empty, which stands for the root.
        size_t split = colon != std::string::npos ? colon : slash;
        std::string clipPath = path.substr(0, split);
        auto t = vm.resolvePath(from, clipPath.empty() ? "/" : clipPath);
        if (!t || !t->script) return false;
        owner = Value::object(t->script);
        member = path.substr(split + 1);
        return !member.empty();
    }
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        owner = Value::object(from->script);
        member = path;
        return true;
    }
    // The last dot separates the member, and the loop walks the parts before it. For "a.b.name"
    // the dot is at 3: the first pass takes "a" and moves to 2, the second takes "b" and moves to
    // 4, which ends the loop.
    member = path.substr(dot + 1);
    owner = Value::object(from->script);
    size_t pos = 0;
    while (pos < dot) {
        size_t next = std::min(path.find('.', pos), dot);
        std::string part = path.substr(pos, next - pos);
        pos = next + 1;
        // Folding is used only to recognise the reserved words; an ordinary part is looked up as
        // spelled. _root and _global start again from a fixed object wherever they stand, while
        // _parent steps up from the owner reached so far.
        std::string k = foldCase(part);
        if (k == "_root" || k == "_level0") {
            owner = Value::object(vm.stage().rootTimeline()->script);
        } else if (k == "_global") {
            owner = Value::object(vm.global);
        } else if (k == "_parent") {
            auto t = vm.clipOf(owner);
            auto p = t ? t->parent.lock() : nullptr;
            owner = p ? Value::object(p->script) : Value();
        } else if (k != "this") {
            owner = vm.get(owner, part);
        }
        // Tested after each part, so a path through a missing object, or _parent of a clip that
        // has none, fails at once instead of looking members up on undefined.
        if (!owner.isObject()) return false;
    }
    return !member.empty();
}

void showText(TextField& field, const std::string& text) {
    if (field.html()) field.setHtmlText(text);
    else field.setText(text);
}

// What a field shows as its variable and htmlText read it: its HTML (the source as set while
// a style sheet formats it), or its text.
std::string fieldValue(const TextField& field) {
    if (!field.html()) return field.text();
    return field.styles() ? field.styledSource() : formatHtml(field.paragraphs());
}

// Shows the variable's value when it exists, else creates it; `convert` turns an object
// into text (which may run script), and is null where no script may run.
void syncField(Vm& vm, const std::shared_ptr<Timeline>& parent, TextField& field, bool convertObjects) {
    // shownVariable is the text last exchanged with the variable, and shownObject the object it
    // came from, if any. Comparing against them is how a change made by a script is told from a
    // value already on show.
    const std::string& path = field.def().variable;
    Value owner;
    std::string member;
    if (path.empty() || !variableSlot(vm, parent, path, owner, member)) return;
    if (!vm.hasProperty(owner.asObject(), member)) {
        // The text is recorded before the variable is created, so the next call finds the two
        // equal and leaves the field alone.
        field.shownVariable = fieldValue(field);
        vm.set(owner, member, Value::string(field.shownVariable));
        return;
    }
    Value v = vm.get(owner, member);
    // An object is converted only when the caller allows it, and not again while it is the same
    // object as last time. Changes inside that object are therefore not noticed until another
    // value has been shown.
    if (v.isObject() && (!convertObjects || v.asObject() == field.shownObject)) return;
    field.shownObject = v.isObject() ? v.asObject() : nullptr;
    std::string text = vm.toString(v);
    // Without this test each call would set the text again, dropping formats that setTextFormat
    // had put on parts of it, and mark the stage as changed each time.
    if (text == field.shownVariable) return;
    field.shownVariable = text;
    showText(field, text);
    vm.stage().markChanged();
}

// ---------------------------------------------------------------- TextFormat

const char* const kAlignNames[] = {"left", "right", "center", "justify"};

// A TextFormat object with the values of a character and paragraph format; a null in
// `mixed` marks values that differ across the range read.
Value makeTextFormat(Vm& vm, const CharFormat& f, const ParagraphFormat& p, const std::vector<bool>& mixed) {
    // The constructor is looked up at the time of the call, so a script's replacement for
    // TextFormat is used. The standard one sets every member to null, and those not written below,
    // such as bullet, stay null.
    Value ctor = vm.get(Value::object(vm.global), "TextFormat");
    Args none;
    Value o = vm.construct(ctor, none);
    // The indexes are those of the differs table in rangeFormat and must stay in step with it. An
    // index beyond the end of mixed counts as not mixed, so an empty vector writes all values.
    auto put = [&](size_t i, const char* name, Value v) {
        vm.set(o, name, i < mixed.size() && mixed[i] ? Value::null() : v);
    };
    put(0, "font", Value::string(f.face));
    // Formats hold twips and scripts see pixels: 240 is reported as 12. The margins, indent and
    // leading below are divided in the same way.
    put(1, "size", Value::number(f.size / 20));
    put(2, "color", Value::number(f.color.r << 16 | f.color.g << 8 | f.color.b));
    put(3, "bold", Value::boolean(f.bold));
    put(4, "italic", Value::boolean(f.italic));
    put(5, "underline", Value::boolean(f.underline));
    put(6, "kerning", Value::boolean(f.kerning));
    put(7, "align", Value::string(kAlignNames[static_cast<int>(p.align)]));
    put(8, "leftMargin", Value::number(p.leftMargin / 20));
    put(9, "rightMargin", Value::number(p.rightMargin / 20));
    put(10, "indent", Value::number(p.indent / 20));
    put(11, "leading", Value::number(p.leading / 20));
    vm.set(o, "url", Value::string(""));
    vm.set(o, "target", Value::string(""));
    return o;
}

// The values a TextFormat object sets (null and undefined leave a value as it is).
struct FormatChange {
    // Both functions hold values that were already converted, so they can be applied to many runs
    // and paragraphs without going back to the script object.
    std::function<void(CharFormat&)> chars;
    std::function<void(ParagraphFormat&)> paragraph;
};

FormatChange readTextFormat(Vm& vm, const Value& fmt) {
    // Null and undefined both mean "not set". This is what lets a format read from a mixed range
    // be applied again without evening out the values that differed.
    auto value = [&](const char* name) {
        Value v = vm.get(fmt, name);
        return v.isNullish() ? std::optional<Value>() : std::optional<Value>(v);
    };
    auto number = [&](const char* name) -> std::optional<double> {
        auto v = value(name);
        if (!v) return std::nullopt;
        double d = vm.toNumber(*v);
        // NaN and infinities are dropped here, so the limits and casts further down see finite
        // numbers only.
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    };
    auto flag = [&](const char* name) -> std::optional<bool> {
        auto v = value(name);
        return v ? std::optional<bool>(vm.toBoolean(*v)) : std::nullopt;
    };
    auto font = value("font");
    std::optional<std::string> face = font ? std::optional<std::string>(vm.toString(*font)) : std::nullopt;
    auto size = number("size"), color = number("color");
    auto bold = flag("bold"), italic = flag("italic"), underline = flag("underline"), kerning = flag("kerning");
    std::optional<Align> align;
    if (auto a = value("align")) {
        std::string s = foldCase(vm.toString(*a));
        // An unknown name matches nothing, and the alignment stays as it was.
        for (int i = 0; i < 4; ++i)
            if (s == kAlignNames[i]) align = static_cast<Align>(i);
    }
    auto left = number("leftMargin"), right = number("rightMargin"), indent = number("indent"),
         leading = number("leading");
    FormatChange c;
    c.chars = [=](CharFormat& f) {
        if (face) f.face = *face;
        // Zero and negative sizes are ignored. Larger ones are capped at 1000 pixels, so 2000
        // becomes 20000 twips.
        if (size && *size > 0) f.size = std::min(*size, 1000.0) * 20;
        if (color) {
            uint32_t rgb = toUint32(*color);
            f.color = Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
        }
        if (bold) f.bold = *bold;
        if (italic) f.italic = *italic;
        if (underline) f.underline = *underline;
        if (kerning) f.kerning = *kerning;
    };
    c.paragraph = [=](ParagraphFormat& p) {
        // Margins and indent are raised to zero at least: -5 gives 0 and 12 gives 240. Leading has
        // its own limits below because it may be negative.
        auto twips = [](double px) { return std::max(0.0, std::min(px, 10000.0)) * 20; };
        if (align) p.align = *align;
        if (left) p.leftMargin = twips(*left);
        if (right) p.rightMargin = twips(*right);
        if (indent) p.indent = twips(*indent);
        if (leading) p.leading = std::max(-10000.0, std::min(*leading, 10000.0)) * 20;
    };
    return c;
}

// Applies a change to the characters [begin, end) (the CR between paragraphs counts as one
// character) and to the paragraphs they touch, splitting runs at the ends of the range.
void applyRange(std::vector<Paragraph>& paragraphs, size_t begin, size_t end, const FormatChange& change) {
    // Counts characters over the whole text, by the same rule as the length callers take from
    // plainText: the runs' characters plus one for each break.
    size_t at = 0;
    for (Paragraph& p : paragraphs) {
        size_t start = at;
        std::vector<TextRun> runs;
        for (TextRun& r : p.runs) {
            size_t rs = at, re = at + r.text.size();
            // Clamping to the run makes s and e equal when the two do not overlap: for a run at
            // [5, 8) and the range [1, 3) both are 5, and the run is moved over unchanged.
            size_t s = std::clamp(begin, rs, re), e = std::clamp(end, rs, re);
            at = re;
            if (s >= e) {
                runs.push_back(std::move(r));
                continue;
            }
            // Cuts the run into up to three pieces, leaving out empty ones. For "Hello" at 0 and
            // the range [1, 3) they are "H", "el" and "lo", and only "el" takes the change.
            if (s > rs) runs.push_back(TextRun{r.format, r.text.substr(0, s - rs)});
            TextRun middle{r.format, r.text.substr(s - rs, e - s)};
            change.chars(middle.format);
            runs.push_back(std::move(middle));
            if (e < re) runs.push_back(TextRun{r.format, r.text.substr(e - rs)});
        }
        p.runs = std::move(runs);
        // Here at is the position of the paragraph's break, and <= lets a range that starts on the
        // break touch this paragraph. With "ab" first, the break is at 2 and the next paragraph
        // starts at 3, so [2, 3) changes the first paragraph and not the second.
        if (begin <= at && end > start) change.paragraph(p.format);
        ++at;  // the paragraph break
    }
}

// The formats of the characters [begin, end): the first one's values, with the values
// that differ somewhere in the range marked.
bool rangeFormat(const std::vector<Paragraph>& paragraphs, size_t begin, size_t end, CharFormat& chars,
                 ParagraphFormat& para, std::vector<bool>& mixed) {
    // Stays false when the range covers no character. In that case chars and para are not written,
    // and the caller's starting values stand.
    bool any = false;
    size_t at = 0;
    mixed.assign(12, false);
    for (const Paragraph& p : paragraphs) {
        for (const TextRun& r : p.runs) {
            size_t rs = at, re = at + r.text.size();
            at = re;
            // Skips runs outside the range as well as empty ones, so an empty paragraph has no say
            // in which values count as mixed.
            if (std::max(begin, rs) >= std::min(end, re)) continue;
            const CharFormat& f = r.format;
            const ParagraphFormat& q = p.format;
            if (!any) {
                chars = f;
                para = q;
                any = true;
                continue;
            }
            // Twelve entries, to match the size given to mixed, in the order of the put calls in
            // makeTextFormat. Each is compared with the first run covered, and a mark once set
            // stays: a bold run followed by a plain one sets entry 3, and the script reads bold as
            // null.
            const bool differs[] = {f.face != chars.face,
                                    f.size != chars.size,
                                    !(f.color == chars.color),
                                    f.bold != chars.bold,
                                    f.italic != chars.italic,
                                    f.underline != chars.underline,
                                    f.kerning != chars.kerning,
                                    q.align != para.align,
                                    q.leftMargin != para.leftMargin,
                                    q.rightMargin != para.rightMargin,
                                    q.indent != para.indent,
                                    q.leading != para.leading};
            for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = mixed[i] || differs[i];
        }
        ++at;
    }
    return any;
}

// The [begin, end) a format method's index arguments name: none for the whole text, one
// for a single character.
void rangeArgs(Vm& vm, Args& a, size_t count, size_t length, size_t& begin, size_t& end) {
    begin = 0;
    end = length;
    // NaN, infinite and negative indexes become 0, and those past the end become the length, so a
    // range never reaches outside the text.
    auto index = [&](size_t i) {
        double d = vm.toNumber(a[i]);
        return d > 0 && std::isfinite(d) ? std::min<size_t>(static_cast<size_t>(d), length) : 0;
    };
    // With a length of 10, (3) gives [3, 4), (3, 7) gives [3, 7), and (7, 3) gives the empty [7,
    // 7). The count is passed apart from the arguments because setTextFormat has its format object
    // after the indexes.
    if (count >= 1 && !a[0].isUndefined()) {
        begin = index(0);
        end = std::min(begin + 1, length);
    }
    if (count >= 2 && !a[1].isUndefined()) end = std::max(begin, index(1));
}

Value textFormatCtor(Vm& vm, const Value& self, Args& a) {
    // Called without new, it returns undefined and sets nothing.
    if (!vm.constructing()) return Value();
    static const char* const kNames[] = {"font",   "size",  "color",      "bold",        "italic", "underline", "url",
                                         "target", "align", "leftMargin", "rightMargin", "indent", "leading"};
    // Arguments are matched to names by position, so the order of kNames is the order scripts pass
    // them in. The names in the second list take no argument and can only be set afterwards.
    for (size_t i = 0; i < std::size(kNames); ++i) vm.set(self, kNames[i], i < a.size() ? a[i] : Value::null());
    for (const char* name : {"blockIndent", "bullet", "tabStops", "kerning", "letterSpacing"})
        vm.set(self, name, Value::null());
    return self;
}

// getTextExtent(text[, width]): the size of the text in this format, in pixels, as a field
// in device fonts lays it out: in lines of that width (word wrapped) when one is given,
// else a line per paragraph; the field sizes add the 2-pixel gutter on each side.
Value textFormatGetTextExtent(Vm& vm, const Value& self, Args& a) {
    // Measures by laying out a temporary field that is not on any display list, so the result
    // follows the same layout code as real fields. Values the format does not set come from the
    // definition's defaults.
    if (!self.isObject() || a.empty()) return Value();
    EditTextDef def;
    def.format.face = "Times New Roman";  // what a field without a font shows
    FormatChange change = readTextFormat(vm, self);
    change.chars(def.format);
    change.paragraph(def.paragraph);
    const double width = a.size() > 1 ? vm.toNumber(a[1]) : NAN;
    // A width that is zero, negative or not a number counts as not given, and the text is not
    // wrapped.
    def.wordWrap = std::isfinite(width) && width > 0;
    def.multiline = true;
    if (def.wordWrap) def.bounds.xmax = static_cast<int32_t>(std::min(width, 100000.0) * 20);
    TextField field(def);
    field.setText(vm.toString(a[0]));
    const TextLayout& l = vm.stage().layoutText(field);
    Object* o = vm.newObject();
    const double w = l.textWidth / 20, h = l.textHeight / 20;
    vm.setOf(o, "width", Value::number(w));
    vm.setOf(o, "height", Value::number(h));
    vm.setOf(o, "ascent", Value::number(l.ascent / 20));
    vm.setOf(o, "descent", Value::number(l.descent / 20));
    // When wrapping, this is the width asked for: 100 gives an xmax of 2000 and is reported as
    // 100. Otherwise it is the text width plus the two gutters.
    vm.setOf(o, "textFieldWidth", Value::number(def.wordWrap ? def.bounds.xmax / 20.0 : w + 4));
    vm.setOf(o, "textFieldHeight", Value::number(h + 4));
    return Value::object(o);
}

// ---------------------------------------------------------------- TextField methods

Value tfGetTextFormat(Vm& vm, const Value& self, Args& a) {
    Placed p = placedOf(self);
    if (!p.field) return Value();
    // The length includes the paragraph breaks, so indexes agree with those in setTextFormat and
    // with the length property.
    size_t length = plainText(p.field->paragraphs()).size();
    size_t begin, end;
    rangeArgs(vm, a, a.size(), length, begin, end);
    // Starts from the field's default formats. They are what the script gets when the range holds
    // no characters, as in an empty field.
    CharFormat chars = p.field->def().format;
    ParagraphFormat para = p.field->def().paragraph;
    std::vector<bool> mixed;
    if (!rangeFormat(p.field->paragraphs(), begin, end, chars, para, mixed)) mixed.clear();
    return makeTextFormat(vm, chars, para, mixed);
}

Value tfGetNewTextFormat(Vm& vm, const Value& self, Args&) {
    Placed p = placedOf(self);
    if (!p.field) return Value();
    return makeTextFormat(vm, p.field->def().format, p.field->def().paragraph, {});
}

Value tfSetTextFormat(Vm& vm, const Value& self, Args& a) {
    Placed p = placedOf(self);
    // The format is the last argument, whatever the number of indexes before it; with a single
    // argument the whole text is changed.
    if (!p.field || a.empty() || !a.back().isObject()) return Value();
    FormatChange change = readTextFormat(vm, a.back());
    // The change is made on a copy, which then replaces the field's paragraphs as a whole.
    std::vector<Paragraph> paragraphs = p.field->paragraphs();
    size_t begin, end;
    rangeArgs(vm, a, a.size() - 1, plainText(paragraphs).size(), begin, end);
    applyRange(paragraphs, begin, end, change);
    p.field->setParagraphs(std::move(paragraphs));
    vm.stage().markChanged();
    return Value();
}

Value tfSetNewTextFormat(Vm& vm, const Value& self, Args& a) {
    Placed p = placedOf(self);
    if (!p.field || a.empty() || !a[0].isObject()) return Value();
    FormatChange change = readTextFormat(vm, a[0]);
    // Alters only the defaults in the field's definition. The paragraphs already there carry their
    // own formats and are not touched, so the stage is not marked as changed.
    EditTextDef& def = p.field->edit();
    change.chars(def.format);
    change.paragraph(def.paragraph);
    return Value();
}

Value tfRemoveTextField(Vm& vm, const Value& self, Args&) {
    Placed p = placedOf(self);
    // Only fields created by script can be removed; for the others the call does nothing.
    if (!p.field || !p.inst->scripted) return Value();
    for (auto it = p.parent->displayList.begin(); it != p.parent->displayList.end(); ++it) {
        // The entry is found by address, since p.inst points into this very list. Erasing it ends
        // the life of both p.inst and the iterator, which is why the loop must stop here; p.field
        // still holds the field itself.
        if (&it->second != p.inst) continue;
        p.parent->displayList.erase(it);
        ++p.parent->namesVersion;
        break;
    }
    vm.stage().markChanged();
    return Value();
}

Value tfGetDepth(Vm&, const Value& self, Args&) {
    Placed p = placedOf(self);
    if (!p.field) return Value();
    // Display list depths are the script's plus 16384, as mcCreateTextField stores them. A field
    // created at depth 5 is kept under 16389 and reported as 5.
    for (auto& [depth, inst] : p.parent->displayList)
        if (&inst == p.inst) return Value::number(depth - 16384);
    return Value();
}

Value tfConstructor(Vm&, const Value&, Args&) { return Value(); }

// ---------------------------------------------------------------- TextField properties

enum Prop {
    kText,
    kHtmlText,
    kHtml,
    kTextColor,
    kAutoSize,
    kWordWrap,
    kMultiline,
    kBorder,
    kBorderColor,
    kBackground,
    kBackgroundColor,
    kEmbedFonts,
    kLength,
    kVariable,
    kMaxChars,
    kPassword,
    kSelectable,
    kType,
    kWidth,
    kHeight,
    kTextWidth,
    kTextHeight,
    kScroll,
    kMaxScroll,
    kBottomScroll,
    kHScroll,
    kMaxHScroll,
    kPropCount
};

const char* const kPropNames[] = {
    "text",         "htmlText", "html",        "textColor",  "autoSize",        "wordWrap",
    "multiline",    "border",   "borderColor", "background", "backgroundColor", "embedFonts",
    "length",       "variable", "maxChars",    "password",   "selectable",      "type",
    "_width",       "_height",  "textWidth",   "textHeight", "scroll",          "maxscroll",
    "bottomScroll", "hscroll",  "maxhscroll"};

double rgbNumber(Rgba c) { return c.r << 16 | c.g << 8 | c.b; }

// Only the low 24 bits count, and alpha is always 255: 0xFF8000 gives 255, 128 and 0.
Rgba rgbOf(Vm& vm, const Value& v) {
    uint32_t rgb = toUint32(vm.toNumber(v));
    return Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

Value getProperty(Vm& vm, const Placed& p, int prop) {
    TextField& f = *p.field;
    const EditTextDef& d = f.def();
    switch (prop) {
    case kText:
        // Brings in the variable's current value first, so a script that has just assigned the
        // variable reads the new text without waiting for syncTextVariables. Objects may be
        // converted because a script is already running here.
        syncField(vm, p.parent, f, true);
        return Value::string(f.text());
    case kHtmlText:
        syncField(vm, p.parent, f, true);
        return Value::string(fieldValue(f));
    case kHtml:
        return Value::boolean(d.html);
    case kTextColor:
        return Value::number(rgbNumber(d.format.color));
    case kAutoSize: {
        // Indexed by AutoSize, whose order differs from that of kAlignNames, so the two tables
        // cannot be shared.
        static const char* const names[] = {"none", "left", "center", "right"};
        return Value::string(names[static_cast<int>(d.autoSize)]);
    }
    case kWordWrap:
        return Value::boolean(d.wordWrap);
    case kMultiline:
        return Value::boolean(d.multiline);
    case kBorder:
        return Value::boolean(d.border);
    case kBorderColor:
        return Value::number(rgbNumber(d.borderColor));
    case kBackground:
        return Value::boolean(d.background);
    case kBackgroundColor:
        return Value::number(rgbNumber(d.backgroundColor));
    case kEmbedFonts:
        return Value::boolean(d.useOutlines);
    case kLength:
        return Value::number(static_cast<double>(plainText(f.paragraphs()).size()));
    case kVariable:
        return d.variable.empty() ? Value::null() : Value::string(d.variable);
    case kMaxChars:
        // An absent limit reads as null, which is distinct from a limit of 0.
        return d.maxLength ? Value::number(*d.maxLength) : Value::null();
    case kPassword:
        return Value::boolean(d.password);
    case kSelectable:
        return Value::boolean(!d.noSelect);
    case kType:
        return Value::string(d.readOnly ? "dynamic" : "input");
    case kWidth:
    case kHeight: {
        // Gives the box around the field after its matrix. For 2000 by 400 twips turned a quarter
        // (a and d 0, b 1, c -1) ax is 400 and ay 2000, so _width reads 20 and _height 100.
        const Matrix& m = p.inst->matrix;
        double w = d.bounds.xmax - d.bounds.xmin, h = d.bounds.ymax - d.bounds.ymin;
        double ax = std::abs(m.a) * w + std::abs(m.c) * h, ay = std::abs(m.b) * w + std::abs(m.d) * h;
        return Value::number((prop == kWidth ? ax : ay) / 20);
    }
    case kTextWidth:
    case kTextHeight: {
        const TextLayout& l = vm.stage().layoutText(f);
        return Value::number((prop == kTextWidth ? l.textWidth : l.textHeight) / 20);
    }
    case kScroll:
        syncField(vm, p.parent, f, true);
        // The scroll values come from a layout made after the sync, since new text can change the
        // number of lines.
        return Value::number(vm.stage().layoutText(f).scroll);
    case kMaxScroll:
        syncField(vm, p.parent, f, true);
        return Value::number(vm.stage().layoutText(f).maxScroll);
    case kBottomScroll:
        syncField(vm, p.parent, f, true);
        return Value::number(vm.stage().layoutText(f).bottomScroll);
    case kHScroll:
        vm.stage().layoutText(f);  // keeps it within maxhscroll
        return Value::number(f.hscroll());
    case kMaxHScroll:
        syncField(vm, p.parent, f, true);
        return Value::number(vm.stage().layoutText(f).maxHScroll);
    default:
        return Value();
    }
}

void setProperty(Vm& vm, const Placed& p, int prop, const Value& v) {
    // A case that ends in break goes on to the variable update and markChanged below; one that
    // returns has changed nothing and skips both.
    TextField& f = *p.field;
    switch (prop) {
    case kText:
        f.setText(vm.toString(v));
        break;
    case kHtmlText:
        f.setHtmlText(vm.toString(v));
        break;
    case kHtml: {
        bool html = vm.toBoolean(v);
        // The plain text is taken before the flag changes and set again afterwards, so the content
        // is rebuilt under the new mode.
        std::string text = f.text();
        f.edit().html = html;
        f.setText(text);
        break;
    }
    case kTextColor: {
        Rgba c = rgbOf(vm, v);
        // Text set later takes its colour from the definition, while the text already there has a
        // colour in every run, so both have to be changed.
        f.edit().format.color = c;
        std::vector<Paragraph> paragraphs = f.paragraphs();
        for (Paragraph& q : paragraphs)
            for (TextRun& r : q.runs) r.format.color = c;
        f.setParagraphs(std::move(paragraphs));
        break;
    }
    case kAutoSize: {
        AutoSize a = AutoSize::kNone;
        // A boolean is tested before the names: true means "left" and false "none". A string that
        // is not one of the names also gives "none".
        if (v.type() == Type::kBool) {
            a = v.asBool() ? AutoSize::kLeft : AutoSize::kNone;
        } else {
            std::string s = foldCase(vm.toString(v));
            a = s == "left"     ? AutoSize::kLeft
                : s == "center" ? AutoSize::kCenter
                : s == "right"  ? AutoSize::kRight
                                : AutoSize::kNone;
        }
        f.edit().autoSize = a;
        break;
    }
    case kWordWrap:
        f.edit().wordWrap = vm.toBoolean(v);
        break;
    case kMultiline:
        f.edit().multiline = vm.toBoolean(v);
        break;
    case kBorder:
        f.edit().border = vm.toBoolean(v);
        break;
    case kBorderColor:
        f.edit().borderColor = rgbOf(vm, v);
        break;
    case kBackground:
        f.edit().background = vm.toBoolean(v);
        break;
    case kBackgroundColor:
        f.edit().backgroundColor = rgbOf(vm, v);
        break;
    case kEmbedFonts:
        f.edit().useOutlines = vm.toBoolean(v);
        break;
    case kVariable: {
        f.edit().variable = v.isNullish() ? std::string() : vm.toString(v);
        // What was shown for the old variable must not count for the new one. If both held "5",
        // syncField would otherwise take the new value as shown already and leave text set in
        // between in place.
        f.shownVariable.clear();
        f.shownObject = nullptr;
        // Bound to a variable that does not exist, the field starts again from the text of
        // its definition, which the variable then takes.
        Value owner;
        std::string member;
        // Has to come before syncField, which creates the missing variable from whatever the field
        // shows at that moment.
        if (f.source() && variableSlot(vm, p.parent, f.def().variable, owner, member) &&
            !vm.hasProperty(owner.asObject(), member))
            showText(f, f.source()->initialText);
        syncField(vm, p.parent, f, true);
        break;
    }
    case kMaxChars: {
        double n = vm.toNumber(v);
        // NaN fails both comparisons, so it removes the limit just as negative and too large
        // numbers do. A fraction is cut off: 12.7 gives 12.
        if (n >= 0 && n <= 65535) f.edit().maxLength = static_cast<uint16_t>(n);
        else f.edit().maxLength.reset();
        break;
    }
    case kPassword:
        f.edit().password = vm.toBoolean(v);
        break;
    case kSelectable:
        f.edit().noSelect = !vm.toBoolean(v);
        break;
    case kType:
        // Every value other than "input", in any case, makes the field read-only.
        f.edit().readOnly = foldCase(vm.toString(v)) != "input";
        break;
    case kWidth:
    case kHeight: {
        double px = vm.toNumber(v);
        if (!std::isfinite(px) || px < 0) return;
        // Moves the right or bottom edge and keeps the other one: with xmin at -40, a width of 100
        // gives xmax 1960. The cap of 100000 pixels is 2000000 twips, well within int32_t.
        int32_t twips = static_cast<int32_t>(std::min(px, 100000.0) * 20);
        TwipRect& b = f.edit().bounds;
        (prop == kWidth ? b.xmax : b.ymax) = (prop == kWidth ? b.xmin : b.ymin) + twips;
        break;
    }
    case kScroll:
    case kHScroll: {
        // Whole lines or pixels; a value that is not a number changes nothing.
        double d = vm.toNumber(v);
        if (!std::isfinite(d)) return;
        // Negative positions become 0 and fractions are dropped. No upper limit from the text is
        // applied here, as that depends on the layout.
        int n = static_cast<int>(clampToInt(d, 0, INT32_MAX));
        if (prop == kScroll) f.setScroll(n);
        else f.setHScroll(n);
        break;
    }
    default:
        return;
    }
    // A script that sets the text of a bound field sets its variable as well.
    if ((prop == kText || prop == kHtmlText) && !f.def().variable.empty()) {
        Value owner;
        std::string member;
        if (variableSlot(vm, p.parent, f.def().variable, owner, member)) {
            // Recorded before the variable is set, so the next sync sees equal texts. Otherwise it
            // would show the same text again and lose formats applied since.
            f.shownVariable = fieldValue(f);
            vm.set(owner, member, Value::string(f.shownVariable));
        }
    }
    vm.stage().markChanged();
}

// P is a template argument because a native function receives only the object and its arguments,
// so each property needs a function of its own. The field is looked up on every call, and once it
// is off the stage the property reads as undefined.
template <int P>
Value getter(Vm& vm, const Value& self, Args&) {
    Placed p = placedOf(self);
    if (!p.field) return Value();
    return getProperty(vm, p, P);
}

// Setting a property of a field that is off the stage has no effect, and a missing value counts as
// undefined.
template <int P>
Value setter(Vm& vm, const Value& self, Args& a) {
    Placed p = placedOf(self);
    if (p.field) setProperty(vm, p, P, arg(a, 0));
    return Value();
}

template <int P>
void defineProperty(Vm& vm, Object* proto) {
    // The names left out below get no setter because they are worked out from the text and its
    // layout. Their list has to agree with the cases absent from setProperty.
    Property& prop = proto->add(vm.key(kPropNames[P]), kPropNames[P], Value(), kDontEnum);
    prop.getter = vm.newFunction(getter<P>);
    if (P != kLength && P != kTextWidth && P != kTextHeight && P != kMaxScroll && P != kBottomScroll &&
        P != kMaxHScroll)
        prop.setter = vm.newFunction(setter<P>);
}

template <int... P>
void defineProperties(Vm& vm, Object* proto, std::integer_sequence<int, P...>) {
    (defineProperty<P>(vm, proto), ...);
}

// Placement properties (_x, _y, _alpha, _rotation, ...) as on clips.
const char* const kPlacedNames[] = {"_x", "_y", "_xscale", "_yscale", "_rotation", "_alpha", "_visible", "_name"};

// Works like getter, but with the index of a name in kPlacedNames; the value itself comes from
// placedGet, which acts on the display list entry rather than the field.
template <int N>
Value placedGetter(Vm& vm, const Value& self, Args&) {
    Placed p = placedOf(self);
    Value out;
    if (p.field) placedGet(vm, *p.inst, kPlacedNames[N], out);
    return out;
}

template <int N>
Value placedSetter(Vm& vm, const Value& self, Args& a) {
    Placed p = placedOf(self);
    if (p.field) placedSet(vm, *p.inst, kPlacedNames[N], arg(a, 0));
    return Value();
}

// For each name the property is added with its getter first, and only then found again to receive
// its setter. The comma operator guarantees that order, and find relies on it.
template <int... N>
void definePlaced(Vm& vm, Object* proto, std::integer_sequence<int, N...>) {
    ((proto->add(vm.key(kPlacedNames[N]), kPlacedNames[N], Value(), kDontEnum).getter = vm.newFunction(placedGetter<N>),
      proto->find(vm.key(kPlacedNames[N]))->setter = vm.newFunction(placedSetter<N>)),
     ...);
}

// ---------------------------------------------------------------- createTextField

Value mcCreateTextField(Vm& vm, const Value& self, Args& a) {
    // The arguments are name, depth, x, y, width and height, and all six are required. The five
    // numbers land in n, so n[0] is the depth and n[3] the width; a single one that is not finite
    // cancels the call.
    auto t = vm.clipOf(self);
    if (!t || a.size() < 6) return Value();
    double n[5];
    for (int i = 0; i < 5; ++i) {
        n[i] = vm.toNumber(a[i + 1]);
        if (!std::isfinite(n[i])) return Value();
    }
    // The limits keep the stored depth, 16384 higher, between 0 and 2130706429, which fits
    // int32_t.
    if (n[0] < -16384 || n[0] > 2130690045) return Value();
    auto twips = [](double px) { return static_cast<int32_t>(std::max(-1e6, std::min(px, 1e6)) * 20); };
    // The order is left, right, top, bottom. With x 10 and width 100 the sides are at 200 and 2200
    // twips; a negative width or height counts as 0.
    TwipRect box{twips(n[1]), twips(n[1] + std::max(0.0, n[3])), twips(n[2]), twips(n[2] + std::max(0.0, n[4]))};
    Instance* inst = vm.stage().createTextField(t, static_cast<int32_t>(n[0] + 16384), vm.toString(a[0]), box);
    // The field is created in every version, but its object is returned only from version 8 on.
    if (!inst || vm.version() < 8) return Value();
    return Value::object(textFieldObject(vm, t, *inst));
}

}  // namespace

Object* textFieldObject(Vm& vm, const std::shared_ptr<Timeline>& parent, Instance& inst) {
    TextField& field = *inst.textField;
    // A field has one script object, made when first asked for and kept here, so repeated
    // references compare equal and keep the members a script added.
    if (field.script) return field.script;
    Value ctor = vm.get(Value::object(vm.global), "TextField");
    // The prototype is read when the object is made, so a script's changes to TextField.prototype
    // apply. If the script has replaced TextField with something unusable, the plain object
    // prototype serves instead.
    Value proto = ctor.isObject() ? vm.get(ctor, "prototype") : Value();
    Object* o = vm.newObject(proto.isObject() ? proto.asObject() : vm.objectProto);
    o->kind = Kind::kTextField;
    // These links are weak, as placedOf has to lock them: the object keeps neither clip nor field
    // alive. Together with kind they are what placedOf needs, so all must be set before the object
    // reaches a script.
    o->clip = parent;
    o->field = inst.textField;
    field.script = o;
    return o;
}

void bindTextVariable(Vm& vm, const std::shared_ptr<Timeline>& parent, TextField& field) {
    // Objects are left unconverted here, so an object held by the variable is shown only once a
    // script reads the field.
    syncField(vm, parent, field, false);
}

void syncTextVariables(Vm& vm) {
    auto root = vm.stage().rootTimeline();
    vm.stage().forEachClip([&](Timeline& t) {
        if (t.removed) return;
        // syncField needs a shared pointer to the timeline, and the walk gives only a reference.
        // It is taken from the sprite the clip was placed as, and a timeline without one is
        // treated as the root.
        std::shared_ptr<Timeline> self = t.placed && t.placed->sprite ? t.placed->sprite : root;
        for (auto& [depth, inst] : t.displayList)
            if (inst.textField && !inst.textField->def().variable.empty()) syncField(vm, self, *inst.textField, false);
    });
}

void installTextField(Vm& vm) {
    // Must run before installStyleSheet, which looks for the TextField defined here and does
    // nothing without it.
    Object* proto = vm.newObject();
    Object* ctor = vm.newFunction(tfConstructor, proto);
    vm.define(vm.global, "TextField", Value::object(ctor));
    // The sequence runs over every Prop value, so a property added to the enum before kPropCount
    // is defined without a change here.
    defineProperties(vm, proto, std::make_integer_sequence<int, kPropCount>());
    definePlaced(vm, proto, std::make_integer_sequence<int, std::size(kPlacedNames)>());
    vm.defineFn(proto, "getTextFormat", tfGetTextFormat);
    vm.defineFn(proto, "setTextFormat", tfSetTextFormat);
    vm.defineFn(proto, "getNewTextFormat", tfGetNewTextFormat);
    vm.defineFn(proto, "setNewTextFormat", tfSetNewTextFormat);
    vm.defineFn(proto, "removeTextField", tfRemoveTextField);
    vm.defineFn(proto, "getDepth", tfGetDepth);

    Object* formatProto = vm.newObject();
    vm.define(vm.global, "TextFormat", Value::object(vm.newFunction(textFormatCtor, formatProto)));
    vm.defineFn(formatProto, "getTextExtent", textFormatGetTextExtent);

    // Goes on the prototype shared by clips, so the VM must have set up clipProto by this time.
    vm.defineFn(vm.clipProto, "createTextField", mcCreateTextField);
}

}  // namespace swf::avm1
