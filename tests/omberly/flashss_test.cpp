// The movie unit's callbacks called directly, in a test program that carries no movie: the
// movie file's name, the runs that create nothing, and COM entered and left once per run.
#include "driver.h"
#include "saver/FlashSS.h"
#include "winapp/handles.h"

#include <gtest/gtest.h>

namespace {

TEST(MovieFilePath, ReplacesTheExtensionOfTheFileName) {
    struct Case {
        const wchar_t* program;
        const wchar_t* movie;
    } cases[] = {
        {L"C:\\WINDOWS\\Sunset.SCR", L"C:\\WINDOWS\\Sunset.swf"},
        {L"C:\\Saver.d\\Run", L"C:\\Saver.d\\Run.swf"},  // a dot in a folder is no extension
        {L"C:\\a.b\\c.d.scr", L"C:\\a.b\\c.d.swf"},      // the last dot counts
        {L"C:Run", L"C:Run.swf"},                        // after a drive's colon
        {L"C:\\Saver.", L"C:\\Saver.swf"},               // an empty extension is replaced
        {L"Saver.scr", L"Saver.swf"},
    };
    for (const Case& c : cases) EXPECT_EQ(MovieFilePath(c.program), c.movie);
}

// Whether this thread is in a COM apartment now: CoInitialize answers S_FALSE when it is.
bool inApartment() {
    const HRESULT hr = CoInitialize(nullptr);
    CoUninitialize();
    return hr == S_FALSE;
}

class FlashCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(inApartment());
        window.reset(CreateWindowExA(0, "STATIC", "saver", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                     nullptr, nullptr));
        ASSERT_NE(window.get(), nullptr);
    }

    // A movie file that a run would write for this program.
    std::wstring movieFile() const { return MovieFilePath(driver::widen(driver::selfDir() + "flashss_test.exe")); }

    winapp::Window window;
};

// Every mode enters COM once in on-create; on-destroy leaves it, whether or not anything
// was created. A program without the "SWF" resource writes nothing and makes no control.
TEST_F(FlashCallbacks, EachModeEntersComOnceAndCreatesNothingWithoutAMovie) {
    for (SaverMode mode : {smChangePassword, smPreview, smConfigure, smSaver}) {
        SCOPED_TRACE(int(mode));
        FlashOnCreate(window.get(), mode);
        // Left once, the thread is out of the apartment: it was entered exactly once.
        CoUninitialize();
        EXPECT_FALSE(inApartment());
        CoInitialize(nullptr);

        EXPECT_EQ(GetWindow(window.get(), GW_CHILD), nullptr) << "no movie host, no control";
        EXPECT_EQ(GetFileAttributesW(movieFile().c_str()), INVALID_FILE_ATTRIBUTES);

        FlashOnDestroy(window.get());
        EXPECT_FALSE(inApartment()) << "on-destroy leaves COM";
    }
}

// Without a control a tick touches nothing: what the window shows stays.
TEST_F(FlashCallbacks, TickWithoutControlLeavesTheWindowAlone) {
    FlashOnCreate(window.get(), smSaver);
    {
        const winapp::WindowDc dc(window.get());
        const winapp::GdiObject green(CreateSolidBrush(RGB(0, 200, 0)));
        RECT all{0, 0, 320, 240};
        FillRect(dc.get(), &all, static_cast<HBRUSH>(green.get()));
        GdiFlush();
        for (int i = 0; i < 3; ++i) FlashOnTimer(window.get());
        EXPECT_EQ(GetPixel(dc.get(), 10, 10), RGB(0, 200, 0));
        EXPECT_EQ(GetPixel(dc.get(), 200, 150), RGB(0, 200, 0));
    }
    FlashOnDestroy(window.get());
    FlashOnConfigure(window.get());  // does nothing, with any window
    EXPECT_FALSE(inApartment());
}

}  // namespace
