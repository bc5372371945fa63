// A new movie control object of ours, started as a new control would be: what the DLL's
// class factory hands out, and what a program that links the control in creates itself.
#pragma once

#include <windows.h>

namespace flashcontrol {

// The interface riid of a new control; E_OUTOFMEMORY or E_NOINTERFACE as COM tells them.
HRESULT CreateControl(REFIID riid, void** out);

} // namespace flashcontrol
