// Our movie control as its users meet it: registered with regsvr32, created by its class
// identifier, its properties through IDispatch, a movie loaded from a file that is deleted
// at once, and its picture painted into a device context that we hand it.
#include "driver.h"
#include "failalloc.h"
#include "fixtures.h"
#include "flashcontrol/createcontrol.h"
#include "flashcontrol/interface/ShockwaveFlashObjects_TLB.h"
#include "flashcontrol/monitorareas.h"
#include "flashcontrol/moviedamage.h"
#include "flashcontrol/moviefit.h"
#include "flashcontrol/moviesound.h"
#include "flashcontrol/playback.h"
#include "flashcontrol/waveout.h"
#include "recordingdevice.h"
#include "swfplayer/base/limits.h"
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/olecontainer.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <algorithm>
#include <functional>
#include <iterator>

using namespace ShockwaveFlashObjects;
using driver::TempDir;

namespace {

// The path is relative to a classes root, so the same text works under HKEY_CLASSES_ROOT and under
// the user's own Software\Classes key, which the per-user test passes as the root.
const char kClassKey[] = "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }
std::string shippedDll() { return driver::shipDir() + "OmberlyFlash.dll"; }

// Returns the exit code of regsvr32, which is 0 when the DLL's entry point succeeded; the tests
// read a nonzero code as a refusal. The quotes keep a path with spaces one argument. Callers pass
// /s as well, since without it regsvr32 reports its result in a message box that somebody has to
// close.
long regsvr32(const std::string& options, const std::string& dll = shippedDll()) {
    return driver::runAndWait("regsvr32.exe", options + " " + inQuotes(dll), 30000);
}

// The default value of a key under root, or "(none)" when the key is missing.
std::string defaultValue(HKEY root, const std::string& key) {
    // The size is in bytes and goes in as the room available. RegGetValueA makes sure that a
    // string it returns is terminated, so the buffer can become a std::string directly.
    char value[MAX_PATH * 2] = {};
    DWORD size = sizeof value;
    // A default value that was never set, one that is not a plain string and one too long for the
    // buffer also end here, so "(none)" means that no usable string was found, not strictly that
    // the key is absent.
    if (RegGetValueA(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "(none)";
    return value;
}

// HKEY_CLASSES_ROOT is the merged view of the machine's and the user's classes. A test that needs
// the user's entry by itself passes that root instead.
std::string registeredServer(HKEY root = HKEY_CLASSES_ROOT) {
    return defaultValue(root, std::string(kClassKey) + "\\InprocServer32");
}

// Windows file names ignore case, and the path in the registry need not be spelled as the test
// spells it.
bool samePath(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

// Whatever a test does to the class's registration, ours from the ship folder is back after it.
class RegistrationRestored {
public:
    // As a destructor this also runs when an ASSERT leaves the test early. The whole class key
    // goes first because registration is refused while another server's path stands in it, as the
    // test of another server shows. The result of the deletion is not checked: the key may already
    // be gone.
    ~RegistrationRestored() {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
        EXPECT_EQ(regsvr32("/s"), 0);
    }
};

// The order matters: the first check establishes that the shipped DLL is registered, so that the
// later "(none)" is the work of the unregistration and not the state the test began in.
TEST(ControlRegistration, RegsvrAddsAndRemovesOurRegistration) {
    RegistrationRestored restored;
    ASSERT_TRUE(samePath(registeredServer(), shippedDll())) << "the bench registered the shipped control";
    EXPECT_EQ(defaultValue(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\Control"), "");
    EXPECT_EQ(regsvr32("/u /s"), 0);
    EXPECT_EQ(registeredServer(), "(none)");
    EXPECT_EQ(regsvr32("/s"), 0);
    EXPECT_TRUE(samePath(registeredServer(), shippedDll()));
}

// Another server's registration of the class is neither overwritten nor removed: one made
// where ours never was, and one that took ours over (an installer rewrote InprocServer32 and
// left the rest of our class key, our marker included).
TEST(ControlRegistration, AnotherServersRegistrationIsNeitherOverwrittenNorRemoved) {
    // Both cases end with the same foreign path in InprocServer32. They differ in what surrounds
    // it: a class key holding nothing else, or our complete key with that one value replaced. The
    // second catches a control that recognises its registration by the marker alone.
    for (bool overOurs : {false, true}) {
        SCOPED_TRACE(overOurs ? "it rewrote ours" : "ours was never there");
        RegistrationRestored restored;
        if (overOurs) ASSERT_TRUE(samePath(registeredServer(), shippedDll()));
        else RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
        // The test makes no such file; the path serves as a string that differs from the shipped
        // DLL's.
        const std::string other = "C:\\Program Files\\Other\\player.ocx";
        winapp::RegistryKey key;
        // RegCreateKeyExA opens the subkey if it exists and creates it with its missing parents if
        // not, so one call serves both cases of the loop.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\InprocServer32").c_str(), 0, nullptr,
                                  0, KEY_WRITE, nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
        // The length of a REG_SZ value counts its terminating zero, hence the size plus one.
        RegSetValueExA(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()),
                       DWORD(other.size() + 1));
        key.reset();

        EXPECT_NE(regsvr32("/u /s"), 0) << "unregistration is refused";
        EXPECT_EQ(registeredServer(), other);
        EXPECT_NE(regsvr32("/s"), 0) << "registration is refused";
        EXPECT_EQ(registeredServer(), other);
    }
}

// The copy is asked three times, and the answers depend on which path is registered: it may not
// remove the shipped DLL's entry, it may replace it, and once the entry names the copy itself it
// may remove it. The temporary folder is declared after the restoring object, so it is destroyed
// before the shipped DLL is registered again.
TEST(ControlRegistration, AnotherCopyOfOurControlMovesTheRegistrationButCannotRemoveIt) {
    RegistrationRestored restored;
    TempDir dir;
    const std::string copy = dir.file("OmberlyFlash.dll");
    driver::copyFile(shippedDll(), copy);
    EXPECT_NE(regsvr32("/u /s", copy), 0);
    EXPECT_TRUE(samePath(registeredServer(), shippedDll())) << "the shipped one stays registered";
    EXPECT_EQ(regsvr32("/s", copy), 0);
    EXPECT_TRUE(samePath(registeredServer(), copy)) << "ours, moved";
    EXPECT_EQ(regsvr32("/u /s", copy), 0);
    EXPECT_EQ(registeredServer(), "(none)");
}

// With /n and /i:user, regsvr32 skips DllRegisterServer and calls DllInstall with the text "user";
// adding /u asks the same function to uninstall. The user's key is opened directly because the
// merged view under HKEY_CLASSES_ROOT would not tell whose entry was found.
TEST(ControlRegistration, PerUserRegistrationGoesUnderTheUsersClasses) {
    winapp::RegistryKey userClasses;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              userClasses.put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(regsvr32("/s /n /i:user"), 0);
    EXPECT_TRUE(samePath(registeredServer(userClasses.get()), shippedDll()));
    EXPECT_TRUE(samePath(registeredServer(), shippedDll())) << "the machine's registration is untouched";
    EXPECT_EQ(regsvr32("/u /s /n /i:user"), 0);
    EXPECT_EQ(registeredServer(userClasses.get()), "(none)");
}

// ---- the control object ----------------------------------------------------------------

class ControlTest : public ::testing::Test {
protected:
    // COM finds the DLL through the registry, so these tests run whatever control is registered at
    // that moment; this is why the registration tests have to put the shipped one back. The
    // IShockwaveFlash pointer is stored as an IDispatch, which works because that interface
    // derives from IDispatch.
    void SetUp() override {
        CoInitialize(nullptr);
        ASSERT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IShockwaveFlash,
                                   reinterpret_cast<void**>(flash.ReleaseAndGetAddressOf())),
                  S_OK);
    }
    // The control is released while COM is still initialised on this thread. Left to the member's
    // destructor, the release would come after CoUninitialize, which may already have unloaded the
    // DLL that holds its code.
    void TearDown() override {
        flash.Reset();
        CoUninitialize();
    }

    // The result belongs to the caller, who has to clear it: a text property comes back as an
    // allocated BSTR.
    HRESULT get(DISPID id, VARIANT* value) {
        DISPPARAMS none{};
        VariantInit(value);
        return flash->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr);
    }
    // Automation wants the new value of a property as a named argument whose identifier is
    // DISPID_PROPERTYPUT, so the one argument is also counted as the one named argument. The
    // exception record is optional and is filled when the answer is DISP_E_EXCEPTION.
    HRESULT put(DISPID id, VARIANT value, EXCEPINFO* exception = nullptr) {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{&value, &named, 1, 1};
        return flash->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, exception, nullptr);
    }
    static VARIANT text(const wchar_t* s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(s);
        return v;
    }
    // Turns a property of whatever type into text, so that one table of strings can hold all
    // expectations. VARIANT_ALPHABOOL makes a boolean read "True" or "False" instead of "-1" or
    // "0"; a VT_I4 of 1 reads "1". A null BSTR is a legal empty text and must not reach the
    // wstring constructor.
    std::wstring getText(DISPID id) {
        VARIANT v;
        EXPECT_EQ(get(id, &v), S_OK);
        VARIANT s;
        VariantInit(&s);
        VariantChangeType(&s, &v, VARIANT_ALPHABOOL, VT_BSTR);
        std::wstring out = s.bstrVal ? s.bstrVal : L"";
        VariantClear(&v);
        VariantClear(&s);
        return out;
    }

    // Filled by SetUp here, but by the test itself in OutOfMemoryTest, where the creation is part
    // of what is tested.
    Microsoft::WRL::ComPtr<IDispatch> flash;
};

TEST_F(ControlTest, PropertiesHaveTheirDefaultsNamesAndTypes) {
    struct Case {
        const wchar_t* name;
        DISPID id;
        VARTYPE type;
        const wchar_t* value;
    } cases[] = {
        {L"Playing", DISPID_Playing, VT_BOOL, L"True"},
        {L"Quality", DISPID_Quality, VT_I4, L"1"},
        {L"Loop", DISPID_Loop, VT_BOOL, L"True"},
        {L"Movie", DISPID_Movie, VT_BSTR, L""},
        {L"FrameNum", DISPID_FrameNum, VT_I4, L"-1"},
        {L"scale", DISPID_Scale, VT_BSTR, L"ShowAll"},
        {L"WMode", DISPID_WMode, VT_BSTR, L"Window"},
        {L"BackgroundColor", DISPID_BackgroundColor, VT_I4, L"-1"},
        {L"AllowNetworking", DISPID_AllowNetworking, VT_BSTR, L"all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(c.name);
        EXPECT_EQ(flash->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, c.id);
        VARIANT v;
        ASSERT_EQ(get(c.id, &v), S_OK);
        // The type is compared before the text, because getText converts: a number stored as a
        // string would read the same there.
        EXPECT_EQ(v.vt, c.type);
        VariantClear(&v);
        EXPECT_EQ(getText(c.id), c.value);
    }
    LPOLESTR unknown = const_cast<LPOLESTR>(L"NoSuchThing");
    DISPID id = 0;
    EXPECT_EQ(flash->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

// Values arrive as text, as a scripting host may send them. "0" converts to the number that
// Quality holds, while "high" has no numeric form and is refused.
TEST_F(ControlTest, PutConvertsToThePropertysTypeOrRefuses) {
    EXPECT_EQ(put(DISPID_Quality, text(L"0")), S_OK);
    EXPECT_EQ(getText(DISPID_Quality), L"0");
    EXPECT_EQ(put(DISPID_Quality, text(L"high")), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(getText(DISPID_Quality), L"0") << "a refused value changes nothing";
    EXPECT_EQ(put(DISPID_FlashVars, text(L"a=1&b=2")), S_OK);
    EXPECT_EQ(getText(DISPID_FlashVars), L"a=1&b=2");
    EXPECT_EQ(put(999, text(L"x")), DISP_E_MEMBERNOTFOUND);
    // A put that carries no value at all, which must be told apart from a put whose value cannot
    // be converted.
    DISPPARAMS positional{nullptr, nullptr, 0, 0};
    EXPECT_EQ(flash->Invoke(DISPID_Movie, IID_NULL, 0, DISPATCH_PROPERTYPUT, &positional, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
}

// A playable movie file made larger with zeros after the movie's end (which the player ignores).
void writePaddedMovie(const std::string& path, uint64_t size) {
    // Written without compression, so the zeros added below follow the movie's end tag directly
    // instead of a compressed stream. The size must be at least that of the movie, or setting the
    // end of the file would cut it short.
    driver::writeFile(path, fixtures::twoFrameMovie(swfwriter::Compression::kNone));
    // A share mode of 0 lets the file be opened only while nobody else has it open. The handle is
    // closed when the function returns, so the control can read the file afterwards.
    const winapp::FileHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(size);
    // SetEndOfFile acts at the current file position, so the position has to be moved first. The
    // file grows without the test holding or writing that many bytes. A failed ASSERT leaves this
    // helper but not the test that called it.
    ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.get()));
}

TEST_F(ControlTest, MovieThatCannotBePlayedIsRefusedWithAMessage) {
    TempDir dir;
    driver::writeFile(dir.file("junk.swf"), std::vector<uint8_t>{'n', 'o', 'p', 'e'});
    // Larger than the player takes: refused before anything is allocated for it.
    writePaddedMovie(dir.file("huge.swf"), swf::kMaxMovieBytes + 1);
    struct Case {
        std::string path;
        const char* textInMessage;
    } cases[] = {{dir.file("missing.swf"), "Cannot open the movie"},
                 {dir.file("junk.swf"), "cannot be played"},
                 {dir.file("huge.swf"), "cannot be played: the file is larger than 64 MB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        winapp::ExceptionInfo exception;
        const std::wstring path = driver::widen(c.path);
        // DISP_E_EXCEPTION tells the caller that the details are in the exception record. It is
        // asserted, as is the description's pointer, because the lines below build a string from
        // that pointer.
        ASSERT_EQ(put(DISPID_Movie, text(path.c_str()), exception.get()), DISP_E_EXCEPTION);
        ASSERT_NE(exception->bstrDescription, nullptr);
        const std::wstring description = exception->bstrDescription;
        EXPECT_NE(description.find(driver::widen(c.textInMessage)), std::wstring::npos);
        EXPECT_NE(description.find(path), std::wstring::npos) << "the message names the file";
        EXPECT_EQ(getText(DISPID_Movie), L"");
    }
}

// The test build of our DLL whose allocations fail on demand (failalloc.cpp), in this process:
// a method that runs out of memory answers E_OUTOFMEMORY, and nothing is thrown at its caller.
class OutOfMemoryTest : public ControlTest {
protected:
    // ControlTest::SetUp is deliberately not called: it would create the registered control. Here
    // the class factory comes straight from the DLL's DllGetClassObject, so no registration is
    // involved, and flash stays empty until the test creates a control.
    void SetUp() override {
        CoInitialize(nullptr);
        ASSERT_TRUE(dll);
        const auto getClassObject =
            winapp::ProcAddress<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(dll.get(), "DllGetClassObject");
        ASSERT_NE(getClassObject, nullptr);
        ASSERT_EQ(getClassObject(CLSID_ShockwaveFlash, IID_IClassFactory,
                                 reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
                  S_OK);
    }
    // The factory and then the control must be released here. The module is a member of this class
    // and flash one of the base class, so by destructors alone the DLL would be freed before the
    // control whose code lies in it.
    void TearDown() override {
        factory.Reset();
        ControlTest::TearDown();
    }

    // Loaded when the fixture is constructed, before SetUp runs, and freed when it is destroyed,
    // after TearDown.
    winapp::Module dll{LoadLibraryA((driver::selfDir() + "OmberlyFlashFailAlloc.dll").c_str())};
    Microsoft::WRL::ComPtr<IClassFactory> factory;
};

TEST_F(OutOfMemoryTest, MethodsAnswerOutOfMemoryAndTheControlStaysUsable) {
    {
        // From 1 byte on, each request made through the replaced operator new fails, so creating
        // the control cannot succeed. The limit ends with the block, and the same factory is then
        // asked again.
        const AllocationsFailFrom everything(1);
        EXPECT_EQ(
            factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(flash.ReleaseAndGetAddressOf())),
            E_OUTOFMEMORY);
        EXPECT_EQ(flash.Get(), nullptr);
    }
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(flash.ReleaseAndGetAddressOf())),
              S_OK);
    TempDir dir;
    const std::wstring movie = driver::widen(dir.file("movie.swf"));
    // The file has 2,097,152 bytes and the limit below is 1,048,576, so a buffer for the whole
    // file fails while small requests, such as those for strings, still succeed. The later load
    // without the limit shows that the failed one left the control usable.
    writePaddedMovie(dir.file("movie.swf"), 2u << 20);
    {
        const AllocationsFailFrom large(1u << 20);
        EXPECT_EQ(put(DISPID_Movie, text(movie.c_str())), E_OUTOFMEMORY) << "the file's bytes cannot be held";
        EXPECT_EQ(getText(DISPID_Movie), L"") << "no movie is loaded";
    }
    EXPECT_EQ(put(DISPID_Movie, text(movie.c_str())), S_OK);
    EXPECT_EQ(getText(DISPID_Movie), movie);
}

// ---- hosted and painting ---------------------------------------------------------------

// A bitmap in a memory DC, pre-filled white.
struct Canvas : driver::DibCanvas {
    // White is neither of the fixture's colours nor the black around monitor areas, so a pixel
    // that was never painted cannot pass for a painted one.
    Canvas(int width, int height) : DibCanvas(width, height, 0xFFFFFFu) {}
};

// For pixels of a rendered picture, which may differ slightly from the exact colour. Pixels that
// must be untouched, or black around the areas, are compared exactly instead.
bool looksLike(uint32_t actual, uint32_t expected) { return driver::colorDistance(actual, expected) <= 8; }

class HostedControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        // The window lacks WS_VISIBLE, so it never appears on the screen; it merely gives the
        // control a parent.
        parent.reset(CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    }
    void TearDown() override {
        // The control's window is a child of the parent, so the control goes first, and both go
        // before COM is closed.
        control.reset();
        parent.reset();
        CoUninitialize();
    }

    // The control hosted at width × height with the fixture loaded from a file that is
    // deleted as soon as the load returns.
    void loadFixture(int width, int height) {
        // The size and the parent are set before the movie, so the load meets a control that
        // already has its window. The file may be deleted right after the property is set, which
        // requires the control to have read what it needs by then.
        control = std::make_unique<winapp::OleControl>(CLSID_ShockwaveFlash, DIID__IShockwaveFlashEvents);
        control->SetWidth(width);
        control->SetHeight(height);
        control->SetParentWindow(parent.get());
        const std::string file = dir.file("fixture.swf");
        driver::writeFile(file, fixtures::twoFrameMovie());
        control->SetProperty(DISPID_Movie, driver::widen(file));
        EXPECT_TRUE(DeleteFileA(file.c_str())) << "the control holds no handle on the file";
    }

    // Paints into canvas, with its origin moved to (dx, dy), until check holds.
    bool paintsUntil(Canvas& canvas, int dx, int dy, const std::function<bool()>& check,
                     DWORD timeoutMs = driver::kDefaultTimeout) {
        return driver::waitUntil(
            [&] {
                // The origin is set to an absolute position, not shifted, so repeating this on
                // each try does not make the picture drift. The canvas is read in bitmap pixels,
                // which is why the checks add dx and dy themselves.
                SetViewportOrgEx(canvas.dc(), dx, dy, nullptr);
                control->PaintTo(canvas.dc());
                return check();
            },
            timeoutMs);
    }

    TempDir dir;
    winapp::Window parent;
    std::unique_ptr<winapp::OleControl> control;
};

TEST_F(HostedControlTest, PaintsItsPictureOverItsWholeSizeAtTheContextsOrigin) {
    // The window is wider than the stage's 4:3, so bars appear. The scale is min(400/400, 240/300)
    // = 0.8, the stage becomes 320 pixels wide and starts at x 40. The square's centre lies at
    // (120, 120) in frame 1 and at (280, 120) in frame 2, and the points at x 10 and x 390 fall
    // into the bars.
    const int w = 400, h = 240, dx = 30, dy = 20;
    loadFixture(w, h);
    ASSERT_NE(control->Handle(), nullptr);
    RECT own{};
    GetClientRect(control->Handle(), &own);
    EXPECT_EQ(own.right, w);
    EXPECT_EQ(own.bottom, h);

    // The 10 spare pixels on the right and below leave room for the check just past the control's
    // corner, at (430, 260) of a 440 by 270 canvas.
    Canvas canvas(w + dx + 10, h + dy + 10);
    const POINT left = fixtures::leftSquare(w, h), right = fixtures::rightSquare(w, h);
    // Both places are looked at, so a frame counts when the square stands in one and plain
    // background in the other. The parameter first is captured by value because the returned check
    // outlives the call; the canvas and the points belong to the test and can be referred to.
    auto frameShows = [&](bool first) {
        return [&, first] {
            return looksLike(canvas.at(dx + left.x, dy + left.y), first ? fixtures::kSquare : fixtures::kBackground) &&
                   looksLike(canvas.at(dx + right.x, dy + right.y), first ? fixtures::kBackground : fixtures::kSquare);
        };
    };
    EXPECT_TRUE(paintsUntil(canvas, dx, dy, frameShows(true)));
    EXPECT_TRUE(paintsUntil(canvas, dx, dy, frameShows(false))) << "the movie plays by itself";
    // "Show all": the stage in the middle, the background colour in the bars beside it.
    for (POINT p : {POINT{0, 0}, POINT{w - 1, h - 1}, POINT{10, h / 2}, POINT{w - 10, h / 2}})
        EXPECT_TRUE(looksLike(canvas.at(dx + p.x, dy + p.y), fixtures::kBackground)) << p.x << "," << p.y;
    // Nothing outside the control's size, nothing before the origin.
    EXPECT_EQ(canvas.at(dx - 1, dy - 1), 0xFFFFFFu);
    EXPECT_EQ(canvas.at(dx + w, dy + h), 0xFFFFFFu);
}

// The host's fit through our own interface, also while the movie plays: the bars take their
// colour, and a stretched stage fills the control; what is no fit is refused and changes nothing.
TEST_F(HostedControlTest, PlacesTheMovieAsItsHostSays) {
    const int w = 400, h = 240;  // show all: the 400 x 300 stage at 320 x 240, bars 40 pixels wide
    loadFixture(w, h);
    Microsoft::WRL::ComPtr<flashcontrol::IMovieFit> fit;
    ASSERT_HRESULT_SUCCEEDED(
        control->QueryInterface(flashcontrol::IID_IMovieFit, reinterpret_cast<void**>(fit.GetAddressOf())));
    Canvas canvas(w, h);
    const POINT bar{10, h / 2};
    ASSERT_TRUE(paintsUntil(canvas, 0, 0, [&] { return looksLike(canvas.at(bar.x, bar.y), fixtures::kBackground); }));
    EXPECT_EQ(fit->SetStageFit(4, CLR_INVALID), E_INVALIDARG);
    EXPECT_EQ(fit->SetStageFit(flashcontrol::kScaleShowAll, 0x01000000), E_INVALIDARG);
    ASSERT_EQ(fit->SetStageFit(flashcontrol::kScaleShowAll, RGB(0, 0xFF, 0x80)), S_OK);
    EXPECT_TRUE(paintsUntil(canvas, 0, 0, [&] { return looksLike(canvas.at(bar.x, bar.y), 0x00FF80); }));
    // Stretched: stage (10, 150) is where the bar was, the square's middle (100, 150) at (100, 120).
    ASSERT_EQ(fit->SetStageFit(flashcontrol::kScaleExactFit, RGB(0, 0xFF, 0x80)), S_OK);
    EXPECT_TRUE(paintsUntil(canvas, 0, 0, [&] {
        return looksLike(canvas.at(bar.x, bar.y), fixtures::kBackground) &&
               looksLike(canvas.at(100, 120), fixtures::kSquare);
    }));
}

TEST_F(HostedControlTest, StoppedMovieKeepsItsPicture) {
    loadFixture(200, 150);
    Canvas canvas(200, 150);
    const POINT left = fixtures::leftSquare(200, 150);
    // Waits for a real picture before stopping, so that what is compared later is a frame of the
    // movie and not the white canvas.
    ASSERT_TRUE(paintsUntil(canvas, 0, 0, [&] { return looksLike(canvas.at(left.x, left.y), fixtures::kSquare); }));
    VARIANT stop;
    VariantInit(&stop);
    stop.vt = VT_BOOL;
    stop.boolVal = VARIANT_FALSE;
    control->SetProperty(DISPID_Playing, stop);
    // Painted once more after the stop, since the movie may have moved on between the last paint
    // and the stop. The comparison starts from this picture, whichever frame it is.
    control->PaintTo(canvas.dc());
    const uint32_t stoppedAt = canvas.at(left.x, left.y);
    // Six frames' time: a playing movie would have changed the picture three times.
    EXPECT_FALSE(paintsUntil(
        canvas, 0, 0, [&] { return canvas.at(left.x, left.y) != stoppedAt; }, 1500));
}

// What changed in the picture, as the control tells a host that copies it elsewhere: first
// the whole picture, then, as the square moves, where it was and where it is, and nothing
// while the movie is stopped.
TEST_F(HostedControlTest, TellsWhereItsPictureChangedAndNothingWhileStill) {
    const int w = 400, h = 300;  // the fixture's stage, pixel for pixel
    loadFixture(w, h);
    Microsoft::WRL::ComPtr<flashcontrol::IMovieDamage> damage;
    ASSERT_HRESULT_SUCCEEDED(
        control->QueryInterface(flashcontrol::IID_IMovieDamage, reinterpret_cast<void**>(damage.GetAddressOf())));
    RECT rects[flashcontrol::kMaxMovieDamageRects + 4];
    UINT count = 0;
    EXPECT_EQ(damage->TakeDamage(nullptr, 4, &count), E_POINTER);
    EXPECT_EQ(damage->TakeDamage(rects, 4, nullptr), E_POINTER);
    EXPECT_EQ(damage->TakeDamage(rects, 0, &count), E_INVALIDARG);
    auto covers = [&](const RECT& r) {
        return std::any_of(rects, rects + count, [&](const RECT& d) {
            return d.left <= r.left && d.top <= r.top && d.right >= r.right && d.bottom >= r.bottom;
        });
    };
    // A host's paint tells the control the size its pictures are wanted at.
    Canvas canvas(w, h);
    auto taken = [&](UINT capacity) {
        return [&, capacity] {
            control->PaintTo(canvas.dc());
            return damage->TakeDamage(rects, capacity, &count) == S_OK;
        };
    };
    // The first picture is new everywhere.
    ASSERT_TRUE(driver::waitUntil(taken(UINT(std::size(rects)))));
    EXPECT_LE(count, flashcontrol::kMaxMovieDamageRects);
    EXPECT_TRUE(covers(RECT{0, 0, w, h}));
    // The next ones only where the square was and is.
    ASSERT_TRUE(driver::waitUntil(taken(1)));
    ASSERT_EQ(count, 1u);
    EXPECT_TRUE(covers(RECT{50, 100, 150, 200}) && covers(RECT{250, 100, 350, 200}))
        << rects[0].left << "," << rects[0].top << " " << rects[0].right << "," << rects[0].bottom;
    EXPECT_LT((rects[0].right - rects[0].left) * (rects[0].bottom - rects[0].top), w * h / 2);
    // Stopped: nothing changes any more, over six frames' time.
    VARIANT stop;
    VariantInit(&stop);
    stop.vt = VT_BOOL;
    stop.boolVal = VARIANT_FALSE;
    control->SetProperty(DISPID_Playing, stop);
    driver::waitUntil([] { return false; }, 300);  // what was on its way arrives
    taken(UINT(std::size(rects)))();
    EXPECT_FALSE(driver::waitUntil(taken(UINT(std::size(rects))), 1500));
}

}  // namespace

// ---- a window across monitors ------------------------------------------------------------

namespace {

// RECT has no comparison operator, and as text a failed expectation prints the coordinates of both
// lists.
std::string text(const std::vector<RECT>& rects) {
    std::string s;
    for (const RECT& r : rects)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ")";
    return s;
}

TEST(MonitorAreas, OneAreaPerMonitorTheClientCoversElseTheWholeClient) {
    const std::vector<RECT> sideBySide{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    // The expected areas are the overlaps of client and monitor, moved so that the client's corner
    // is (0, 0). For the client starting at x -1280, the monitor from 0 to 1920 becomes 1280 to
    // 3200. They keep the order of the monitors, and two identical monitors give one area. The
    // client on no monitor, from -5000 to -4800, still gets its full 200 by 100.
    const struct {
        const char* what;
        RECT client;
        std::vector<RECT> monitors;
        std::vector<RECT> expected;
    } cases[] = {
        {"one monitor", {0, 0, 1920, 1080}, {{0, 0, 1920, 1080}}, {{0, 0, 1920, 1080}}},
        {"two side by side", {0, 0, 3200, 1080}, sideBySide, {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}},
        {"one left of the primary",
         {-1280, 0, 1920, 1080},
         {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}},
         {{1280, 0, 3200, 1080}, {0, 0, 1280, 1024}}},
        {"one above the primary",
         {0, -768, 1024, 768},
         {{0, 0, 1024, 768}, {0, -768, 1024, 0}},
         {{0, 768, 1024, 1536}, {0, 0, 1024, 768}}},
        {"mirrored", {0, 0, 1920, 1080}, {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {{0, 0, 1920, 1080}}},
        {"a preview on the second monitor", {2000, 100, 2152, 212}, sideBySide, {{0, 0, 152, 112}}},
        {"a window on no monitor", {-5000, -5000, -4800, -4900}, sideBySide, {{0, 0, 200, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(flashcontrol::MonitorAreas(c.client, c.monitors)), text(c.expected));
    }
}

// Monitors of two sizes: each shows the whole movie in "show all" at its own size, each size
// is rendered once, and what no monitor shows is black.
TEST(MonitorPictures, EachAreaShowsTheWholeMovieRenderedOncePerSize) {
    flashcontrol::Playback playback;
    const auto movie = fixtures::twoFrameMovie();
    std::string why;
    ASSERT_TRUE(playback.Load(movie.data(), movie.size(), &why)) << why;
    const std::vector<RECT> areas{{0, 0, 400, 300}, {400, 0, 800, 300}, {800, 0, 1000, 150}};
    std::vector<SIZE> sizes;
    for (const RECT& area : areas) sizes.push_back(flashcontrol::PictureSize(area));
    Canvas canvas(1000, 300);
    flashcontrol::PaintPictures(canvas.dc(), 1000, 300, areas, playback.Render(sizes));
    EXPECT_EQ(playback.RenderCount(), 2u);
    for (const RECT& area : areas) {
        const int w = area.right - area.left, h = area.bottom - area.top;
        const POINT square = fixtures::leftSquare(w, h), background = fixtures::background(w, h);
        EXPECT_TRUE(looksLike(canvas.at(area.left + square.x, area.top + square.y), fixtures::kSquare)) << text({area});
        EXPECT_TRUE(looksLike(canvas.at(area.left + background.x, area.top + background.y), fixtures::kBackground))
            << text({area});
    }
    EXPECT_EQ(canvas.at(900, 200), 0u) << "below the smaller monitor";
    EXPECT_FALSE(playback.NeedsRender(sizes));
    flashcontrol::PaintPictures(canvas.dc(), 1000, 300, areas, playback.Render(sizes));
    EXPECT_EQ(playback.RenderCount(), 2u) << "an unchanged movie is shown again, not rendered";
}

}  // namespace

// ---- sound ---------------------------------------------------------------------------------

namespace {

// Our control linked in, its sound going to a recording, hosted in a window of the test's.
class ControlSoundTest : public ::testing::Test {
public:  // the cases of ControlSoundStops act on it
    // The control is created by a direct call, without COM's registry lookup, because this is how
    // the test can pass in its own way of opening a device. No parent window is set here: each
    // test decides whether and when the control gets one, since that decides whether there is
    // sound.
    void SetUp() override {
        CoInitialize(nullptr);
        parent.reset(CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
        Microsoft::WRL::ComPtr<IOleObject> object;
        ASSERT_EQ(flashcontrol::CreateControl(IID_IOleObject, reinterpret_cast<void**>(object.GetAddressOf()),
                                              recording::opener(rec)),
                  S_OK);
        control = std::make_unique<winapp::OleControl>(object.Get(), DIID__IShockwaveFlashEvents);
        control->SetWidth(200);
        control->SetHeight(150);
    }
    void TearDown() override {
        control.reset();
        parent.reset();
        CoUninitialize();
    }

    // Each call writes the same file and sets the same path, and the control still takes it as a
    // new movie. The file is left in place, so a case can load it again to resume.
    void load() {
        driver::writeFile(dir.file("fixture.swf"), fixtures::twoFrameMovie());
        control->SetProperty(DISPID_Movie, driver::widen(dir.file("fixture.swf")));
    }
    // The permission is not a property of the control but a call on an interface of its own,
    // reached through QueryInterface.
    void allowSound(bool allowed) {
        Microsoft::WRL::ComPtr<flashcontrol::IMovieSound> sound;
        ASSERT_EQ(
            control->QueryInterface(flashcontrol::IID_IMovieSound, reinterpret_cast<void**>(sound.GetAddressOf())),
            S_OK);
        EXPECT_EQ(sound->AllowSound(allowed ? TRUE : FALSE), S_OK);
    }
    // A VARIANT's true is VARIANT_TRUE, which is -1, and not the 1 of a C++ bool.
    static VARIANT boolean(bool value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    // The n-th device opened receives frames.
    bool deviceReceives(int n) {
        // Devices are counted from 1 in the order they were opened. The size is tested before the
        // element is read, and both use one copy of the state, as the audio thread may change the
        // recording in between.
        return driver::waitUntil([&] {
            const recording::Recording::State s = rec->state();
            return s.samplesByDevice.size() >= size_t(n) && s.samplesByDevice[size_t(n - 1)] > 0;
        });
    }

    TempDir dir;
    winapp::Window parent;
    // It plays 20 buffers as they come, then keeps its queue full until it closes.
    std::shared_ptr<recording::Recording> rec = std::make_shared<recording::Recording>(20);
    std::unique_ptr<winapp::OleControl> control;
};

TEST_F(ControlSoundTest, MovieInItsWindowPlaysItsSoundAndAMovieWithoutSoundPlaysSilence) {
    control->SetParentWindow(parent.get());
    load();
    ASSERT_TRUE(deviceReceives(1));
    const recording::Recording::State s = rec->state();
    EXPECT_EQ(s.opens, 1);
    EXPECT_EQ(s.closes, 0);
    // The fixture movie has no sound, yet its device is opened and fed with zeros. The wait above
    // guarantees that at least some samples are there, without which this check would hold for
    // nothing.
    EXPECT_TRUE(std::all_of(s.samples.begin(), s.samples.end(), [](int16_t v) { return v == 0; }));
}

// A movie that plays a sound (a level of 5000 on both channels, looping) gets it to the
// device as the player mixes it.
TEST_F(ControlSoundTest, MovieWithASoundReachesTheDevice) {
    swfwriter::Movie m(8, swfwriter::Rect{0, 2000, 0, 2000}, 10.0);
    swfwriter::Bytes level;
    // The bytes 0x88 0x13 are 0x1388 = 5000 with the low byte first. 441 samples of two bytes each
    // are one channel lasting 10 ms at 44,100 samples per second.
    for (int i = 0; i < 441; ++i) level.insert(level.end(), {0x88, 0x13});  // 5000
    m.defineSound(1, swfwriter::soundFormat(swf::kCodecPcmLittle, swf::kRate44k, true, false), 441, level);
    swfwriter::SoundStyle looping;
    // At 10 ms a pass, 65,535 passes last about eleven minutes, so the sound does not run out
    // while the test is waiting.
    looping.loops = 65535;
    m.startSound(1, looping);
    m.showFrame();
    driver::writeFile(dir.file("sound.swf"), m.finish());
    control->SetParentWindow(parent.get());
    control->SetProperty(DISPID_Movie, driver::widen(dir.file("sound.swf")));
    ASSERT_TRUE(driver::waitUntil([&] {
        const std::vector<int16_t> got = rec->state().samples;
        // One whole pass of the sound, 441 samples, on both channels of the device: 882 values.
        // Zeros are not counted, as silence may precede the sound.
        return std::count(got.begin(), got.end(), int16_t(5000)) >= 2 * 441;
    }));
    const std::vector<int16_t> got = rec->state().samples;
    // A constant level makes faults of the mixing visible: a changed volume, a blend between
    // samples or swapped bytes would give values other than 0 and 5000.
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](int16_t v) { return v == 0 || v == 5000; }));
}

// Whatever ends the movie's run in its window closes the device before the call returns; a
// movie that runs again opens another.
struct SoundStop {
    // Also the name of the test case, so it has to consist of letters, digits and underscores, as
    // GoogleTest requires.
    const char* what;
    std::function<void(ControlSoundTest&)> stop;
    std::function<void(ControlSoundTest&)> resume;  // null: nothing plays again
};

// GoogleTest does not allow TEST_F and TEST_P on one fixture class, so the parameter is added in a
// class derived from it, which keeps the helpers shared.
class ControlSoundStops : public ControlSoundTest, public ::testing::WithParamInterface<SoundStop> {};

TEST_P(ControlSoundStops, DeviceClosesAtOnce) {
    control->SetParentWindow(parent.get());
    load();
    ASSERT_TRUE(deviceReceives(1));
    GetParam().stop(*this);
    // Read directly, without waiting: a device closed a moment later by another thread would fail
    // here. The pause that follows is for the opposite mistake, a device opened again after the
    // stop.
    EXPECT_EQ(rec->state().closes, 1);
    Sleep(200);
    EXPECT_EQ(rec->state().opens, 1) << "nothing opens it again";
    if (!GetParam().resume) return;
    GetParam().resume(*this);
    EXPECT_TRUE(deviceReceives(2));
}

// The sound of a movie replaced by another stops before the new movie's starts.
TEST_F(ControlSoundTest, AnotherMovieClosesTheDeviceAndOpensANewOne) {
    control->SetParentWindow(parent.get());
    load();
    ASSERT_TRUE(deviceReceives(1));
    // The old device must be closed when this call returns, but the new one may take its time, so
    // the first is checked at once and the second is waited for.
    load();
    EXPECT_EQ(rec->state().closes, 1);
    EXPECT_TRUE(deviceReceives(2));
}

// The cases that resume undo their own stop. The last two leave nothing to resume: releasing the
// control empties the pointer, and the destroyed host window is first released from its owner so
// that TearDown does not destroy it a second time.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlSoundStops,
    ::testing::Values(
        SoundStop{"Stopped",
                  [](ControlSoundTest& t) { t.control->SetProperty(DISPID_Playing, ControlSoundTest::boolean(false)); },
                  [](ControlSoundTest& t) { t.control->SetProperty(DISPID_Playing, ControlSoundTest::boolean(true)); }},
        SoundStop{"SoundNotAllowed", [](ControlSoundTest& t) { t.allowSound(false); },
                  [](ControlSoundTest& t) { t.allowSound(true); }},
        SoundStop{"MovieUnloaded", [](ControlSoundTest& t) { t.control->SetProperty(DISPID_Movie, std::wstring()); },
                  [](ControlSoundTest& t) { t.load(); }},
        SoundStop{"ControlReleased", [](ControlSoundTest& t) { t.control.reset(); }, nullptr},
        SoundStop{"HostWindowDestroyed", [](ControlSoundTest& t) { DestroyWindow(t.parent.release()); }, nullptr}),
    [](const ::testing::TestParamInfo<SoundStop>& info) { return std::string(info.param.what); });

// A movie that is not shown in a window of its own, or whose host said no before the load,
// never opens the device.
TEST_F(ControlSoundTest, NoSoundWithoutAWindowOrWhenNotAllowed) {
    // Both passes use the same control and recording, so the count of opened devices must stay 0
    // throughout. The pass without a window has to come first, because the second gives the
    // control its window for good.
    for (bool activated : {false, true}) {
        SCOPED_TRACE(activated ? "in its window, sound not allowed" : "never activated");
        if (activated) {
            // Sound is refused before the window is given: the movie of the first pass is still
            // loaded, and getting a window could otherwise start its sound.
            allowSound(false);
            control->SetParentWindow(parent.get());
        }
        load();
        // That nothing happens cannot be waited for, so the test allows a fixed time in which a
        // device would have been opened.
        Sleep(300);
        EXPECT_EQ(rec->state().opens, 0);
    }
}

}  // namespace
