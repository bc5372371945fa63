// Movie playback: the four host callbacks that show the program's embedded movie through
// the movie control. On-create writes the movie next to the program, loads it into the
// control and deletes the file; each tick paints the control's current picture into the
// saver window; on-destroy frees the control. A registered control is preferred; where
// none can be had, the program's own copy of our control plays the movie.
#pragma once

#include "ScreenSaver.h"

#include <string>

// The movie file for a program file: its extension (from the last "." after the last "\"
// or ":") replaced by ".swf", or ".swf" appended when it has none.
std::string MovieFilePath(const std::string& programPath);

// Writes the raw-data resource "SWF" of the program to the movie file next to the program,
// or, when that file cannot be written (a folder the user may not write to), to the
// temporary folder under the same name; path receives the file written. False, with
// nothing written, when the program has no such resource. A file that can be written
// nowhere raises the file stream's error.
bool ExtractMovie(std::string& path);

void FlashOnCreate(HWND window, SaverMode mode);
void FlashOnTimer(HWND window);
void FlashOnDestroy(HWND window);
void FlashOnConfigure(HWND window);
