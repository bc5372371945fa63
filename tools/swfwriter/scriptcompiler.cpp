/*
 * Translates script source into a flat list of stack-machine actions in one pass, with no syntax
 * tree. Lexer first cuts the whole text into tokens; Compiler then walks them by recursive descent
 * through one shared cursor, pos_, so its methods must be called in the order of the source. Each
 * parsing method consumes its tokens and returns an Actions list, which the caller may splice in a
 * different place from where it was parsed. An expression's list leaves one value on the stack and
 * a statement's leaves none, which is why expression statements end in a pop. A syntax error
 * throws and abandons the result.
 */
#include "swfwriter/scriptcompiler.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace swfwriter {

namespace {

// Each code is below 0x80, so it is a whole action with no operand bytes and takes its operands
// from the stack. Actions that carry data (pushes, jumps, function bodies) go through other
// methods of Actions, not record().
enum Op : uint8_t {
    kSubtract = 0x0B,
    kMultiply = 0x0C,
    kDivide = 0x0D,
    kNot = 0x12,
    kPop = 0x17,
    kGetVariable = 0x1C,
    kSetVariable = 0x1D,
    kTrace = 0x26,
    kDelete = 0x3A,
    kDefineLocal = 0x3C,
    kCallFunction = 0x3D,
    kReturn = 0x3E,
    kModulo = 0x3F,
    kNewObject = 0x40,
    kDefineLocal2 = 0x41,
    kInitArray = 0x42,
    kInitObject = 0x43,
    kTypeOf = 0x44,
    kAdd2 = 0x47,
    kLess2 = 0x48,
    kEquals2 = 0x49,
    kPushDuplicate = 0x4C,
    kGetMember = 0x4E,
    kSetMember = 0x4F,
    kCallMethod = 0x52,
    kNewMethod = 0x53,
    kInstanceOf = 0x54,
    kBitAnd = 0x60,
    kBitOr = 0x61,
    kBitXor = 0x62,
    kBitLShift = 0x63,
    kBitRShift = 0x64,
    kStrictEquals = 0x66,
    kGreater = 0x67,
};

// text holds a name, an operator or a string's unescaped contents; it stays empty for a number. at
// is the byte offset of the first character, for error messages.
struct Token {
    enum Kind { kEnd, kNumber, kString, kName, kPunct } kind = kEnd;
    std::string text;
    double number = 0;
    size_t at = 0;
};

class Lexer {
public:
    explicit Lexer(const std::string& s) : s_(s) {}

    // The list is never empty: it ends with one kEnd token, whose offset is the length of the
    // source. peek() relies on that.
    std::vector<Token> tokens() {
        std::vector<Token> out;
        for (;;) {
            skipSpace();
            Token t;
            t.at = i_;
            if (i_ >= s_.size()) {
                out.push_back(t);
                return out;
            }
            char c = s_[i_];
            // A dot starts a number only when a digit follows, so .5 is a number while the dot in
            // a.b is punctuation.
            if (std::isdigit(static_cast<unsigned char>(c)) ||
                (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
                t.kind = Token::kNumber;
                char* end = nullptr;
                const char* begin = s_.c_str() + i_;
                // Only a 0x prefix selects base 16, so 010 is ten. Both functions stop at the
                // first character they cannot use, and end tells how far to move: 1.5e3+x gives
                // 1500 and advances i_ by 5.
                t.number = (c == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X'))
                               ? static_cast<double>(std::strtoull(begin, &end, 16))
                               : std::strtod(begin, &end);
                i_ += static_cast<size_t>(end - begin);
            } else if (c == '"' || c == '\'') {
                t.kind = Token::kString;
                t.text = quoted(c);
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
                t.kind = Token::kName;
                while (i_ < s_.size() &&
                       (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' || s_[i_] == '$'))
                    t.text += s_[i_++];
            } else {
                t.kind = Token::kPunct;
                // The first match wins, so longer operators must come before their own prefixes.
                // With == ahead of ===, a===b would be split into == and =.
                static const char* const kLong[] = {"===", "!==", "==", "!=", "<=", ">=", "&&",
                                                    "||",  "++",  "--", "+=", "-=", "<<", ">>"};
                for (const char* p : kLong) {
                    if (s_.compare(i_, std::char_traits<char>::length(p), p) == 0) {
                        t.text = p;
                        break;
                    }
                }
                if (t.text.empty()) t.text = std::string(1, c);
                i_ += t.text.size();
            }
            out.push_back(t);
        }
    }

private:
    // Loops because a line comment can be followed by more space or another comment. compare()
    // accepts a position equal to the length, so the test also works at the end of the text.
    void skipSpace() {
        for (;;) {
            while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
            if (s_.compare(i_, 2, "//") != 0) return;
            while (i_ < s_.size() && s_[i_] != '\n') ++i_;
        }
    }

    // Expects i_ on the opening quote and leaves it just after the closing one. A backslash takes
    // the next character with it, so an escaped quote does not end the string; characters other
    // than n, t and r stand for themselves.
    std::string quoted(char quote) {
        std::string out;
        for (++i_; i_ < s_.size() && s_[i_] != quote; ++i_) {
            char c = s_[i_];
            if (c == '\\' && i_ + 1 < s_.size()) {
                c = s_[++i_];
                if (c == 'n') c = '\n';
                else if (c == 't') c = '\t';
                else if (c == 'r') c = '\r';
            }
            out += c;
        }
        if (i_ >= s_.size()) throw std::runtime_error("unterminated string");
        ++i_;
        return out;
    }

    // A reference, so the source must outlive the lexer. Compiler uses one only as a temporary
    // while its constructor runs.
    const std::string& s_;
    size_t i_ = 0;
};

// What an expression names: a value, a variable or an object's member, each as the code
// that pushes it (or its parts), so that assignments, calls and delete can use the parts.
struct Ref {
    enum Kind { kValue, kVariable, kMember } kind = kValue;
    Actions value;  // kValue
    std::string variable;
    // Kept apart from the value because call arguments must be pushed before these two and an
    // assigned value after them.
    Actions object, key;  // kMember
};

class Compiler {
public:
    explicit Compiler(const std::string& source) : tokens_(Lexer(source).tokens()) {}

    Actions program() {
        Actions a;
        while (peek().kind != Token::kEnd) a.append(statement());
        return a;
    }

private:
    // Reading past the end gives kEnd again, so lookahead needs no bounds check by the caller.
    const Token& peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    // A string token never matches, so a literal containing just + is not taken for an operator.
    bool is(const char* text, size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return (t.kind == Token::kPunct || t.kind == Token::kName) && t.text == text;
    }
    bool accept(const char* text) {
        if (!is(text)) return false;
        ++pos_;
        return true;
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error(what + " at offset " + std::to_string(peek().at));
    }
    void expect(const char* text) {
        if (!accept(text)) fail(std::string("expected '") + text + "'");
    }
    std::string name() {
        if (peek().kind != Token::kName) fail("expected a name");
        return tokens_[pos_++].text;
    }

    static Actions undefinedValue() {
        Actions a;
        a.push({PushValue::undefined()});
        return a;
    }
    // Whole numbers below 2^31 in magnitude are pushed as integers, the rest as doubles: 2.0
    // becomes the integer 2, while 0.5 and 2147483648 stay doubles. Negative zero also stays a
    // double, since an integer would lose its sign.
    static Actions number(double d) {
        Actions a;
        if (d == std::trunc(d) && std::fabs(d) < 2147483648.0 && !(d == 0 && std::signbit(d)))
            a.push({static_cast<int>(d)});
        else a.push({d});
        return a;
    }
    static Actions text(const std::string& s) {
        Actions a;
        a.push({s});
        return a;
    }

    // An unclosed block does not loop forever: at the end of the source statement() works its way
    // down to primary(), which fails on kEnd.
    Actions block() {
        Actions a;
        expect("{");
        while (!accept("}")) a.append(statement());
        return a;
    }

    // The semicolon after a statement is optional; only the two inside a for header are required.
    Actions statement() {
        Actions a;
        if (accept(";")) return a;
        if (is("{")) return block();
        if (accept("var")) {
            a = declarations();
            accept(";");
            return a;
        }
        // Only a function followed by a name is a declaration. Without a name it falls through to
        // simpleStatement(), where primary() reads it as a function expression whose value is
        // popped.
        if (is("function") && peek(1).kind == Token::kName) {
            ++pos_;
            std::string n = name();
            return function(n);
        }
        if (accept("if")) {
            // The initialisers of one declaration run from left to right, which keeps the parsing
            // in source order.
            Actions cond = condition(), then = statement(), otherwise;
            if (accept("else")) otherwise = statement();
            // The branch is taken on true, so the condition is negated: a false condition jumps to
            // the else part and a true one falls into the then part.
            a.append(cond).record(kNot).ifTrue("else").append(then).jump("end").label("else");
            return a.append(otherwise).label("end");
        }
        if (accept("while")) {
            Actions cond = condition(), body = statement();
            a.label("top").append(cond).record(kNot).ifTrue("end").append(body).jump("top").label("end");
            return a;
        }
        if (accept("for")) {
            expect("(");
            // Each of the three parts may be empty. The init and update go through
            // simpleStatement(), so they may be assignments and leave nothing on the stack.
            Actions init = is(";") ? Actions() : accept("var") ? declarations() : simpleStatement();
            expect(";");
            Actions cond = is(";") ? Actions() : expression();
            expect(";");
            Actions update = is(")") ? Actions() : simpleStatement();
            expect(")");
            Actions body = statement();
            // The update was parsed before the body but runs after it, so the lists are joined as
            // init, condition, body, update. With no condition the exit test is left out and the
            // loop has no exit of its own.
            a.append(init).label("top");
            if (!cond.code().empty()) a.append(cond).record(kNot).ifTrue("end");
            return a.append(body).append(update).jump("top").label("end");
        }
        if (accept("return")) {
            // Return takes a value from the stack, so a bare return has to push undefined.
            a.append(is(";") || is("}") ? undefinedValue() : expression()).record(kReturn);
            accept(";");
            return a;
        }
        a = simpleStatement();
        accept(";");
        return a;
    }

    // After "var": names, each with an optional initial value.
    Actions declarations() {
        Actions a;
        do {
            // The name goes under the value: var a = 1, b gives "a", 1, DefineLocal, "b",
            // DefineLocal2. A comma is not a binary operator here, so it ends each initial value.
            a.push({name()});
            if (accept("=")) a.append(expression()).record(kDefineLocal);
            else a.record(kDefineLocal2);
        } while (accept(","));
        return a;
    }

    Actions condition() {
        expect("(");
        Actions a = expression();
        expect(")");
        return a;
    }

    // An expression statement: assignments and increments store, anything else is popped.
    Actions simpleStatement() {
        // These prefixes belong to unary(); postfix() below would pass them to primary(), which
        // does not accept - or ! and has no rule for delete or typeof.
        if (is("delete") || is("typeof") || is("!") || is("-")) return expression().record(kPop);
        // The target is read as a Ref first because only the next token tells whether it is
        // assigned to or is just the start of an expression.
        Ref r = postfix();
        Actions a;
        if (r.kind != Ref::kValue && (is("=") || is("+=") || is("-=") || is("++") || is("--"))) {
            std::string op = tokens_[pos_++].text;
            Actions v;
            if (op == "=") {
                v = expression();
            } else {
                // The current value is read on top of the target already pushed for the store: o.x
                // += 2 gives o, "x", o, "x", GetMember, 2, Add2, SetMember. The object and key
                // code therefore appears twice.
                v = valueOf(r);
                v.append(op == "++" || op == "--" ? number(1) : expression());
                v.record(op[0] == '+' ? kAdd2 : kSubtract);
            }
            if (r.kind == Ref::kVariable) a.push({r.variable}).append(v).record(kSetVariable);
            else a.append(r.object).append(r.key).append(v).record(kSetMember);
            return a;
        }
        a = valueOf(r);
        // The first operand is already consumed, so the rest of the expression is picked up from
        // it; calling expression() would start at the operator.
        a = continueBinary(std::move(a), 0);
        if (accept("?")) a = ternaryTail(std::move(a));
        return a.record(kPop);
    }

    // Expects pos_ on the opening parenthesis. Declarations pass their name, function expressions
    // an empty one.
    Actions function(const std::string& n) {
        expect("(");
        std::vector<std::string> params;
        while (!accept(")")) {
            params.push_back(name());
            accept(",");
        }
        Actions a;
        return a.defineFunction(n, params, block());
    }

    Actions expression() {
        Actions a = binary(0);
        if (accept("?")) a = ternaryTail(std::move(a));
        return a;
    }

    Actions ternaryTail(Actions cond) {
        // Both branches are full expressions, so a ? b : c ? d : e groups as a ? b : (c ? d : e).
        Actions then = expression();
        expect(":");
        Actions otherwise = expression();
        Actions a;
        // The else branch is placed first, so the condition can be used without a Not. Just one
        // branch runs and leaves the single result.
        return a.append(cond).ifTrue("then").append(otherwise).jump("end").label("then").append(then).label("end");
    }

    // A higher level binds tighter. ops are recorded in order after both operands, so <= is
    // Greater followed by Not; the list is empty for || and &&, which need jumps.
    struct Binary {
        const char* text;
        int level;
        std::vector<uint8_t> ops;
    };
    const Binary* binaryHere() const {
        static const std::vector<Binary> table = {
            {"||", 1, {}},
            {"&&", 2, {}},
            {"|", 3, {kBitOr}},
            {"^", 4, {kBitXor}},
            {"&", 5, {kBitAnd}},
            {"==", 6, {kEquals2}},
            {"!=", 6, {kEquals2, kNot}},
            {"===", 6, {kStrictEquals}},
            {"!==", 6, {kStrictEquals, kNot}},
            {"<", 7, {kLess2}},
            {">", 7, {kGreater}},
            {"<=", 7, {kGreater, kNot}},
            {">=", 7, {kLess2, kNot}},
            {"instanceof", 7, {kInstanceOf}},
            {"<<", 8, {kBitLShift}},
            {">>", 8, {kBitRShift}},
            {"+", 9, {kAdd2}},
            {"-", 9, {kSubtract}},
            {"*", 10, {kMultiply}},
            {"/", 10, {kDivide}},
            {"%", 10, {kModulo}},
        };
        const Token& t = peek();
        if (t.kind != Token::kPunct && !(t.kind == Token::kName && t.text == "instanceof")) return nullptr;
        for (const Binary& b : table)
            if (t.text == b.text) return &b;
        return nullptr;
    }

    Actions binary(int minLevel) { return continueBinary(unary(), minLevel); }

    // Precedence climbing: takes operators above minLevel and stops at the first that is not,
    // leaving it for the caller.
    Actions continueBinary(Actions left, int minLevel) {
        while (const Binary* b = binaryHere()) {
            if (b->level <= minLevel) break;
            ++pos_;
            // Passing the operator's own level makes equal operators group to the left: in 7-2-1
            // the right side stops at 2, giving (7-2)-1. In 1+2*3 the level 10 of * exceeds 9, so
            // the right side is 2*3.
            Actions right = binary(b->level);
            if (b->level <= 2) {
                // Short circuit: the left value stays when it decides. Labels are per list,
                // so the new branch goes into a fresh one.
                Actions a;
                a.append(left).record(kPushDuplicate);
                if (b->level == 2) a.record(kNot);
                // The jump consumes the duplicate and keeps the left value as the result. If it is
                // not taken, the pop removes that value before the right side pushes its own.
                left = std::move(a.ifTrue("end").record(kPop).append(right).label("end"));
            } else {
                left.append(right);
                for (uint8_t op : b->ops) left.record(op);
            }
        }
        return left;
    }

    Actions unary() {
        Actions a;
        if (accept("-")) {
            // A negated literal is folded into one push, which also preserves -0. If a member or
            // index access follows, it must apply before the minus, so the general 0 - x form is
            // used.
            if (peek().kind == Token::kNumber && !is(".", 1) && !is("[", 1)) return number(-tokens_[pos_++].number);
            return a.push({0}).append(unary()).record(kSubtract);
        }
        if (accept("!")) return unary().record(kNot);
        if (accept("typeof")) return unary().record(kTypeOf);
        if (accept("delete")) {
            Ref r = postfix();
            // A member goes to Delete as object and key, a bare name to Delete2 as a string.
            // Neither form reads the current value first.
            if (r.kind == Ref::kMember) return a.append(r.object).append(r.key).record(kDelete);
            if (r.kind == Ref::kVariable) return a.push({r.variable}).record(0x3B);  // Delete2
            fail("delete needs a variable or a member");
        }
        return valueOf(postfix());
    }

    static Actions valueOf(const Ref& r) {
        Actions a;
        if (r.kind == Ref::kValue) return a.append(r.value);
        if (r.kind == Ref::kVariable) return a.push({r.variable}).record(kGetVariable);
        return a.append(r.object).append(r.key).record(kGetMember);
    }

    // Words that primary() or unary() handles, which must not be read as variables. They are
    // tested only at the start of a postfix chain, so o.delete is still a member access.
    static bool isKeyword(const std::string& s) {
        static const char* const kWords[] = {"new",  "function", "true",      "false", "null",
                                             "this", "typeof",   "undefined", "delete"};
        for (const char* w : kWords)
            if (s == w) return true;
        return false;
    }

    // (a, b, ...): the arguments last one first, then their count.
    Actions arguments() {
        expect("(");
        std::vector<Actions> args;
        while (!accept(")")) {
            args.push_back(expression());
            accept(",");
        }
        Actions a;
        // Reversed so that the first argument ends up nearest the top, just under the count: f(1,
        // 2) pushes 2, 1, 2, "f". The last argument is therefore evaluated first.
        for (auto it = args.rbegin(); it != args.rend(); ++it) a.append(*it);
        return a.append(number(static_cast<double>(args.size())));
    }

    Ref postfix() {
        Ref r;
        if (peek().kind == Token::kName && !isKeyword(peek().text)) {
            r.kind = Ref::kVariable;
            r.variable = name();
        } else {
            r.value = primary();
        }
        for (;;) {
            if (accept(".")) {
                // The chain so far becomes the object of the next step, so its code must be built
                // before r is reset: a.b.c reads a.b and keeps "c" as the key.
                Actions object = valueOf(r);
                r = Ref();
                r.kind = Ref::kMember;
                r.object = std::move(object);
                r.key = text(name());
            } else if (accept("[")) {
                Actions object = valueOf(r);
                r = Ref();
                r.kind = Ref::kMember;
                r.object = std::move(object);
                r.key = expression();
                expect("]");
            } else if (is("(")) {
                Actions call;
                // Trace consumes its value and pushes nothing, so undefined is added as the result
                // an expression must leave. Only the bare name is special; o.trace(x) is an
                // ordinary method call.
                if (r.kind == Ref::kVariable && r.variable == "trace") {
                    expect("(");
                    call.append(expression()).record(kTrace).push({PushValue::undefined()});
                    expect(")");
                } else if (r.kind == Ref::kVariable) {
                    call.append(arguments()).push({r.variable}).record(kCallFunction);
                } else if (r.kind == Ref::kMember) {
                    call.append(arguments()).append(r.object).append(r.key).record(kCallMethod);
                } else {
                    // A function value: CallMethod with an undefined name calls it.
                    call.append(arguments()).append(r.value).push({PushValue::undefined()}).record(kCallMethod);
                }
                // A call's result is a plain value, so f().x and f()() continue from it, but
                // assigning to f() is not recognised.
                r = Ref();
                r.value = std::move(call);
            } else {
                return r;
            }
        }
    }

    Actions primary() {
        Actions a;
        // The reference stays valid while pos_ moves, because tokens_ is not changed after
        // construction.
        const Token& t = peek();
        if (t.kind == Token::kNumber) {
            ++pos_;
            return number(t.number);
        }
        if (t.kind == Token::kString) {
            ++pos_;
            return text(t.text);
        }
        if (accept("(")) {
            a = expression();
            expect(")");
            return a;
        }
        if (accept("true")) return a.push({PushValue::boolean(true)});
        if (accept("false")) return a.push({PushValue::boolean(false)});
        if (accept("null")) return a.push({PushValue::null()});
        if (accept("undefined")) return undefinedValue();
        if (accept("this")) return a.push({"this"}).record(kGetVariable);
        if (accept("[")) {
            std::vector<Actions> elements;
            while (!accept("]")) {
                elements.push_back(expression());
                accept(",");
            }
            // Reversed like call arguments, so element 0 is nearest the count: [5, 6] pushes 6, 5,
            // 2.
            for (auto it = elements.rbegin(); it != elements.rend(); ++it) a.append(*it);
            return a.append(number(static_cast<double>(elements.size()))).record(kInitArray);
        }
        if (accept("{")) {
            int count = 0;
            while (!accept("}")) {
                const Token& key = peek();
                if (key.kind != Token::kName && key.kind != Token::kString) fail("expected a property name");
                ++pos_;
                // Name and value pairs stay in source order, unlike array elements, with the
                // number of pairs on top: {a: 5} pushes "a", 5, 1.
                a.push({key.text});
                expect(":");
                a.append(expression());
                ++count;
                accept(",");
            }
            return a.append(number(count)).record(kInitObject);
        }
        if (accept("function")) return function("");
        if (accept("new")) {
            // new C(args): NewObject; new a.b.C(args): NewMethod on a.b.
            std::vector<std::string> path{name()};
            while (accept(".")) path.push_back(name());
            // Arguments go below the constructor, and omitted parentheses count as no arguments.
            // new a.b.C(7) gives 7, 1, "a", GetVariable, "b", GetMember, "C", NewMethod.
            a = is("(") ? arguments() : number(0);
            if (path.size() == 1) return a.push({path[0]}).record(kNewObject);
            a.push({path[0]}).record(kGetVariable);
            for (size_t i = 1; i + 1 < path.size(); ++i) a.push({path[i]}).record(kGetMember);
            return a.push({path.back()}).record(kNewMethod);
        }
        fail("unexpected '" + t.text + "'");
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

}  // namespace

Actions compileScript(const std::string& source) { return Compiler(source).program(); }

}  // namespace swfwriter
