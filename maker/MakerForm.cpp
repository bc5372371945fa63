#include "maker/MakerForm.h"

#include "maker/makertexts.h"
#include "maker/saverpackrun.h"

#include "flashcontrol/createcontrol.h"
#include "flashcontrol/interface/ShockwaveFlashObjects_TLB.h"
#include "flashcontrol/moviefit.h"
#include "winapp/errors.h"
#include "winapp/systemtext.h"
#include "winapp/text.h"
#include "winapp/textconv.h"

#include <commdlg.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using maker::Text;

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

// The window's texts are UTF-8 (its layout says Unicode=1); the system takes UTF-16.
std::wstring Wide(const std::string& text) { return winapp::Utf8ToWide(text); }

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FolderOfProgram() {
    const std::string self = winapp::WideToUtf8(winapp::ProgramPath());
    return self.substr(0, self.find_last_of("\\/") + 1);
}

// The scale modes as saverpack names them, in the order of the list and of MovieScaleMode.
const wchar_t* const kScaleModes[] = {L"show-all", L"exact-fit", L"no-border", L"no-scale"};

// Six hexadecimal digits RRGGBB, after an optional #, as saverpack takes them; CLR_INVALID
// for anything else (the empty text included).
COLORREF BarColor(const std::string& text) {
    const std::string digits = text.rfind('#', 0) == 0 ? text.substr(1) : text;
    if (digits.size() != 6 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return CLR_INVALID;
    const unsigned long rgb = std::strtoul(digits.c_str(), nullptr, 16);
    return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

TMakerForm::TMakerForm()
    : Form("TMAKERFORM",
           {{"FormCreate", [this](winapp::Control&) { FormCreate(); }},
            {"MovieChanged", [this](winapp::Control&) { MovieChanged(); }},
            {"LanguageChanged", [this](winapp::Control&) { LanguageChanged(); }},
            {"ChooseMovie", [this](winapp::Control&) { ChooseMovie(); }},
            {"ChooseTable", [this](winapp::Control&) { ChooseTable(); }},
            {"ChooseIcon", [this](winapp::Control&) { ChooseIcon(); }},
            {"ChooseBarColor", [this](winapp::Control&) { ChooseBarColor(); }},
            {"FitChanged", [this](winapp::Control&) { FitChanged(); }},
            {"ChooseSaverOut", [this](winapp::Control&) { ChooseOutput(edtSaverOut, "MAK_Screensavers", L"scr"); }},
            {"ChooseSetupOut", [this](winapp::Control&) { ChooseOutput(edtSetupOut, "MAK_Programs", L"exe"); }},
            {"Make", [this](winapp::Control&) { Make(); }},
            {"TestFullScreen", [this](winapp::Control&) { TestFullScreen(); }}}) {
    // The hosted control lets go of its window before the window goes.
    OnClose = [this] { preview_.reset(); };
}

TMakerForm::~TMakerForm() = default;

void TMakerForm::FormCreate() {
    // Each caption is the table's text of MAK_ and the component's name, where it has one.
    for (const auto& c : Components()) {
        const std::string key = "MAK_" + c->Name(), text = Text(key);
        if (text != key) c->SetCaption(text);
    }
    SetCaption(Text("MAK_MakerForm"));
    // The complete tables beside the program, by their file names.
    std::vector<std::string> items{Text("MAK_NoTable")};
    WIN32_FIND_DATAW entry;
    const std::string folder = FolderOfProgram() + "lang\\";
    HANDLE search = FindFirstFileW(Wide(folder + "*.txt").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do tables_.push_back(winapp::WideToUtf8(entry.cFileName));
        while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    std::sort(tables_.begin(), tables_.end());
    for (const std::string& table : tables_) items.push_back(table.substr(0, table.size() - 4));
    cmbLang.SetItems(items);
    cmbLang.SetItemIndex(0);
    cmbScale.SetItems({Text("MAK_ShowAll"), Text("MAK_ExactFit"), Text("MAK_NoBorder"), Text("MAK_NoScale")});
    cmbScale.SetItemIndex(0);
    for (std::string& table : tables_) table = folder + table;
}

std::string TMakerForm::ChosenTable() const {
    const std::string own = edtLangFile.Text();
    if (!own.empty()) return own;
    const int index = cmbLang.ItemIndex();
    return index >= 1 && size_t(index) <= tables_.size() ? tables_[size_t(index) - 1] : std::string();
}

void TMakerForm::ShowNotes() {
    std::string text = movieNotes_;
    if (!tableNotes_.empty()) text += (text.empty() ? "" : "\r\n") + tableNotes_;
    memNotes.SetCaption(text);
    btnMake.SetEnabled(movieOk_ && tableOk_);
}

void TMakerForm::MovieChanged() {
    const std::string movie = edtMovie.Text();
    preview_.reset();
    movieOk_ = false;
    if (!IsFile(movie)) {
        movieNotes_ = movie.empty() ? "" : Text("MAK_NoSuchMovie");
        ShowNotes();
        return;
    }
    const maker::PackRun run = maker::RunSaverpack({L"check", L"--movie", Wide(movie)});
    movieOk_ = run.exitCode == 0;
    std::vector<std::string> notes;
    for (const std::string& line : run.lines)
        if (line != "the movie can be packed") notes.push_back(line);
    movieNotes_ = notes.empty() ? Text("MAK_PlaysAll") : Joined(notes);
    ShowNotes();
    if (!movieOk_) return;
    // Names for the results beside the movie, until the user gives others.
    const size_t slash = movie.find_last_of("\\/"), dot = movie.find_last_of('.');
    const std::string stem = movie.substr(0, dot != std::string::npos && dot > slash + 1 ? dot : movie.size());
    const std::string name = stem.substr(slash + 1);
    const auto propose = [](winapp::Edit& edit, std::string& proposed, const std::string& value) {
        if (edit.Text().empty() || edit.Text() == proposed) edit.SetCaption(proposed = value);
    };
    propose(edtTitle, proposedTitle_, name);
    propose(edtSaverOut, proposedSaver_, stem + ".scr");
    propose(edtSetupOut, proposedSetup_, stem + "-Setup.exe");
    ShowPreview(movie);
}

void TMakerForm::ShowPreview(const std::string& movie) {
    try {
        Microsoft::WRL::ComPtr<IOleObject> object;
        const HRESULT hr = flashcontrol::CreateControl(IID_IOleObject, reinterpret_cast<void**>(object.GetAddressOf()));
        if (FAILED(hr)) throw winapp::EOleError(winapp::SystemErrorText(DWORD(hr)), hr);
        auto control =
            std::make_unique<winapp::OleControl>(object.Get(), ShockwaveFlashObjects::DIID__IShockwaveFlashEvents);
        const RECT area = pnlPreview.Bounds();
        control->SetWidth(area.right - area.left);
        control->SetHeight(area.bottom - area.top);
        control->SetParentWindow(pnlPreview.Handle());
        control->SetProperty(ShockwaveFlashObjects::DISPID_Movie, Wide(movie));
        preview_ = std::move(control);
        FitChanged();
    } catch (const std::exception& e) {
        movieNotes_ += "\r\n" + Text("MAK_NoPreview") + ": " + winapp::WideToUtf8(winapp::AnsiToWide(e.what()));
        ShowNotes();
    }
}

void TMakerForm::LanguageChanged() {
    const std::string table = ChosenTable();
    tableOk_ = true;
    tableNotes_.clear();
    if (!table.empty()) {
        const maker::PackRun run = maker::RunSaverpack({L"check", L"--lang", Wide(table)});
        tableOk_ = run.exitCode == 0;
        std::vector<std::string> notes;
        for (const std::string& line : run.lines)
            if (line != "the table can be packed") notes.push_back(line);
        tableNotes_ = Joined(notes);
    }
    ShowNotes();
}

namespace {

// A file name from the system's open or save box, for the kind of file that filterKey names
// ("Icons (*.ico)"); empty when the user cancelled.
std::string AskFile(HWND owner, bool save, const std::string& filterKey, const wchar_t* extension,
                    const std::string& start) {
    wchar_t name[MAX_PATH * 4] = {};
    lstrcpynW(name, Wide(start).c_str(), int(std::size(name)));
    const std::wstring filter = Wide(Text(filterKey));
    const size_t open = filter.find(L'('), close = filter.find(L')');
    const std::wstring pattern =
        open != std::wstring::npos && close > open ? filter.substr(open + 1, close - open - 1) : L"*.*";
    const std::wstring filters =
        filter + L'\0' + pattern + L'\0' + Wide(Text("MAK_AllFiles")) + L'\0' + L"*.*" + L'\0' + L'\0';
    OPENFILENAMEW box{};
    box.lStructSize = sizeof box;
    box.hwndOwner = owner;
    box.lpstrFilter = filters.c_str();
    box.lpstrFile = name;
    box.nMaxFile = DWORD(std::size(name));
    box.lpstrDefExt = extension;
    box.Flags = OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | (save ? 0 : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? GetSaveFileNameW(&box) : GetOpenFileNameW(&box);
    return chosen ? winapp::WideToUtf8(name) : std::string();
}

}  // namespace

void TMakerForm::ChooseMovie() {
    const std::string movie = AskFile(Handle(), false, "MAK_Movies", L"swf", edtMovie.Text());
    if (!movie.empty()) edtMovie.SetCaption(movie);
}

void TMakerForm::ChooseTable() {
    const std::string table = AskFile(Handle(), false, "MAK_Tables", L"txt", edtLangFile.Text());
    if (!table.empty()) edtLangFile.SetCaption(table);
}

void TMakerForm::ChooseIcon() {
    const std::string icon = AskFile(Handle(), false, "MAK_Icons", L"ico", edtIcon.Text());
    if (!icon.empty()) edtIcon.SetCaption(icon);
}

void TMakerForm::ChooseBarColor() {
    static COLORREF custom[16];
    CHOOSECOLORW box{};
    box.lStructSize = sizeof box;
    box.hwndOwner = Handle();
    box.lpCustColors = custom;
    const COLORREF given = BarColor(edtBarColor.Text());
    box.rgbResult = given == CLR_INVALID ? RGB(0, 0, 0) : given;
    box.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorW(&box)) return;
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(box.rgbResult), GetGValue(box.rgbResult),
                  GetBValue(box.rgbResult));
    edtBarColor.SetCaption(text);
}

void TMakerForm::FitChanged() {
    if (!preview_) return;
    Microsoft::WRL::ComPtr<flashcontrol::IMovieFit> fit;
    if (FAILED(preview_->QueryInterface(flashcontrol::IID_IMovieFit, reinterpret_cast<void**>(fit.GetAddressOf()))))
        return;
    // A colour saverpack would refuse shows the movie's background until it is whole.
    fit->SetStageFit(DWORD(std::max(cmbScale.ItemIndex(), 0)), BarColor(edtBarColor.Text()));
}

std::vector<std::wstring> TMakerForm::FitOptions() const {
    std::vector<std::wstring> options;
    const int mode = cmbScale.ItemIndex();
    if (mode > 0 && size_t(mode) < std::size(kScaleModes))
        options.insert(options.end(), {L"--scale", kScaleModes[mode]});
    if (!edtBarColor.Text().empty()) options.insert(options.end(), {L"--bar-color", Wide(edtBarColor.Text())});
    return options;
}

void TMakerForm::ChooseOutput(winapp::Edit& edit, const char* filterKey, const wchar_t* extension) {
    const std::string file = AskFile(Handle(), true, filterKey, extension, edit.Text());
    if (!file.empty()) edit.SetCaption(file);
}

bool TMakerForm::MayReplace(const std::string& path) {
    if (GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    const std::string question = winapp::FormatOneString(Text("MAK_Replace"), path);
    return MessageBoxW(Handle(), Wide(question).c_str(), Wide(Caption()).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::vector<std::wstring> TMakerForm::Looks() const {
    std::vector<std::wstring> options;
    const std::pair<const wchar_t*, const winapp::Edit*> fields[] = {
        {L"--icon", &edtIcon},     {L"--product", &edtProduct},     {L"--version", &edtVersion},
        {L"--author", &edtAuthor}, {L"--copyright", &edtCopyright}, {L"--description", &edtDescription}};
    for (const auto& [option, edit] : fields)
        if (!edit->Text().empty()) options.insert(options.end(), {option, Wide(edit->Text())});
    return options;
}

void TMakerForm::Make() {
    const std::string saver = edtSaverOut.Text(), setup = edtSetupOut.Text();
    std::vector<std::string> result;
    const auto finish = [&] {
        memResult.SetCaption(Joined(result));
        btnTest.SetEnabled(IsFile(saver));
    };
    if (saver.empty() || setup.empty()) {
        result.push_back(Text("MAK_NeedOutputs"));
        return finish();
    }
    std::vector<std::wstring> saverArgs{L"saver", L"--movie", Wide(edtMovie.Text()), L"--out", Wide(saver)};
    const std::vector<std::wstring> looks = Looks(), fit = FitOptions();
    saverArgs.insert(saverArgs.end(), looks.begin(), looks.end());
    saverArgs.insert(saverArgs.end(), fit.begin(), fit.end());
    if (!MayReplace(saver)) return finish();
    saverArgs.push_back(L"--force");
    const maker::PackRun made = maker::RunSaverpack(saverArgs);
    result = made.lines;
    if (made.exitCode != 0) return finish();

    std::vector<std::wstring> setupArgs{L"installer",          L"--saver", Wide(saver), L"--title",
                                        Wide(edtTitle.Text()), L"--out",   Wide(setup)};
    // The password goes to saverpack's standard input: a command line is open to every
    // program of the user while saverpack runs.
    std::string password;
    if (!edtPassword.Text().empty()) {
        setupArgs.push_back(L"--password-stdin");
        password = edtPassword.Text() + "\n";
        if (chkAllowChange.Checked()) setupArgs.push_back(L"--allow-change");
    }
    const std::string table = ChosenTable();
    if (!table.empty()) setupArgs.insert(setupArgs.end(), {L"--lang", Wide(table)});
    setupArgs.insert(setupArgs.end(), looks.begin(), looks.end());
    if (!MayReplace(setup)) return finish();
    setupArgs.push_back(L"--force");
    const maker::PackRun packed = maker::RunSaverpack(setupArgs, password);
    result.insert(result.end(), packed.lines.begin(), packed.lines.end());
    finish();
}

void TMakerForm::TestFullScreen() {
    const std::wstring saver = Wide(edtSaverOut.Text());
    std::wstring commandLine = maker::QuoteArgument(saver) + L" /s";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(saver.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &started)) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    } else {
        memResult.SetCaption(winapp::WideToUtf8(winapp::AnsiToWide(winapp::SystemErrorText(GetLastError()))));
    }
}
