// Movie playback: the four host callbacks that show the program's embedded movie through
// the movie control. On-create writes the movie next to the program, loads it into the
// control and deletes the file; each tick paints the control's current picture into the
// saver window; on-destroy frees the control. No error leaves a callback: one that stops
// on-create leaves the black window, and a paint that fails is dropped. A registered control
// is preferred; where none can be had, the program's own copy of our control plays the movie.
#pragma once

#include "saver/ScreenSaver.h"

#include <string>

// The movie file's usual name for a program file: its extension (from the last "." after the
// last "\" or ":") replaced by ".swf", or ".swf" appended when it has none.
std::wstring MovieFilePath(const std::wstring& programPath);

// Writes the raw-data resource "SWF" of the program to a new movie file and puts its path in
// path. A file that exists is never opened, so nothing of the user's is overwritten: the file
// gets the usual name beside the program, or when that is taken a numbered variant of it
// ("Sunset~2.swf"); where the program's folder refuses them, the same names in the temporary
// folder. False, with nothing written, when the program has no such resource. A file that
// can be created nowhere raises EFCreateError; a failed write raises EWriteError and leaves
// no file behind.
bool ExtractMovie(std::wstring& path);

void FlashOnCreate(HWND window, SaverMode mode);
void FlashOnTimer(HWND window);
void FlashOnDestroy(HWND window);
void FlashOnConfigure(HWND window);
