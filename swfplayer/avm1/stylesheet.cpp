// TextField.StyleSheet: CSS rules by selector, read from CSS text (parseCSS) or set one by
// one, and turned into TextFormat objects (transform). Style objects hold the CSS properties
// by their script names (font-family is fontFamily), values as written. Loading a style
// sheet from a file fails as every outside load does.
#include "swfplayer/avm1/library.h"
#include "swfplayer/avm1/loaders.h"

#include "swfplayer/stage/stage.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace swf::avm1 {

namespace {

// Member of a StyleSheet object that holds its rules: an object from selector, in folded case, to
// a style object. parseCss, setStyle and clear write to it, and setFieldStyleSheet reads it when
// the sheet is put on a field.
constexpr const char* kRules = "$rules";

// Makes and stores an empty rules object on first use, so the constructor has nothing to set up.
// The result is null only when self is not an object, which callers have to check.
Object* rulesOf(Vm& vm, const Value& self) {
    if (!self.isObject()) return nullptr;
    Value r = vm.get(self, kRules);
    if (r.isObject()) return r.asObject();
    Object* o = vm.newObject();
    vm.define(self.asObject(), kRules, Value::object(o), kDontEnum);
    return o;
}

// The casts matter because std::isspace is undefined for negative char values. A string of blanks
// ends with b equal to e and gives an empty string.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// font-family -> fontFamily.
std::string scriptName(const std::string& css) {
    // A hyphen is dropped and raises the character after it. Other letters keep their case, so
    // parseCss folds the name first: Font-Family would otherwise become FontFamily, which
    // transform does not look up.
    std::string out;
    bool upper = false;
    for (char c : css) {
        if (c == '-') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

// Copies the enumerable properties into a fresh object; anything that is not an object gives an
// empty style. Rules are copied on the way in and on the way out, so a script that later changes
// its own style object does not change the stored rule.
Value copyOf(Vm& vm, const Value& style) {
    Object* o = vm.newObject();
    if (style.isObject())
        for (const std::string& n : vm.enumerate(style.asObject())) vm.setOf(o, n, vm.get(style, n));
    return Value::object(o);
}

Value ctor(Vm&, const Value&, Args&) { return Value(); }

// parseCSS(text): the rules it holds are added; false (and nothing added) when it does not
// parse.
Value parseCss(Vm& vm, const Value& self, Args& a) {
    Object* rules = rulesOf(vm, self);
    if (!rules || a.empty()) return Value::boolean(false);
    std::string css = vm.toString(a[0]);
    // Comments go first.
    for (size_t at; (at = css.find("/*")) != std::string::npos;) {
        size_t end = css.find("*/", at + 2);
        if (end == std::string::npos) return Value::boolean(false);
        css.erase(at, end + 2 - at);
    }
    // Rules are collected here and reach the sheet only after the last one has parsed. Each early
    // return below therefore leaves the sheet's rules as they were.
    std::vector<std::pair<std::vector<std::string>, Object*>> parsed;
    size_t at = 0;
    while (true) {
        size_t open = css.find('{', at);
        // With no further brace, only blanks may remain: "a{} " parses, while "a{} b" is refused.
        if (open == std::string::npos) {
            if (!trim(css.substr(at)).empty()) return Value::boolean(false);
            break;
        }
        size_t close = css.find('}', open);
        if (close == std::string::npos) return Value::boolean(false);
        std::vector<std::string> selectors;
        std::string list = css.substr(at, open - at);
        // The bound is <= so that an empty name after a last comma is seen. For the list "a," the
        // second pass starts at 2, the size, finds an empty name and fails the parse; for "a" the
        // first pass leaves s at 2, past the size of 1, and the loop ends.
        for (size_t s = 0; s <= list.size();) {
            size_t comma = list.find(',', s);
            if (comma == std::string::npos) comma = list.size();
            std::string name = foldCase(trim(list.substr(s, comma - s)));
            if (name.empty()) return Value::boolean(false);
            selectors.push_back(name);
            s = comma + 1;
        }
        Object* style = vm.newObject();
        std::string body = css.substr(open + 1, close - open - 1);
        // Here the bound is <, so a closing semicolon is optional and an empty body gives a style
        // without properties. Blank pieces between semicolons are skipped, but text without a
        // colon fails the parse.
        for (size_t d = 0; d < body.size();) {
            size_t semi = body.find(';', d);
            if (semi == std::string::npos) semi = body.size();
            std::string decl = body.substr(d, semi - d);
            // Only the first colon splits the declaration, so a value may contain more of them.
            // The name is folded and converted, while the value keeps its case and loses only the
            // blanks around it.
            size_t colon = decl.find(':');
            if (colon != std::string::npos) {
                std::string name = trim(decl.substr(0, colon)), value = trim(decl.substr(colon + 1));
                if (!name.empty()) vm.setOf(style, scriptName(foldCase(name)), Value::string(value));
            } else if (!trim(decl).empty()) {
                return Value::boolean(false);
            }
            d = semi + 1;
        }
        parsed.emplace_back(std::move(selectors), style);
        at = close + 1;
    }
    // Every selector gets its own copy: after "p, h1 {color:#ff0000}" the rules p and h1 are
    // separate objects. A selector that already has a rule gets the new style in its place; the
    // properties of the two are not merged.
    for (const auto& [selectors, style] : parsed)
        for (const std::string& name : selectors) vm.setOf(rules, name, copyOf(vm, Value::object(style)));
    return Value::boolean(true);
}

// setStyle(name, style): a copy of the style; null removes the rule.
Value setStyle(Vm& vm, const Value& self, Args& a) {
    Object* rules = rulesOf(vm, self);
    if (!rules || a.empty()) return Value();
    std::string name = foldCase(vm.toString(a[0]));
    // A missing or undefined style removes the rule just as null does. Other values that are not
    // objects go through copyOf and store a rule without properties.
    if (a.size() < 2 || a[1].isNullish()) vm.deleteProperty(rules, name);
    else vm.setOf(rules, name, copyOf(vm, a[1]));
    return Value();
}

// Returns a copy, or null for an unknown selector. To change a rule, a script has to pass the
// edited copy back to setStyle.
Value getStyle(Vm& vm, const Value& self, Args& a) {
    Object* rules = rulesOf(vm, self);
    if (!rules || a.empty()) return Value::null();
    Value style = vm.get(Value::object(rules), foldCase(vm.toString(a[0])));
    return style.isObject() ? copyOf(vm, style) : Value::null();
}

// The names come back in folded case, as parseCss and setStyle stored them, and the array is empty
// when there are no rules.
Value getStyleNames(Vm& vm, const Value& self, Args&) {
    Object* rules = rulesOf(vm, self);
    Args names;
    if (rules)
        for (const std::string& n : vm.enumerate(rules)) names.push_back(Value::string(n));
    return Value::object(vm.newArray(std::move(names)));
}

// Puts a new, empty rules object in place of the old one. A field that already uses the sheet
// keeps its look, since setFieldStyleSheet built it a separate set of styles.
Value clear(Vm& vm, const Value& self, Args&) {
    if (self.isObject()) vm.define(self.asObject(), kRules, Value::object(vm.newObject()), kDontEnum);
    return Value();
}

// A CSS property of a style as written, in lower case; empty when it is not there.
std::string cssText(Vm& vm, const Value& style, const char* name) {
    // Folding lets keyword tests such as s == "bold" accept "Bold" too. Font names are read
    // without this helper because their case has to be kept.
    Value v = vm.get(style, name);
    return v.isUndefined() ? std::string() : foldCase(vm.toString(v));
}

// "#RRGGBB" as a number; false for any other form.
bool cssColor(const std::string& c, double& rgb) {
    if (c.size() != 7 || c[0] != '#') return false;
    rgb = parseIntPrefix(c.substr(1), 16);
    return std::isfinite(rgb);
}

// A length in pixels ("12px", "12"): its whole number.
double cssPixels(const std::string& s) { return parseIntPrefix(s, 10); }

// transform(style): the TextFormat the style stands for.
Value transform(Vm& vm, const Value&, Args& a) {
    // Each property is set only when the style has it. The others keep the null that the
    // TextFormat constructor gives them, which readTextFormat takes as no change.
    Value style = arg(a, 0);
    if (!style.isObject()) return Value::null();
    Args none;
    Value format = vm.construct(vm.get(Value::object(vm.global), "TextFormat"), none);
    auto text = [&](const char* n) { return cssText(vm, style, n); };
    auto pixels = [&](const std::string& s) { return Value::number(cssPixels(s)); };
    if (double rgb; cssColor(text("color"), rgb)) vm.set(format, "color", Value::number(rgb));
    if (Value f = vm.get(style, "fontFamily"); !f.isUndefined()) vm.set(format, "font", Value::string(vm.toString(f)));
    if (std::string s = text("fontSize"); !s.empty()) vm.set(format, "size", pixels(s));
    if (std::string s = text("fontWeight"); !s.empty()) vm.set(format, "bold", Value::boolean(s == "bold"));
    if (std::string s = text("fontStyle"); !s.empty()) vm.set(format, "italic", Value::boolean(s == "italic"));
    if (std::string s = text("textDecoration"); !s.empty())
        vm.set(format, "underline", Value::boolean(s == "underline"));
    if (std::string s = text("textAlign"); !s.empty()) vm.set(format, "align", Value::string(s));
    if (std::string s = text("marginLeft"); !s.empty()) vm.set(format, "leftMargin", pixels(s));
    if (std::string s = text("marginRight"); !s.empty()) vm.set(format, "rightMargin", pixels(s));
    if (std::string s = text("textIndent"); !s.empty()) vm.set(format, "indent", pixels(s));
    if (std::string s = text("leading"); !s.empty()) vm.set(format, "leading", pixels(s));
    if (std::string s = text("letterSpacing"); !s.empty()) vm.set(format, "letterSpacing", pixels(s));
    return format;
}

// The rule a style object stands for in a field's HTML: the properties transform() reads,
// where they hold a value the field can show, and display.
HtmlStyle htmlStyle(Vm& vm, const Value& style) {
    HtmlStyle h;
    auto text = [&](const char* n) { return cssText(vm, style, n); };
    // Converts pixels to twips, 20 to the pixel: "12px" gives 12 and then 240. The limit of 10000
    // pixels keeps results within 200000 twips either way, and text without a number gives no
    // value.
    auto twips = [&](const char* n) -> std::optional<double> {
        std::string s = text(n);
        double px = s.empty() ? NAN : cssPixels(s);
        if (!std::isfinite(px)) return std::nullopt;
        return std::clamp(px, -10000.0, 10000.0) * 20;
    };
    if (double rgb; cssColor(text("color"), rgb)) {
        uint32_t c = toUint32(rgb);
        h.color = Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
    }
    if (Value f = vm.get(style, "fontFamily"); !f.isUndefined()) h.face = vm.toString(f);
    // A size of zero or less is ignored, and the largest is 20000 twips, or 1000 pixels, the same
    // cap that readTextFormat applies.
    if (auto size = twips("fontSize"); size && *size > 0) h.size = std::min(*size, 20000.0);
    if (std::string s = text("fontWeight"); !s.empty()) h.bold = s == "bold";
    if (std::string s = text("fontStyle"); !s.empty()) h.italic = s == "italic";
    if (std::string s = text("textDecoration"); !s.empty()) h.underline = s == "underline";
    if (std::string s = text("kerning"); !s.empty()) h.kerning = s == "true";
    const std::string align = text("textAlign");
    if (align == "left") h.align = Align::kLeft;
    if (align == "right") h.align = Align::kRight;
    if (align == "center") h.align = Align::kCenter;
    if (align == "justify") h.align = Align::kJustify;
    // A negative margin or indent is left unset rather than raised to zero. Only leading may be
    // negative, which draws lines closer together.
    for (auto [name, field] : {std::pair{"marginLeft", &HtmlStyle::leftMargin},
                               {"marginRight", &HtmlStyle::rightMargin},
                               {"textIndent", &HtmlStyle::indent},
                               {"leading", &HtmlStyle::leading}})
        if (auto v = twips(name); v && (*v >= 0 || field == &HtmlStyle::leading)) h.*field = *v;
    const std::string display = text("display");
    if (display == "inline") h.display = HtmlStyle::Display::kInline;
    if (display == "block") h.display = HtmlStyle::Display::kBlock;
    if (display == "none") h.display = HtmlStyle::Display::kNone;
    return h;
}

// Keeps the sheet object itself on the field's script object, so that the getter hands back the
// same object the script set.
constexpr const char* kSheet = "$styleSheet";

// TextField.styleSheet: the StyleSheet object set, whose rules as they are then format the
// field's HTML (set it again after changing them); anything that is not an object removes it.
Value fieldStyleSheet(Vm& vm, const Value& self, Args&) {
    if (!self.isObject() || self.asObject()->kind != Kind::kTextField) return Value();
    Value sheet = vm.get(self, kSheet);
    return sheet.isObject() ? sheet : Value();
}

Value setFieldStyleSheet(Vm& vm, const Value& self, Args& a) {
    if (!self.isObject() || self.asObject()->kind != Kind::kTextField) return Value();
    auto field = self.asObject()->field.lock();
    if (!field) return Value();
    Value sheet = arg(a, 0);
    if (!sheet.isObject()) {
        vm.deleteProperty(self.asObject(), kSheet);
        field->setStyles(nullptr);
    } else {
        vm.define(self.asObject(), kSheet, sheet, kDontEnum);
        // Builds a snapshot: every rule is turned into an HtmlStyle now, and later parseCSS or
        // setStyle calls do not reach it. Entries that are not objects are passed over, and a
        // sheet without rules still gives the field an empty set, which differs from the null that
        // removes styling.
        auto styles = std::make_shared<HtmlStyles>();
        Value rules = vm.get(sheet, kRules);
        if (rules.isObject())
            for (const std::string& name : vm.enumerate(rules.asObject())) {
                Value style = vm.get(rules, name);
                if (style.isObject()) (*styles)[foldCase(name)] = htmlStyle(vm, style);
            }
        field->setStyles(std::move(styles));
    }
    vm.stage().markChanged();
    return Value();
}

// The result tells only that there was an object to report to and an argument. The failure itself
// is reported through onLoad with false, and the argument's value is not looked at.
Value load(Vm& vm, const Value& self, Args& a) {
    if (!self.isObject() || a.empty()) return Value::boolean(false);
    reportLoadFailure(vm, self, "onLoad", {Value::boolean(false)});
    return Value::boolean(true);
}

struct Method {
    const char* name;
    Native fn;
};

}  // namespace

void installStyleSheet(Vm& vm) {
    // TextField has to be installed before this runs; without it nothing is defined here. The
    // class hangs on the TextField constructor, and the styleSheet accessor goes on its prototype,
    // next to the other field properties.
    Value textField = vm.get(Value::object(vm.global), "TextField");
    if (!textField.isObject()) return;
    Object* proto = vm.newObject();
    vm.define(textField.asObject(), "StyleSheet", Value::object(vm.newFunction(ctor, proto)), kDontEnum | kOnlySwf7);
    for (const Method& m : {Method{"parseCSS", parseCss},
                            {"setStyle", setStyle},
                            {"getStyle", getStyle},
                            {"getStyleNames", getStyleNames},
                            {"clear", clear},
                            {"transform", transform},
                            {"load", load}})
        vm.defineFn(proto, m.name, m.fn);
    Value fieldProto = vm.get(textField, "prototype");
    if (fieldProto.isObject())
        defineAccessor(vm, fieldProto.asObject(), "styleSheet", fieldStyleSheet, setFieldStyleSheet,
                       kDontEnum | kOnlySwf7);
}

}  // namespace swf::avm1
