// The installer's payload: the screensaver's title (resource TITLE) and the screensaver
// program itself (resource SCR), both raw-data resources of the running program, and the
// file that the installation writes.
#pragma once

#include <string>

// The title: TITLE's UTF-16 code units up to the first zero unit, at most 256 of them.
// Raises EResNotFound "Resource TITLE not found" when the resource is missing.
std::wstring ReadTitle();

// Writes SCR byte for byte to the file at path (created or emptied, no sharing).
// Raises EResNotFound when SCR is missing (no file is touched then), EFCreateError
// "Cannot create file \"%s\". %s" when the file cannot be made, and EWriteError
// "Stream write error" when it takes fewer bytes; a file once created is left in place.
void ExtractScreenSaver(const std::string& path);

// The installed file of a title: the Windows directory, the title and ".SCR", put together
// in UTF-16 and converted to the ANSI code page. A title that would lead out of the Windows
// directory (a backslash, a slash, a colon or a ".." part, also after the conversion)
// raises EFCreateError "Cannot create file \"%s\". %s" with that path.
std::string InstalledFilePath(const std::wstring& title);
