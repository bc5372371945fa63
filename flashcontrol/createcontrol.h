// A new movie control object of ours, started as a new control would be: what the DLL's
// class factory hands out, and what a program that links the control in creates itself.
#pragma once

#include "flashcontrol/audiooutput.h"

#include <windows.h>

namespace flashcontrol {

// The interface riid of a new control; E_OUTOFMEMORY or E_NOINTERFACE as COM tells them. Its
// sound goes to the system's device.
HRESULT CreateControl(REFIID riid, void** out);
// The same, its sound going to the devices that openAudio makes (a test's recording).
HRESULT CreateControl(REFIID riid, void** out, const AudioDeviceOpener& openAudio);

}  // namespace flashcontrol
