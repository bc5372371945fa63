// The main window of OmberlyMaker: a movie (checked at once, with what the player does not
// play of it, and previewed through our movie control), the title, the password and its
// change flag, the installer's language table, how the screensaver fills the screen, the two
// output files; then saverpack makes
// the screensaver and the installer, with an icon and version fields of one's own if given.
#pragma once

#include "winapp/forms.h"
#include "winapp/olecontainer.h"

#include <memory>
#include <string>
#include <vector>

class TMakerForm : public winapp::Form {
public:
    TMakerForm();
    ~TMakerForm() override;

    winapp::Edit& edtMovie = Find<winapp::Edit>("edtMovie");
    winapp::Edit& memNotes = Find<winapp::Edit>("memNotes");
    winapp::Panel& pnlPreview = Find<winapp::Panel>("pnlPreview");
    winapp::Edit& edtTitle = Find<winapp::Edit>("edtTitle");
    winapp::Edit& edtPassword = Find<winapp::Edit>("edtPassword");
    winapp::CheckBox& chkAllowChange = Find<winapp::CheckBox>("chkAllowChange");
    winapp::ComboBox& cmbLang = Find<winapp::ComboBox>("cmbLang");
    winapp::Edit& edtLangFile = Find<winapp::Edit>("edtLangFile");
    winapp::Edit& edtIcon = Find<winapp::Edit>("edtIcon");
    winapp::Edit& edtProduct = Find<winapp::Edit>("edtProduct");
    winapp::Edit& edtVersion = Find<winapp::Edit>("edtVersion");
    winapp::Edit& edtAuthor = Find<winapp::Edit>("edtAuthor");
    winapp::Edit& edtCopyright = Find<winapp::Edit>("edtCopyright");
    winapp::Edit& edtDescription = Find<winapp::Edit>("edtDescription");
    winapp::ComboBox& cmbScale = Find<winapp::ComboBox>("cmbScale");
    winapp::Edit& edtBarColor = Find<winapp::Edit>("edtBarColor");
    winapp::Edit& edtSaverOut = Find<winapp::Edit>("edtSaverOut");
    winapp::Edit& edtSetupOut = Find<winapp::Edit>("edtSetupOut");
    winapp::Button& btnMake = Find<winapp::Button>("btnMake");
    winapp::Button& btnTest = Find<winapp::Button>("btnTest");
    winapp::Edit& memResult = Find<winapp::Edit>("memResult");

private:
    void FormCreate();
    void MovieChanged();
    void LanguageChanged();
    void ChooseMovie();
    void ChooseTable();
    void ChooseIcon();
    void ChooseBarColor();
    // The scale mode or the bars' colour changed: the preview shows them at once.
    void FitChanged();
    void ChooseOutput(winapp::Edit& edit, const char* filterKey, const wchar_t* extension);
    void Make();
    void TestFullScreen();
    void ShowNotes();
    void ShowPreview(const std::string& movie);
    // The table chosen: a file of one's own, else one of those beside the program; empty for none.
    std::string ChosenTable() const;
    // Asks whether an existing output may be replaced; false leaves it.
    bool MayReplace(const std::string& path);
    // The icon and version options that both programs take.
    std::vector<std::wstring> Looks() const;
    // --scale and --bar-color of the screensaver, where they are not the defaults.
    std::vector<std::wstring> FitOptions() const;

    std::vector<std::string> tables_;  // beside the program, in the order of cmbLang after "none"
    std::string movieNotes_, tableNotes_;
    bool movieOk_ = false, tableOk_ = true;
    std::string proposedSaver_, proposedSetup_, proposedTitle_;
    std::unique_ptr<winapp::OleControl> preview_;
};
