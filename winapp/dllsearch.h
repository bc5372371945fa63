// Where the program's DLLs may come from. A program that the user starts from Downloads, or
// that runs elevated, must never load a DLL that someone put into its folder or the current
// one under a system DLL's name.
#pragma once

namespace winapp {

// From now on, DLLs loaded by name come from the system folder only: SetDefaultDllDirectories
// where the system has it, and the current folder taken out of the search on every system.
// Call it first thing at the program's entry.
void LoadDllsFromSystemFolderOnly();

}  // namespace winapp
