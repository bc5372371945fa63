// The language table: every text of the installer comes from it when the build carries one,
// with no English fallback for a missing key; keys are found in any case, and of a repeated
// key the entry that the table's sort puts first wins.
#include "tarvel_fixture.h"

namespace {

const std::vector<std::string> kFullTable = {
    "LangId=Testish",
    "CUI_Player_ModifyPin=T-ModifyPin",
    "CUI_Player_OldPin=T-OldPin",
    "CUI_Player_Return=T-Return",
    "CUI_Player_EnterPin=T-EnterPin",
    "CUI_Player_InvalidPin=T-InvalidPin",
    "CUI_Player_PinCaption=T-PinCaption",
    "CUI_Player_NewPin=T-NewPin",
    "CUI_TBaseUI3Form_btnOkMe=T-Ok",
    "CUI_TBaseUI3Form_btnCancelMe=T-Cancel",
    "RUI_Player_PinModifySuccess=T-Success",
    "RUI_Player_PinModifyFail=T-Fail",
    "RUI_SS_Install=T-Install",
    "RUI_SS_AskInstall=T-Ask <%s>",
};

// The fields stand in the order in which textsOf fills them and the tests list their expected
// texts. The lists are positional, so moving one field without the others would compare the wrong
// controls.
struct DialogTexts {
    std::string caption, lblOld, Label2, btnModify, Button2, Button1;
    bool operator==(const DialogTexts& o) const {
        return caption == o.caption && lblOld == o.lblOld && Label2 == o.Label2 && btnModify == o.btnModify &&
               Button2 == o.Button2 && Button1 == o.Button1;
    }
};

// GoogleTest prints both sides of a failed EXPECT_EQ with this, the six texts parted by bars, so
// an empty text still shows its place.
std::ostream& operator<<(std::ostream& out, const DialogTexts& t) {
    return out << "{" << t.caption << "|" << t.lblOld << "|" << t.Label2 << "|" << t.btnModify << "|" << t.Button2
               << "|" << t.Button1 << "}";
}

DialogTexts textsOf(const PasswordDialog& d) {
    using driver::windowText;
    return {windowText(d.form),      windowText(d.lblOld),  windowText(d.Label2),
            windowText(d.btnModify), windowText(d.Button2), windowText(d.Button1)};
}

}  // namespace

TEST_F(TarvelTest, EveryTextComesFromTheTable) {
    pack({"Sunset", "pw", true, kFullTable});
    auto p = start();
    const PasswordDialog d = waitForDialog(p.pid());
    ASSERT_TRUE(d.btnModify);
    // The values carry a "T-" that no built-in text has, so a text that did not come from the
    // table shows up here.
    EXPECT_EQ(textsOf(d), (DialogTexts{"T-PinCaption", "T-EnterPin", "T-NewPin", "T-ModifyPin", "T-Ok", "T-Cancel"}));
    press(d.btnModify);
    // press does not wait for the click to be handled, so the new texts are read only once the
    // panel is visible.
    ASSERT_TRUE(driver::waitUntil([&] { return IsWindowVisible(d.pnlNewPin) != FALSE; }));
    EXPECT_EQ(driver::windowText(d.btnModify), "T-Return");
    EXPECT_EQ(driver::windowText(d.lblOld), "T-OldPin");
    // This hides the new-password panel again, so that OK below only checks the password and asks
    // for no change.
    press(d.btnModify);

    type(d.edtPin, "wrong");
    press(d.Button2);
    HWND box = waitForBoxCaptioned("T-Install");
    ASSERT_TRUE(box);
    EXPECT_EQ(driver::readMessageBox(box).text, "T-InvalidPin");
    driver::pressBoxButton(box, IDOK);
    // The next wait takes a message box of this process by class alone, so the old one must be
    // gone or it would be found again.
    ASSERT_TRUE(driver::waitForWindowGone(box));

    type(d.edtPin, "pw");
    press(d.Button2);
    box = driver::waitForMessageBox(p.pid(), 15000);
    ASSERT_TRUE(box);
    const auto question = driver::readMessageBox(box);
    EXPECT_EQ(question.caption, "T-Install");
    // The title takes the place of %s in the table's "T-Ask <%s>".
    EXPECT_EQ(question.text, "T-Ask <Sunset>");
    driver::pressBoxButton(box, IDNO);
    EXPECT_EQ(p.wait(15000), 0);

    // The two outcome texts are reached without a real change: the third argument alone picks
    // "T-Success" for "1" and "T-Fail" for "0", and none.exe is just a path for the second one.
    for (const char* result : {"1", "0"}) {
        auto restarted = start(std::string("ModifiedPin \"") + dir.file("none.exe") + "\" " + result);
        box = driver::waitForMessageBox(restarted.pid(), 15000);
        ASSERT_TRUE(box);
        const auto info = driver::readMessageBox(box);
        EXPECT_EQ(info.caption, "T-Install");
        EXPECT_EQ(info.text, result[0] == '1' ? "T-Success" : "T-Fail");
        driver::pressBoxButton(box, IDOK);
        EXPECT_EQ(restarted.wait(15000), 0);
    }
}

TEST_F(TarvelTest, MissingKeysGiveEmptyTexts) {
    pack({"Sunset", "pw", true, {"LangId=Testish"}});
    auto p = start();
    const PasswordDialog d = waitForDialog(p.pid());
    ASSERT_TRUE(d.btnModify);
    // A value-initialized DialogTexts holds six empty strings, one for each control.
    EXPECT_EQ(textsOf(d), DialogTexts{});
    type(d.edtPin, "wrong");
    press(d.Button2);
    // The box has an empty caption here, so it is looked for by process and not by caption.
    HWND box = driver::waitForMessageBox(p.pid(), 15000);
    ASSERT_TRUE(box);
    EXPECT_EQ(driver::readMessageBox(box).caption, "");
    EXPECT_EQ(driver::readMessageBox(box).text, "");
    driver::pressBoxButton(box, IDOK);
    ASSERT_TRUE(driver::waitForWindowGone(box));
    type(d.edtPin, "pw");
    press(d.Button2);
    box = driver::waitForMessageBox(p.pid(), 15000);
    ASSERT_TRUE(box);
    EXPECT_EQ(driver::readMessageBox(box).text, "") << "an empty question";
    driver::pressBoxButton(box, IDNO);
    EXPECT_EQ(p.wait(15000), 0);
}

// Without a password the question comes first, and it shows both lookups at once: the lower-case
// rui_ss_askinstall gives its text, and the repeated install key gives its caption, "Second" and
// not "First".
TEST_F(TarvelTest, KeysAreFoundInAnyCaseAndTheSortDecidesARepeatedKey) {
    // Two entries of one name (under the table's comparison, which ignores case) change
    // places in the table's partition sort, so the later one of the resource comes first.
    pack({"Sunset", "", false, {"rui_ss_askinstall=Put %s in?", "RUI_SS_Install=First", "rui_ss_INSTALL=Second"}});
    auto p = start();
    const HWND box = driver::waitForMessageBox(p.pid(), 15000);
    ASSERT_TRUE(box);
    const auto info = driver::readMessageBox(box);
    EXPECT_EQ(info.caption, "Second");
    EXPECT_EQ(info.text, "Put Sunset in?");
    driver::pressBoxButton(box, IDNO);
    EXPECT_EQ(p.wait(15000), 0);
}
