// The cost of one tick (the control's paint of its current picture into the saver window's
// device context) for a full-screen and a preview-sized window, as a ratio to filling and
// blitting a blank frame of the same size in the same run. Goal: at most 1.5×.
#include "benchutil.h"
#include "flashcontrol/interface/ShockwaveFlashObjects_TLB.h"
#include "winapp/dib.h"
#include "winapp/handles.h"
#include "winapp/olecontainer.h"
#include "winapp/textconv.h"

#include <memory>
#include <string>

namespace {

using namespace ShockwaveFlashObjects;

// A window like the saver's: its own device context, black background, no frame.
winapp::Window makeWindow(int w, int h) {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "BenchSaverWindow";
    RegisterClassA(&wc);
    return winapp::Window(CreateWindowExA(WS_EX_TOPMOST, "BenchSaverWindow", "bench", WS_POPUP | WS_VISIBLE, 0, 0, w, h,
                                          nullptr, nullptr, wc.hInstance, nullptr));
}

void pump(DWORD ms) {
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < ms) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(5);
    }
}

void measure(const char* label, int w, int h, const std::string& movieFile) {
    const winapp::Window window = makeWindow(w, h);
    // A child, destroyed with the window.
    const HWND holder =
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, window.get(), nullptr, nullptr, nullptr);
    auto control = std::make_unique<winapp::OleControl>(CLSID_ShockwaveFlash, DIID__IShockwaveFlashEvents);
    control->SetWidth(w);
    control->SetHeight(h);
    control->SetParentWindow(holder);
    control->SetProperty(DISPID_Movie, winapp::AnsiToWide(movieFile));
    pump(300);

    const winapp::WindowDc dc(window.get());
    // The control's paint of its current picture into the window's context; the movie does
    // not advance while we measure, so each paint shows the picture the first one rendered.
    const double paint = bench::timeEach([&] {
        control->PaintTo(dc.get());
        GdiFlush();
    });
    // The whole tick as the saver makes it, with the context fetched and restored.
    const double tick = bench::timeEach([&] {
        {
            const winapp::WindowDc own(window.get());
            const int saved = SaveDC(own.get());
            IntersectClipRect(own.get(), 0, 0, control->Width(), control->Height());
            control->PaintTo(own.get());
            RestoreDC(own.get(), saved);
        }
        GdiFlush();
    });
    std::vector<uint32_t> blank(size_t(w) * h);
    const BITMAPINFO info = winapp::TopDownDib(w, h);
    const double baseline = bench::timeEach([&] {
        bench::fillBlank(blank, 0xFF102040u);
        SetDIBitsToDevice(dc.get(), 0, 0, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), blank.data(), &info, DIB_RGB_COLORS);
        GdiFlush();
    });
    std::printf(
        "tick %s %dx%d: control's paint %.4f ms, whole tick %.4f ms; blank fill and blit %.4f ms; "
        "ratio %.2f, whole tick %.2f (goal <= 1.5)\n",
        label, w, h, paint, tick, baseline, paint / baseline, tick / baseline);
}

}  // namespace

int main() {
    CoInitialize(nullptr);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string movieFile = std::string(temp) + "bench_tick_sample.swf";
    const std::vector<uint8_t> bytes = bench::sampleMovie();
    std::ofstream(movieFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    try {
        measure("full screen", 1920, 1080, movieFile);
        measure("preview", 152, 112, movieFile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tick: %s (is OmberlyFlash.dll registered?)\n", e.what());
        DeleteFileA(movieFile.c_str());
        return 1;
    }
    DeleteFileA(movieFile.c_str());
    CoUninitialize();
    return 0;
}
