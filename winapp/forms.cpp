#include "winapp/forms.h"

#include "winapp/errors.h"
#include "winapp/streams.h"
#include "winapp/text.h"
#include "winapp/textconv.h"
#include "winapp/windowclass.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace winapp {

namespace {

constexpr char kPanelClass[] = "TPanel";

HWND RootOf(HWND window) { return GetAncestor(window, GA_ROOT); }

std::string ClassNameOf(HWND window) {
    char name[64];
    const int n = GetClassNameA(window, name, sizeof name);
    return std::string(name, n > 0 ? size_t(n) : 0);
}

// Our own window classes keep the font they are given in their window bytes, as the system's
// controls do, so that WM_GETFONT answers what the window shows.
constexpr int kFontSlot = 0;

// Returns true when the message was one of the two font messages, with the answer in result;
// otherwise the caller goes on with its own handling. It reads and writes the window's extra
// bytes, so the class must be registered with cbWndExtra large enough, as RegisterWindowClass
// does.
bool AnswerFontMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_SETFONT) {
        SetWindowLongPtrA(window, kFontSlot, static_cast<LONG_PTR>(wParam));
        if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
        result = 0;
        return true;
    }
    if (message == WM_GETFONT) {
        result = GetWindowLongPtrA(window, kFontSlot);
        return true;
    }
    return false;
}

// Panels pass their buttons' notifications on to the form, which handles every click.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Sending to the root skips the panels in between when they are nested. The form can still
    // tell the buttons apart, because ids are handed out per form and not per panel.
    if (message == WM_COMMAND) return SendMessageA(RootOf(window), message, wParam, lParam);
    LRESULT result = 0;
    if (AnswerFontMessage(window, message, wParam, lParam, result)) return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

// A text of a form in the form's encoding (forms.h, Form::Unicode) as UTF-16.
std::wstring WideOf(bool unicode, const std::string& text) { return unicode ? Utf8ToWide(text) : AnsiToWide(text); }

void RegisterWindowClass(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(LONG_PTR);  // kFontSlot
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // The system expects a colour index plus one here, so that index 0 is not taken for a missing
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    if (!RegisterClassIfAbsent(wc))
        throw Error(Format("Cannot register the window class %s. %s", name, SystemErrorText(GetLastError()).c_str()));
}

// The same class of Unicode windows, for the forms whose texts are UTF-8.
void RegisterUnicodeWindowClass(const char* name, WNDPROC proc) {
    const std::wstring className = AnsiToWide(name);
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(LONG_PTR);  // kFontSlot
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className.c_str();
    if (!RegisterClassIfAbsent(wc))
        throw Error(Format("Cannot register the window class %s. %s", name, SystemErrorText(GetLastError()).c_str()));
}

// ---- the layout text --------------------------------------------------------------------

struct LayoutLine {
    int number = 0;
    std::vector<std::string> fields;  // class, name, parent, four numbers
    std::vector<std::pair<std::string, std::string>> properties;
};

// Being noreturn lets callers such as Boolean and ParentNamed end with this call instead of a
// return value.
[[noreturn]] void BadLayout(const char* resource, int line, const std::string& what) {
    throw EReadError(Format("Error reading %s line %d: %s", resource, line, what.c_str()));
}

// Splits one line into words; a double-quoted word may hold blanks and "" for a quote.
std::vector<std::string> Words(const char* resource, int number, const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        // Quotes may start inside a word, so Caption="Log on" is one word, Caption=Log on. A word
        // made of just "" is kept as an empty one.
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            for (++i;; ++i) {
                if (i >= line.size()) BadLayout(resource, number, "unterminated text");
                if (line[i] == '"') {
                    // A doubled quote stands for one quote and does not end the text: "a""b" gives
                    // a"b.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        word += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    word += line[i];
                }
            }
        }
        words.push_back(word);
    }
    return words;
}

std::vector<LayoutLine> ParseLayout(const char* resource, const std::string& text) {
    std::vector<LayoutLine> lines;
    int number = 0;
    for (const std::string& line : SplitLines(text)) {
        // Blank and comment lines are counted too, so that the number in an error message matches
        // the line in the resource.
        ++number;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';') continue;

        LayoutLine parsed;
        parsed.number = number;
        for (std::string& word : Words(resource, number, line)) {
            if (parsed.fields.size() < 7) {
                parsed.fields.push_back(word);
                continue;
            }
            // The split is at the first equals sign, so a value may hold more of them.
            const size_t eq = word.find('=');
            if (eq == std::string::npos) BadLayout(resource, number, "\"" + word + "\" is no Property=Value");
            parsed.properties.emplace_back(word.substr(0, eq), word.substr(eq + 1));
        }
        if (parsed.fields.size() < 7) BadLayout(resource, number, "class, name, parent and four numbers expected");
        lines.push_back(std::move(parsed));
    }
    // Read takes the front line as the form, so the list must not be empty.
    if (lines.empty()) BadLayout(resource, 1, "no form");
    return lines;
}

int Number(const char* resource, int line, const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The number must reach to the end of the text: 12px is refused, not read as 12.
    if (text.empty() || *end != '\0') BadLayout(resource, line, "\"" + text + "\" is not a number");
    return int(value);
}

bool Boolean(const char* resource, int line, const std::string& text) {
    if (text == "1" || text == "True") return true;
    if (text == "0" || text == "False") return false;
    BadLayout(resource, line, "\"" + text + "\" is not 0 or 1");
}

}  // namespace

// The dots per inch of the screen as the system sets it for the user.
int SystemDpi() {
    const WindowDc screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    // Falling back to 96 leaves the layout at its designed size.
    return dpi > 0 ? dpi : 96;
}

// Builds the components of a form from its layout lines. Layouts are made at 96 dots per
// inch; their places, sizes and font heights are scaled to the system's.
class LayoutReader {
public:
    // The reader keeps references to the form and the handler map and just the pointer to the
    // resource name, so it must not outlive them. The form's constructor uses it as a local
    // object.
    LayoutReader(Form& form, const char* resource, const std::map<std::string, Form::Handler>& handlers)
        : form_(form), resource_(resource), handlers_(handlers), dpi_(SystemDpi()) {}

    void Read(const std::vector<LayoutLine>& lines) {
        for (const LayoutLine& line : lines) {
            line_ = line.number;
            Control& control = &line == &lines.front() ? ReadForm(line) : ReadControl(line);
            control.left_ = Scaled(line.fields[3]);
            control.top_ = Scaled(line.fields[4]);
            control.width_ = Scaled(line.fields[5]);
            control.height_ = Scaled(line.fields[6]);
            for (const auto& [name, value] : line.properties) SetProperty(control, name, value);
        }
        // Controls that follow their parent's font take it now, and anchored ones remember
        // their distance to the parent's right edge.
        form_.ParentFontChanged();
        for (const auto& c : form_.components_) {
            c->designWidth_ = c->width_;
            c->designLeft_ = c->left_;
            if (c->parent_) c->rightMargin_ = c->parent_->width_ - (c->left_ + c->width_);
        }
        ChainRightAnchored(form_);
    }

private:
    // Each right-anchored control (without akLeft) keeps its gap to the next one on its right,
    // so that a control that grows pushes those on its left instead of covering them.
    static void ChainRightAnchored(WinControl& container) {
        std::vector<Control*> chain;
        for (Control* child : container.controls_) {
            if ((child->Anchors & (akLeft | akRight)) == akRight && child->Align == Align::None) chain.push_back(child);
            if (auto* inner = dynamic_cast<WinControl*>(child)) ChainRightAnchored(*inner);
        }
        // The one before each left-anchored control in its row, by the layout's places.
        for (Control* c : container.controls_) {
            if (!(c->Anchors & akLeft) || c->Align != Align::None) continue;
            for (Control* other : container.controls_)
                if (other != c && other->Align == Align::None && (other->Anchors & akLeft) && SameRow(*c, *other) &&
                    other->left_ + other->width_ <= c->left_ &&
                    (!c->leftNeighbour_ || other->left_ > c->leftNeighbour_->left_))
                    c->leftNeighbour_ = other;
        }
        // The neighbour is the nearest one to the right in the same row.
        for (Control* c : chain)
            for (Control* other : chain)
                if (other != c && SameRow(*c, *other) && other->left_ >= c->left_ + c->width_ &&
                    (!c->rightNeighbour_ || other->left_ < c->rightNeighbour_->left_)) {
                    c->rightNeighbour_ = other;
                    c->rightGap_ = other->left_ - (c->left_ + c->width_);
                }
    }

    Control& ReadForm(const LayoutLine& line) {
        if (line.fields[2] != "-") BadLayout(resource_, line_, "the first line must be the form, with parent -");
        form_.className_ = line.fields[0];
        form_.name_ = line.fields[1];
        return form_;
    }

    Control& ReadControl(const LayoutLine& line) {
        const std::string& kind = line.fields[0];
        WinControl* parent = ParentNamed(line.fields[2]);
        std::unique_ptr<Control> control;
        if (kind == "TPanel") control = std::make_unique<Panel>(form_, parent, line.fields[1]);
        else if (kind == "TLabel") control = std::make_unique<Label>(form_, parent, line.fields[1]);
        else if (kind == "TEdit") control = std::make_unique<Edit>(form_, parent, line.fields[1]);
        else if (kind == "TButton") control = std::make_unique<Button>(form_, parent, line.fields[1]);
        else if (kind == "TCheckBox") control = std::make_unique<CheckBox>(form_, parent, line.fields[1]);
        else if (kind == "TComboBox") control = std::make_unique<ComboBox>(form_, parent, line.fields[1]);
        else BadLayout(resource_, line_, "unknown class " + kind);
        parent->controls_.push_back(control.get());
        form_.components_.push_back(std::move(control));
        return *form_.components_.back();
    }

    WinControl* ParentNamed(const std::string& name) {
        // The search sees just what has been read so far, so a parent must stand above its
        // children in the layout. A control of that name that is no container is passed over.
        if (name == form_.name_) return &form_;
        for (const auto& c : form_.components_)
            if (c->Name() == name)
                if (auto* parent = dynamic_cast<WinControl*>(c.get())) return parent;
        BadLayout(resource_, line_, "no parent " + name + " before this line");
    }

    Form::Handler HandlerNamed(const std::string& name) {
        auto it = handlers_.find(name);
        if (it == handlers_.end()) BadLayout(resource_, line_, "no handler " + name);
        return it->second;
    }

    void SetProperty(Control& control, const std::string& name, const std::string& value) {
        auto* form = &control == &form_ ? &form_ : nullptr;
        auto* edit = dynamic_cast<Edit*>(&control);
        auto* button = dynamic_cast<Button*>(&control);
        auto* label = dynamic_cast<Label*>(&control);
        auto* combo = dynamic_cast<ComboBox*>(&control);
        if (name == "Caption") control.caption_ = value;
        else if (name == "Visible") control.visible_ = Boolean(resource_, line_, value);
        else if (name == "TabOrder") control.TabOrder = Number(resource_, line_, value);
        else if (name == "ParentFont") control.ParentFont = Boolean(resource_, line_, value);
        else if (name == "Font.Name" || name == "Font.Height" || name == "Font.Charset") {
            // A font of its own: the control no longer follows its parent's.
            if (name == "Font.Name") control.font_.Name = value;
            else if (name == "Font.Height") control.font_.Height = Scaled(value);
            else control.font_.Charset = BYTE(Number(resource_, line_, value));
            control.ParentFont = false;
        } else if (name == "Align" && (value == "alTop" || value == "alNone"))
            control.Align = value == "alTop" ? Align::Top : Align::None;
        else if (name == "Anchors") control.Anchors = AnchorSet(value);
        else if (name == "Enabled") control.enabled_ = Boolean(resource_, line_, value);
        else if (edit && name == "PasswordChar" && value.size() == 1) edit->PasswordChar = value[0];
        else if (edit && name == "MultiLine") edit->MultiLine = Boolean(resource_, line_, value);
        else if (edit && name == "ReadOnly") edit->ReadOnly = Boolean(resource_, line_, value);
        else if (label && name == "ShowAccelChar") label->ShowAccelChar = Boolean(resource_, line_, value);
        else if (button && name == "Default") button->Default = Boolean(resource_, line_, value);
        else if (button && name == "ModalResult") button->Result = ModalResult(Number(resource_, line_, value));
        else if (button && name == "OnClick") button->OnClick = HandlerNamed(value);
        else if (edit && name == "OnChange") edit->OnChange = HandlerNamed(value);
        else if (combo && name == "OnChange") combo->OnChange = HandlerNamed(value);
        else if (form && name == "AutoSize") form->AutoSize = Boolean(resource_, line_, value);
        else if (form && name == "Unicode") form->Unicode = Boolean(resource_, line_, value);
        else if (form && name == "Position" && (value == "poScreenCenter" || value == "poDesigned"))
            form->ScreenCenter = value == "poScreenCenter";
        else if (form && name == "BorderStyle" && value == "bsDialog") {
            // The only border our forms have.
        } else if (form && name == "OnCreate") form->onCreate_ = HandlerNamed(value);
        else BadLayout(resource_, line_, "cannot set " + name + " to \"" + value + "\" on " + control.Name());
    }

    unsigned AnchorSet(const std::string& value) {
        unsigned set = 0;
        // For akLeft,akRight the pieces start at 0 and 7, and start then becomes 15, past the size
        // of 14. Because start may equal the size, an empty value or a trailing comma yields an
        // empty piece and is refused.
        for (size_t start = 0; start <= value.size();) {
            size_t end = value.find(',', start);
            if (end == std::string::npos) end = value.size();
            const std::string one = value.substr(start, end - start);
            if (one == "akLeft") set |= akLeft;
            else if (one == "akTop") set |= akTop;
            else if (one == "akRight") set |= akRight;
            else if (one == "akBottom") set |= akBottom;
            else BadLayout(resource_, line_, "unknown anchor \"" + one + "\"");
            start = end + 1;
        }
        return set;
    }

    // MulDiv rounds to the nearest integer: at 120 dots per inch 75 becomes 93.75 and so 94, and a
    // font height of -11 becomes -14.
    int Scaled(const std::string& number) const { return MulDiv(Number(resource_, line_, number), dpi_, 96); }

    Form& form_;
    const char* resource_;
    const std::map<std::string, Form::Handler>& handlers_;
    const int dpi_;
    // The line being read, kept here so that the helpers can name it in their errors.
    int line_ = 0;
};

// ---- controls ---------------------------------------------------------------------------

void Control::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (window_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
    if (Align != winapp::Align::None || parent_ == &form_ || form_.window_) form_.FitToText();
}

void Control::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (window_) EnableWindow(window_, enabled);
}

void Control::FitForm() {
    if (form_.window_) form_.FitToText();
}

std::string Control::Caption() const {
    if (!window_) return caption_;
    if (form_.Unicode) {
        std::wstring text(size_t(GetWindowTextLengthW(window_)) + 1, L'\0');
        text.resize(size_t(std::max(GetWindowTextW(window_, text.data(), int(text.size())), 0)));
        return WideToUtf8(text);
    }
    const int length = GetWindowTextLengthA(window_);
    std::string text(size_t(length) + 1, '\0');
    const int n = GetWindowTextA(window_, text.data(), length + 1);
    text.resize(n > 0 ? size_t(n) : 0);
    return text;
}

void Control::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (!window_) return;
    if (form_.Unicode) SetWindowTextW(window_, Utf8ToWide(caption).c_str());
    else SetWindowTextA(window_, caption.c_str());
    Adjust();
}

void Control::SetFontName(const std::string& name) {
    font_.Name = name;
    // Without this the next font change of the parent would overwrite the control's own font.
    ParentFont = false;
    FontChanged();
}

void Control::SetFontCharset(BYTE charset) {
    font_.Charset = charset;
    ParentFont = false;
    FontChanged();
}

void Control::FontChanged() {
    // Without a window just font_ matters; CreateHandle calls this method again once there is one
    // to receive the font.
    if (window_) {
        LOGFONTA lf{};
        lf.lfHeight = font_.Height;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = font_.Charset;
        lstrcpynA(lf.lfFaceName, font_.Name.c_str(), LF_FACESIZE);
        {
            // The window lets go of the old font before it is freed.
            const GdiObject previous = std::move(fontHandle_);
            fontHandle_.reset(CreateFontIndirectA(&lf));
            SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle_.get()), TRUE);
        }
        Adjust();
    }
    // Containers hand the change down, and ParentFontChanged calls back here for each child that
    // follows, so it reaches nested panels.
    if (auto* container = dynamic_cast<WinControl*>(this)) container->ParentFontChanged();
}

void Control::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // The form has no parent_, so its numbers are merely stored: they describe the client area,
    // and Realign sizes the window with its frame.
    if (window_ && parent_) MoveWindow(window_, left, top, width, height, TRUE);
}

void Control::CreateHandle(HWND parentWindow) {
    id_ = form_.nextId_++;
    const DWORD style = Style() | (visible_ ? WS_VISIBLE : 0) | (enabled_ ? 0 : WS_DISABLED);
    const auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_));
    window_ = form_.Unicode ? CreateWindowExW(ExStyle(), AnsiToWide(WindowClass()).c_str(),
                                              Utf8ToWide(caption_).c_str(), style, left_, top_, width_, height_,
                                              parentWindow, menu, GetModuleHandleW(nullptr), nullptr)
                            : CreateWindowExA(ExStyle(), WindowClass(), caption_.c_str(), style, left_, top_, width_,
                                              height_, parentWindow, menu, GetModuleHandleA(nullptr), nullptr);
    if (!window_)
        throw Error(Format("Error creating window %s. %s", name_.c_str(), SystemErrorText(GetLastError()).c_str()));
    FontChanged();
}

// Forgets the handles and frees the fonts but destroys no window. The callers first call
// DestroyWindow on the form, which takes the child windows with it, so the fonts are no longer in
// use when they are freed.
void Control::DestroyHandle() {
    window_ = nullptr;
    fontHandle_.reset();
    if (auto* container = dynamic_cast<WinControl*>(this))
        for (Control* child : container->controls_) child->DestroyHandle();
}

void WinControl::ParentFontChanged() {
    for (Control* child : controls_)
        if (child->ParentFont) {
            child->font_ = font_;
            child->FontChanged();
        }
}

void WinControl::CreateChildren() {
    // Windows are made in tab order, which is also the order of their z-order and so of Tab.
    std::vector<Control*> ordered = controls_;
    // Sorting a copy leaves controls_ in layout order, which AlignControls stacks by. The stable
    // sort keeps that order among equal TabOrder values.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Control* a, const Control* b) { return a->TabOrder < b->TabOrder; });
    for (Control* child : ordered) {
        child->CreateHandle(window_);
        // The child's window must exist by now, since it becomes the parent of the next level.
        if (auto* container = dynamic_cast<WinControl*>(child)) container->CreateChildren();
    }
}

int WinControl::AlignControls() {
    // Left to right, each left-anchored control clear of the one before it.
    std::vector<Control*> byLeft;
    for (Control* child : controls_)
        if (child->leftNeighbour_) byLeft.push_back(child);
    std::stable_sort(byLeft.begin(), byLeft.end(),
                     [](const Control* a, const Control* b) { return a->designLeft_ < b->designLeft_; });
    const int spacing = MulDiv(8, SystemDpi(), 96);
    for (Control* child : byLeft) {
        const Control* before = child->leftNeighbour_;
        const int left = std::max(child->designLeft_, before->visible_ ? before->left_ + before->width_ + spacing : 0);
        if (left != child->left_) child->SetBounds(left, child->top_, child->width_, child->height_);
    }
    int stack = 0;
    for (Control* child : controls_) {
        if (child->Align == winapp::Align::Top) {
            if (child->visible_) {
                child->SetBounds(0, stack, width_, child->height_);
                stack += child->height_;
            }
        } else if (child->Anchors & akLeft && child->Anchors & akRight) {
            child->SetBounds(child->left_, child->top_, width_ - child->rightMargin_ - child->left_, child->height_);
        }
        if (auto* container = dynamic_cast<WinControl*>(child)) container->AlignControls();
    }
    // The chain of right-anchored controls, from the right edge leftwards: each one's
    // neighbour stands further right, so it is placed first when the chain is walked by
    // its length from the edge.
    std::vector<Control*> chain;
    for (Control* child : controls_)
        if ((child->Anchors & (akLeft | akRight)) == akRight && child->Align == winapp::Align::None)
            chain.push_back(child);
    const auto depth = [](const Control* c) {
        int n = 0;
        for (; c->rightNeighbour_; c = c->rightNeighbour_) ++n;
        return n;
    };
    std::stable_sort(chain.begin(), chain.end(),
                     [&](const Control* a, const Control* b) { return depth(a) < depth(b); });
    for (Control* child : chain) {
        const int right =
            child->rightNeighbour_ ? child->rightNeighbour_->left_ - child->rightGap_ : width_ - child->rightMargin_;
        child->SetBounds(right - child->width_, child->top_, child->width_, child->height_);
    }
    return stack;
}

bool SameRow(const Control& a, const Control& b) {
    const RECT ra = a.Bounds(), rb = b.Bounds();
    return ra.top < rb.bottom && rb.top < ra.bottom;
}

int WinControl::NeededWidth() const {
    // The reach of each chain of right-anchored controls, from its leftmost one to the edge.
    std::vector<std::pair<const Control*, int>> chains;
    int margin = -1;
    for (const Control* child : controls_) {
        if (!child->visible_ || child->Align == winapp::Align::Top) continue;
        const unsigned sides = child->Anchors & (akLeft | akRight);
        if (sides == akRight) {
            int reach = child->width_;
            for (const Control* c = child; c; c = c->rightNeighbour_)
                reach += c->rightNeighbour_ ? c->rightGap_ + c->rightNeighbour_->width_ : c->rightMargin_;
            chains.emplace_back(child, reach);
        } else if (margin < 0 || child->left_ < margin) {
            margin = child->left_;
        }
    }
    int need = 0;
    for (const auto& chain : chains) need = std::max(need, chain.second);
    for (const Control* child : controls_) {
        if (!child->visible_) continue;
        const unsigned sides = child->Anchors & (akLeft | akRight);
        if (child->Align == winapp::Align::Top) {
            if (auto* container = dynamic_cast<const WinControl*>(child))
                need = std::max(need, container->NeededWidth());
        } else if (sides == (akLeft | akRight)) {
            need = std::max(need, child->left_ + child->designWidth_ + child->rightMargin_);
        } else if (sides != akRight) {
            // The page's margin on the right too, and as the gap to a chain in its row.
            int row = 0;
            for (const auto& chain : chains)
                if (SameRow(*child, *chain.first)) row = std::max(row, chain.second);
            need = std::max(need, child->left_ + child->width_ + std::max(margin, 0) + row);
        }
    }
    return need;
}

const char* Panel::WindowClass() const { return kPanelClass; }

void Panel::CreateHandle(HWND parentWindow) {
    RegisterWindowClass(kPanelClass, PanelProc);
    Control::CreateHandle(parentWindow);
}

SIZE TextExtent(HFONT font, const std::string& text, bool unicode) {
    const WindowDc dc(nullptr);
    const SelectedObject selected(dc.get(), font);
    // Measured as the control draws it: an ANSI window's text through the code page, whose
    // characters a font of the code page's character set has.
    RECT box{0, 0, 0, 0};
    const std::wstring wide = unicode ? Utf8ToWide(text) : std::wstring();
    if (unicode) DrawTextW(dc.get(), wide.c_str(), int(wide.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    else DrawTextA(dc.get(), text.c_str(), int(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc.get(), &metrics);
    // The advance widths add up to the extent; a last glyph whose ink reaches past its
    // advance (a negative C width) would be cut by a control of exactly that width.
    int overhang = metrics.tmOverhang;
    ABC abc{};
    const bool measured =
        unicode ? !wide.empty() && GetCharABCWidthsW(dc.get(), wide.back(), wide.back(), &abc)
                : !text.empty() && GetCharABCWidthsA(dc.get(), BYTE(text.back()), BYTE(text.back()), &abc);
    if (measured && abc.abcC < 0) overhang -= abc.abcC;
    return {box.right - box.left + overhang, std::max<LONG>(box.bottom - box.top, metrics.tmHeight)};
}

void Label::Adjust() {
    const SIZE extent = TextExtent(static_cast<HFONT>(fontHandle_.get()), caption_, form_.Unicode);
    SetBounds(left_, top_, extent.cx, extent.cy);
    FitForm();
}

void Button::Adjust() {
    // As wide as the text and the margin that the layout's buttons leave beside their
    // captions: a third of the button's height on each side.
    const SIZE extent = TextExtent(static_cast<HFONT>(fontHandle_.get()), caption_, form_.Unicode);
    width_ = std::max(designWidth_, int(extent.cx) + MulDiv(height_, 2, 3));
    if (window_) MoveWindow(window_, left_, top_, width_, height_, TRUE);
    FitForm();
}

DWORD Edit::Style() const {
    if (MultiLine)
        return WS_CHILD | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | (ReadOnly ? ES_READONLY : 0);
    return WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | (PasswordChar ? ES_PASSWORD : 0) | (ReadOnly ? ES_READONLY : 0);
}

bool CheckBox::Checked() const { return window_ ? SendMessageA(window_, BM_GETCHECK, 0, 0) == BST_CHECKED : checked_; }

void CheckBox::SetChecked(bool checked) {
    checked_ = checked;
    if (window_) SendMessageA(window_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::CreateHandle(HWND parentWindow) {
    Control::CreateHandle(parentWindow);
    SetChecked(checked_);
}

void ComboBox::SetItems(const std::vector<std::string>& items) {
    items_ = items;
    index_ = -1;
    if (!window_) return;
    SendMessageA(window_, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items_) {
        if (form_.Unicode) SendMessageW(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(item).c_str()));
        else SendMessageA(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
}

int ComboBox::ItemIndex() const { return window_ ? int(SendMessageA(window_, CB_GETCURSEL, 0, 0)) : index_; }

void ComboBox::SetItemIndex(int index) {
    index_ = index;
    if (window_) SendMessageA(window_, CB_SETCURSEL, WPARAM(index), 0);
}

void ComboBox::CreateHandle(HWND parentWindow) {
    // The height of a drop-down list's window is that of the list when it is open.
    const int closed = height_;
    height_ = closed + MulDiv(160, SystemDpi(), 96);
    Control::CreateHandle(parentWindow);
    height_ = closed;
    const int index = index_;
    SetItems(items_);
    SetItemIndex(index);
}

void Edit::CreateHandle(HWND parentWindow) {
    Control::CreateHandle(parentWindow);
    // The cast to BYTE keeps a character above 127 from being sign-extended into a different code.
    if (PasswordChar) SendMessageA(window_, EM_SETPASSWORDCHAR, WPARAM(BYTE(PasswordChar)), 0);
}

// ---- the form -----------------------------------------------------------------------------

Form::Form(const char* layoutResource, const std::map<std::string, Handler>& handlers)
    : WinControl(*this, nullptr, std::string()) {
    ResourceStream stream(GetModuleHandleA(nullptr), AnsiToWide(layoutResource).c_str());
    // Built with the size given, since resource data need not end in a null.
    const std::string text(reinterpret_cast<const char*>(stream.Data()), size_t(stream.Size()));
    LayoutReader reader(*this, layoutResource, handlers);
    reader.Read(ParseLayout(layoutResource, text));
    // There is no window yet, so this merely settles the stored bounds. It must follow Read, which
    // measures the right margins.
    Realign();
}

Form::~Form() {
    if (window_) {
        // Reached with a window when ShowModal was left by an exception, for example when a child
        // window could not be created. The members are still alive here, so the messages sent
        // during destruction find a usable form.
        DestroyWindow(window_);
        DestroyHandle();
    }
}

void Form::MissingComponent(const std::string& name) const {
    throw EReadError(Format("Error reading %s: no component %s", className_.c_str(), name.c_str()));
}

Control* Form::ControlById(int id) const {
    for (const auto& c : components_)
        if (c->id_ == id && c->window_) return c.get();
    return nullptr;
}

Button* Form::ButtonById(int id) const {
    for (const auto& c : components_)
        if (c->id_ == id && c->window_)
            if (auto* button = dynamic_cast<Button*>(c.get())) return button;
    return nullptr;
}

Button* Form::DefaultButton() const {
    for (const auto& c : components_)
        if (auto* button = dynamic_cast<Button*>(c.get()))
            if (button->Default && button->window_ && IsWindowVisible(button->window_)) return button;
    return nullptr;
}

void Form::Realign() {
    const int stack = AlignControls();
    if (!AutoSize) return;
    // With AutoSize the client height is exactly the stack of top-aligned panels; other controls
    // do not count.
    height_ = stack;
    if (!window_) return;
    RECT frame{0, 0, width_, height_};
    // Turns the client size into the outer size that SetWindowPos expects, by adding the borders
    // and caption.
    AdjustWindowRectEx(&frame, Style(), FALSE, ExStyle());
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::FitToText() {
    if (fitting_) return;
    fitting_ = true;
    // Within the work area, less the frame around the client area.
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, Style(), FALSE, ExStyle());
    const int widest = (area.right - area.left) - (frame.right - frame.left);
    // The title bar holds the caption beside the icon and the close button.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    int title = 0;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        const GdiObject font(CreateFontIndirectA(&metrics.lfCaptionFont));
        title = TextExtent(static_cast<HFONT>(font.get()), caption_, Unicode).cx + 3 * metrics.iCaptionWidth -
                (frame.right - frame.left);
    }
    // Placed once so that pushed controls stand where they will, then measured.
    AlignControls();
    width_ = std::min(std::max({designWidth_, NeededWidth(), title}), std::max(widest, designWidth_));
    Realign();
    if (window_) {
        RECT outer{0, 0, width_, height_};
        AdjustWindowRectEx(&outer, Style(), FALSE, ExStyle());
        const int w = outer.right - outer.left, h = outer.bottom - outer.top;
        RECT now{};
        GetWindowRect(window_, &now);
        // Grown from its middle, and kept on the screen.
        int x = ScreenCenter ? area.left + (area.right - area.left - w) / 2 : now.left;
        x = std::max<int>(area.left, std::min<int>(x, area.right - w));
        SetWindowPos(window_, nullptr, x, now.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    fitting_ = false;
}

void Form::CreateWindowHandle(HWND owner) {
    if (Unicode) RegisterUnicodeWindowClass(className_.c_str(), WindowProc);
    else RegisterWindowClass(className_.c_str(), WindowProc);
    if (AutoSize) Realign();
    RECT frame{0, 0, width_, height_};
    AdjustWindowRectEx(&frame, Style(), FALSE, ExStyle());
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int x = ScreenCenter ? (GetSystemMetrics(SM_CXSCREEN) - width) / 2 : left_;
    const int y = ScreenCenter ? (GetSystemMetrics(SM_CYSCREEN) - height) / 2 : top_;
    window_ = Unicode ? CreateWindowExW(ExStyle(), AnsiToWide(className_).c_str(), Utf8ToWide(caption_).c_str(),
                                        Style(), x, y, width, height, owner, nullptr, GetModuleHandleW(nullptr), this)
                      : CreateWindowExA(ExStyle(), className_.c_str(), caption_.c_str(), Style(), x, y, width, height,
                                        owner, nullptr, GetModuleHandleA(nullptr), this);
    if (!window_)
        throw Error(Format("Error creating window %s. %s", name_.c_str(), SystemErrorText(GetLastError()).c_str()));
    FontChanged();
    CreateChildren();
    FitToText();
    if (ScreenCenter) {
        RECT placed{};
        GetWindowRect(window_, &placed);
        const int w = placed.right - placed.left, h = placed.bottom - placed.top;
        SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Form::Click(Button& button) {
    // Set before the handler runs, so a handler that sets the result itself has the last word. A
    // button with mrNone leaves the dialog open.
    if (button.Result != mrNone) modalResult_ = button.Result;
    if (button.OnClick) button.OnClick(button);
}

// The virtual key of the character marked with "&" in a caption ("&Title:" marks T, "&Фильм"
// the key of Ф in the keyboard's layout); 0 when none is.
WPARAM MarkedKey(const std::wstring& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != L'&') continue;
        if (caption[i + 1] == L'&') {
            ++i;
            continue;
        }
        const wchar_t c = caption[i + 1];
        if (c < 0x80) return WPARAM(std::toupper(int(c)));
        const SHORT key = VkKeyScanW(c);
        return key == -1 ? 0 : WPARAM(key & 0xFF);
    }
    return 0;
}

bool Form::MnemonicKey(WPARAM key) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Control& c = *components_[i];
        if (!c.window_ || !IsWindowVisible(c.window_) || !IsWindowEnabled(c.window_)) continue;
        auto* label = dynamic_cast<Label*>(&c);
        if ((label && !label->ShowAccelChar) || !(label || dynamic_cast<Button*>(&c) || dynamic_cast<CheckBox*>(&c)))
            continue;
        if (MarkedKey(WideOf(Unicode, c.caption_)) != key) continue;
        if (auto* button = dynamic_cast<Button*>(&c)) {
            SetFocus(button->window_);
            Click(*button);
        } else if (auto* box = dynamic_cast<CheckBox*>(&c)) {
            SetFocus(box->window_);
            box->SetChecked(!box->Checked());
        } else {
            // A label hands the focus to the control that follows it in the layout.
            for (size_t j = i + 1; j < components_.size(); ++j)
                if (HWND next = components_[j]->window_; next && IsWindowEnabled(next) && IsWindowVisible(next) &&
                                                         (GetWindowLongA(next, GWL_STYLE) & WS_TABSTOP)) {
                    SetFocus(next);
                    if (dynamic_cast<Edit*>(components_[j].get())) SendMessageA(next, EM_SETSEL, 0, -1);
                    break;
                }
        }
        return true;
    }
    return false;
}

bool Form::DialogKey(const MSG& msg) {
    if (msg.message == WM_SYSKEYDOWN && (msg.hwnd == window_ || IsChild(window_, msg.hwnd)) &&
        ((msg.wParam >= 'A' && msg.wParam <= 'Z') || (msg.wParam >= '0' && msg.wParam <= '9'))) {
        try {
            return MnemonicKey(msg.wParam);
        } catch (...) {
            handlerError_ = std::current_exception();
            return true;
        }
    }
    if (msg.message != WM_KEYDOWN || (msg.hwnd != window_ && !IsChild(window_, msg.hwnd))) return false;
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
    switch (msg.wParam) {
    case VK_TAB:
        if (HWND next = GetNextDlgTabItem(window_, GetFocus(), GetKeyState(VK_SHIFT) < 0)) {
            SetFocus(next);
            if (lstrcmpiA(ClassNameOf(next).c_str(), "Edit") == 0) SendMessageA(next, EM_SETSEL, 0, -1);
        }
        return true;
    case VK_RETURN: {
        // A focused button takes Enter; elsewhere the default button does.
        Button* target = nullptr;
        for (const auto& c : components_)
            if (auto* button = dynamic_cast<Button*>(c.get()))
                if (button->window_ && button->window_ == GetFocus()) target = button;
        if (!target) target = DefaultButton();
        if (target) {
            try {
                Click(*target);
            } catch (...) {
                handlerError_ = std::current_exception();
            }
        }
        return true;
    }
    case VK_ESCAPE:
        // No button of our forms is a cancel button, so Esc does nothing.
        return true;
    }
    return false;
}

ModalResult Form::ShowModal(HWND owner) {
    modalResult_ = mrNone;
    CreateWindowHandle(owner);
    const bool ownerWasEnabled = owner && !EnableWindow(owner, FALSE);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    // The first control in tab order that takes the focus gets it.
    if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) SetFocus(first);

    // Peek and wait rather than GetMessage: a handler run by a message sent from another
    // thread may set the result, and the loop must see it then, not at the next posted one.
    while (modalResult_ == mrNone && !handlerError_) {
        MSG msg;
        // A Unicode form's windows get what is typed as UTF-16, whatever the code page.
        if (!(Unicode ? PeekMessageW : PeekMessageA)(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The peek may have run a sent message's handler that set the result.
            if (modalResult_ != mrNone || handlerError_) break;
            MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            continue;
        }
        if (msg.message == WM_QUIT) {
            modalResult_ = mrCancel;
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (DialogKey(msg)) continue;
        TranslateMessage(&msg);
        if (Unicode) DispatchMessageW(&msg);
        else DispatchMessageA(&msg);
    }

    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (OnClose) {
        try {
            OnClose();
        } catch (...) {
            if (!handlerError_) handlerError_ = std::current_exception();
        }
    }
    DestroyWindow(window_);
    DestroyHandle();
    if (handlerError_) std::rethrow_exception(std::exchange(handlerError_, nullptr));
    return modalResult_;
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!form) return (IsWindowUnicode(window) ? DefWindowProcW : DefWindowProcA)(window, message, wParam, lParam);
    // Errors must not pass through the system's code: the modal loop raises them again.
    try {
        return form->HandleMessage(window, message, wParam, lParam);
    } catch (...) {
        form->handlerError_ = std::current_exception();
        return 0;
    }
}

LRESULT Form::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (AnswerFontMessage(window, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_COMMAND: {
        Control* control = ControlById(LOWORD(wParam));
        if (HIWORD(wParam) == BN_CLICKED) {
            if (Button* button = ButtonById(LOWORD(wParam))) Click(*button);
        } else if (auto* edit = dynamic_cast<Edit*>(control); edit && HIWORD(wParam) == EN_CHANGE && edit->OnChange) {
            edit->OnChange(*edit);
        } else if (auto* combo = dynamic_cast<ComboBox*>(control);
                   combo && HIWORD(wParam) == CBN_SELCHANGE && combo->OnChange) {
            combo->OnChange(*combo);
        }
        return 0;
    }
    case WM_CLOSE:
        modalResult_ = mrCancel;
        return 0;
    case WM_ACTIVATE:
        // Focus goes back to the control that had it when the form was last active.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(window, focus)) lastFocus_ = focus;
        } else if (lastFocus_ && IsWindow(lastFocus_)) {
            SetFocus(lastFocus_);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        lastFocus_ = nullptr;
        break;
    }
    return (Unicode ? DefWindowProcW : DefWindowProcA)(window, message, wParam, lParam);
}

}  // namespace winapp
