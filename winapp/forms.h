// Modal forms built from a stored layout: a small stand-in for the class library's forms.
// A layout is a raw-data resource of text lines, one component a line:
//
//   Class Name Parent Left Top Width Height Property=Value ...
//
// The first line is the form itself (Parent "-"); the others name their parent. Values are
// numbers, identifiers (alTop, akLeft,akTop) or double-quoted texts in which "" stands for
// one double quote. Lines that start with ";" are comments.
//
// Components are objects first: properties live in them and may be changed before the form
// is shown. The windows are made when the form is shown modally and destroyed afterwards.
#pragma once

#include "winapp/handles.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace winapp {

enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

struct Font {
    std::string Name;
    int Height = 0;  // in pixels; negative: the character height without internal leading
    BYTE Charset = DEFAULT_CHARSET;
};

enum class Align { None, Top };
enum Anchors : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class Form;
class WinControl;

// A component of a form: a control with a place in its parent, a caption and a font.
class Control {
public:
    Control(Form& form, WinControl* parent, const std::string& name) : form_(form), parent_(parent), name_(name) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    WinControl* Parent() const { return parent_; }
    HWND Handle() const { return window_; }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // The control's font. While ParentFont is true it follows its parent's font.
    const winapp::Font& Font() const { return font_; }
    void SetFontName(const std::string& name);
    void SetFontCharset(BYTE charset);
    bool ParentFont = true;

    RECT Bounds() const { return {left_, top_, left_ + width_, top_ + height_}; }
    int TabOrder = 0;
    unsigned Anchors = akLeft | akTop;
    winapp::Align Align = winapp::Align::None;

protected:
    friend class Form;
    friend class WinControl;
    friend class LayoutReader;

    virtual const char* WindowClass() const = 0;
    virtual DWORD Style() const = 0;
    virtual DWORD ExStyle() const { return 0; }
    virtual void CreateHandle(HWND parentWindow);
    // Called when the caption or the font of a control with a window changes.
    virtual void Adjust() {}
    void DestroyHandle();
    void SetBounds(int left, int top, int width, int height);
    void FontChanged();
    // Lets the form make room for this control's text, once the form has its window.
    void FitForm();

    Form& form_;
    WinControl* parent_;
    std::string name_;
    std::string caption_;
    winapp::Font font_;
    GdiObject fontHandle_;
    HWND window_ = nullptr;
    int id_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int designWidth_ = 0;  // the layout's width, which a control that fits its text keeps at least
    int rightMargin_ = 0;  // distance to the parent's right edge, for akRight
    // Controls anchored to the right only stand in a chain from the parent's right edge: the
    // next one to the right (null: the edge) and the layout's gap to it.
    Control* rightNeighbour_ = nullptr;
    int rightGap_ = 0;
    // Controls anchored on the left keep clear of the control before them in their row: a
    // label or button that grows pushes them right, never left of their layout's place.
    Control* leftNeighbour_ = nullptr;
    int designLeft_ = 0;
};

// A control that holds other controls.
class WinControl : public Control {
public:
    using Control::Control;
    const std::vector<Control*>& Controls() const { return controls_; }

protected:
    friend class Control;
    friend class Form;
    friend class LayoutReader;
    void CreateChildren();
    // Places the top-aligned children one under the other and applies the anchors; returns
    // the height of the stack of visible top-aligned children.
    int AlignControls();
    // The width this control needs so that every visible child shows its whole text: the
    // left-anchored ones with the margin they have on the left also on their right, the
    // chain of right-anchored ones with its gaps, and a gap between the two.
    int NeededWidth() const;
    void ParentFontChanged();

    std::vector<Control*> controls_;  // in the order of the layout
};

class Panel : public WinControl {
public:
    using WinControl::WinControl;

protected:
    const char* WindowClass() const override;
    DWORD Style() const override { return WS_CHILD | WS_CLIPSIBLINGS; }
    DWORD ExStyle() const override { return WS_EX_CONTROLPARENT; }
    void CreateHandle(HWND parentWindow) override;
};

// Whether two controls of one parent overlap from top to bottom: they stand in one row.
bool SameRow(const Control& a, const Control& b);

// The size of a text on one line in a control's font, as the system's controls draw it, with
// what the last glyph reaches past its advance.
SIZE TextExtent(HFONT font, const std::string& text, bool unicode = false);

// A label sizes itself to its text in its font, on one line.
class Label : public Control {
public:
    using Control::Control;
    // "&" marks the key that, with Alt, moves the focus to the control after the label.
    bool ShowAccelChar = false;

protected:
    const char* WindowClass() const override { return "STATIC"; }
    DWORD Style() const override { return WS_CHILD | SS_LEFTNOWORDWRAP | (ShowAccelChar ? 0 : SS_NOPREFIX); }
    void Adjust() override;
};

class Edit : public Control {
public:
    using Control::Control;
    char PasswordChar = 0;
    bool MultiLine = false;  // several lines, with a vertical scroll bar
    bool ReadOnly = false;
    std::string Text() const { return Caption(); }
    // After each change of the text, by the user or the program.
    std::function<void(Control& sender)> OnChange;

protected:
    const char* WindowClass() const override { return "EDIT"; }
    DWORD Style() const override;
    DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
    void CreateHandle(HWND parentWindow) override;
};

class CheckBox : public Control {
public:
    using Control::Control;
    bool Checked() const;
    void SetChecked(bool checked);

protected:
    const char* WindowClass() const override { return "BUTTON"; }
    DWORD Style() const override { return WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX; }
    void CreateHandle(HWND parentWindow) override;

private:
    bool checked_ = false;
};

// A drop-down list to choose one of its items from.
class ComboBox : public Control {
public:
    using Control::Control;
    void SetItems(const std::vector<std::string>& items);
    int ItemIndex() const;  // -1: none
    void SetItemIndex(int index);
    // After the user chose another item.
    std::function<void(Control& sender)> OnChange;

protected:
    const char* WindowClass() const override { return "COMBOBOX"; }
    DWORD Style() const override { return WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST; }
    void CreateHandle(HWND parentWindow) override;

private:
    std::vector<std::string> items_;
    int index_ = -1;
};

class Button : public Control {
public:
    using Control::Control;
    bool Default = false;
    ModalResult Result = mrNone;
    std::function<void(Control& sender)> OnClick;

protected:
    const char* WindowClass() const override { return "BUTTON"; }
    DWORD Style() const override { return WS_CHILD | WS_TABSTOP | (Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON); }
    // A button grows to its caption and never shrinks below its layout's width; the form
    // then makes room for it.
    void Adjust() override;
};

// A top-level dialog form. It owns its components; its window exists only while it is shown.
class Form : public WinControl {
public:
    using Handler = std::function<void(Control& sender)>;

    // Makes a form of class T (derived from Form) and then runs its OnCreate handler, once
    // the whole object, its components and its fields exist.
    template <class T>
    static std::unique_ptr<T> Create() {
        auto form = std::make_unique<T>();
        if (form->onCreate_) form->onCreate_(*form);
        return form;
    }

    // Reads the stored layout resource of that name from the program's own module. Event
    // names in the layout are bound to handlers. A missing resource raises EResNotFound, a
    // malformed one EReadError.
    Form(const char* layoutResource, const std::map<std::string, Handler>& handlers);
    ~Form() override;

    // Every component of the form, in the order of the layout.
    const std::vector<std::unique_ptr<Control>>& Components() const { return components_; }
    // The component of that name and kind; EReadError when the layout lacks it.
    template <class T>
    T& Find(const std::string& name) const {
        for (const auto& c : components_)
            if (c->Name() == name)
                if (auto* found = dynamic_cast<T*>(c.get())) return *found;
        MissingComponent(name);
    }

    // Shows the form modally, owned by the given window, until a modal result is set. The
    // quit message ends the loop with mrCancel and is posted again for the caller's loop.
    ModalResult ShowModal(HWND owner);
    ModalResult Result() const { return modalResult_; }
    void SetModalResult(ModalResult result) { modalResult_ = result; }

    // Called when the modal loop has ended, while the windows still exist: what lives in
    // them (a hosted control) lets go of them here.
    std::function<void()> OnClose;

    // The client size follows the visible top-aligned panels while AutoSize is on.
    bool AutoSize = false;
    // Placed in the middle of the screen when shown, else at its stored place.
    bool ScreenCenter = false;
    // Texts (captions, items, what the user types) are UTF-8 and the windows Unicode ones,
    // so that a text shows whatever the system's ANSI code page; else they are of that code
    // page, as the installer's design has them. Set by the layout (Unicode=1).
    bool Unicode = false;

private:
    friend class Control;
    friend class LayoutReader;
    [[noreturn]] void MissingComponent(const std::string& name) const;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Tab, Enter and Esc, as a dialog takes them, and Alt with a caption's marked key;
    // true when the key was used.
    bool DialogKey(const MSG& msg);
    bool MnemonicKey(WPARAM key);
    void Click(Button& button);
    const char* WindowClass() const override { return className_.c_str(); }
    DWORD Style() const override { return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS; }
    DWORD ExStyle() const override { return WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT; }
    void CreateWindowHandle(HWND owner);
    void Realign();
    // Widens the form (within the screen's work area) until every text fits, then places
    // its controls again and keeps it in the middle of the screen when it is placed there.
    void FitToText();
    Button* ButtonById(int id) const;
    Control* ControlById(int id) const;
    Button* DefaultButton() const;

    std::string className_;
    std::vector<std::unique_ptr<Control>> components_;
    Handler onCreate_;
    ModalResult modalResult_ = mrNone;
    std::exception_ptr handlerError_;  // an error of an event handler, raised again by ShowModal
    HWND lastFocus_ = nullptr;
    bool fitting_ = false;  // FitToText moves controls, whose adjustment must not start it again
    int nextId_ = 100;      // control ids; none is IDOK or IDCANCEL, so Esc presses no button
};

}  // namespace winapp
