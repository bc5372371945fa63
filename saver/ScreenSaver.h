// The screensaver host: the screensaver command line and its run modes, the saver window
// with its input rules, and the host timer. The movie knows nothing of these; the program's
// entry hands RunScreenSaver its callbacks, and the host calls them with the window and mode.
#pragma once

#include <windows.h>

enum SaverMode : unsigned char { smChangePassword = 0, smPreview = 1, smConfigure = 2, smSaver = 3 };

// Host callbacks; any may be null, and a null callback is never called.
using SaverCreateCallback = void (*)(HWND window, SaverMode mode); // while the window is created
using SaverWindowCallback = void (*)(HWND window); // timer tick, destroy; configure gets the foreground window

// Runs the program in the mode its command line selects and returns when that run is over.
// A preview parent that is not a number escapes as winapp::EConvertError.
SaverMode RunScreenSaver(SaverCreateCallback onCreate, SaverWindowCallback onTimer, SaverWindowCallback onDestroy,
                         SaverWindowCallback onConfigure, int interval);

// Whether command-line argument 1 selects the switch letter (upper case): the letter alone or
// after "-", "/" or "\", in any ASCII case; a missing argument selects every letter.
bool ParamSwitchIs(char letter);

// The window handle written in decimal in command-line argument index; EConvertError when the
// argument is missing or not a number.
HWND ParamWindow(int index);

// The full-screen saver window (parent null) or the preview child filling parent's client
// area; null when another full-screen saver window exists or the window cannot be made.
HWND CreateSaverWindow(HWND parent);
LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The host timer (identifier 1) that calls on-timer; StartSaverTimer tells whether it runs.
bool StartSaverTimer(HWND window);
// Stops the timer and removes its pending ticks, so no tick follows.
void StopSaverTimer(HWND window);
