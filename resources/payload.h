// The raw-data resources that carry a build: saverpack writes them into copies of the
// screensaver and of the installer, which read them when they run.
#pragma once

namespace payload {

constexpr wchar_t kMovie[] = L"SWF";     // the screensaver's movie
constexpr wchar_t kMute[] = L"SWFMUTE";  // a byte; not 0: it plays no sound
// How the screensaver places its movie: the scale mode as a byte (0 show all, 1 exact fit,
// 2 no border, 3 no scale), then the red, green and blue bytes of the bars' colour, or
// nothing more for the movie's background there. Without it: show all, the movie's background.
constexpr wchar_t kFit[] = L"SWFFIT";
constexpr wchar_t kSaver[] = L"SCR";                           // the installer's screensaver program
constexpr wchar_t kTitle[] = L"TITLE";                         // the title it is installed under
constexpr wchar_t kPassword[] = L"SWFPIN";                     // the password's hash, if any
constexpr wchar_t kPasswordChangeAllowed[] = L"SWFMODIFYPIN";  // a byte; not 0: it may change
constexpr wchar_t kLanguageTable[] = L"MULTILANG";             // the installer's texts, if any

constexpr const wchar_t* kAll[] = {kMovie,        kMute, kFit, kSaver, kTitle, kPassword, kPasswordChangeAllowed,
                                   kLanguageTable};

}  // namespace payload
