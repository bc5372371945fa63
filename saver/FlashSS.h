// Movie playback: the four host callbacks that show the program's embedded movie through
// the movie control. On-create hands the movie to the control: to ours as the bytes of the
// program's resource, which it parses and plays on a thread of its own, to another maker's as
// a file beside the program that is gone once the control has read it; what changes in our
// control's picture is copied into the saver window as the control paints it (a tick copies
// what a paint missed, and nothing while the movie is still), another maker's picture whole on
// every tick; on-destroy frees the control. No error leaves a callback: one that
// stops on-create leaves the black window, and a paint that fails is dropped. A registered control is preferred; where
// none can be had, the program's own copy of our control plays the movie.
#pragma once

#include "saver/ScreenSaver.h"

#include <string>

// The movie file's usual name for a program file: its extension (from the last "." after the
// last "\" or ":") replaced by ".swf", or ".swf" appended when it has none.
std::wstring MovieFilePath(const std::wstring& programPath);

void FlashOnCreate(HWND window, SaverMode mode);
void FlashOnTimer(HWND window);
void FlashOnDestroy(HWND window);
void FlashOnConfigure(HWND window);
