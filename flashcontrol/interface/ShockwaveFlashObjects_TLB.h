// The binding of the movie control: its class, its dispatch and event interfaces, and the
// dispatch ids of its properties and events. Both the screensaver (which hosts the control)
// and our own control (which implements it) take the identifiers from here.
#pragma once

#include <windows.h>

namespace ShockwaveFlashObjects {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
inline constexpr CLSID CLSID_ShockwaveFlash = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6C-AE6D-11CF-96B8-444553540000}: the dispatch interface IShockwaveFlash.
inline constexpr IID IID_IShockwaveFlash = {
    0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6D-AE6D-11CF-96B8-444553540000}: the event (source) interface.
inline constexpr IID DIID__IShockwaveFlashEvents = {
    0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Properties of IShockwaveFlash.
enum FlashDispId : DISPID {
    DISPID_Playing = 125,
    DISPID_Quality = 105,
    DISPID_ScaleMode = 120,
    DISPID_AlignMode = 121,
    DISPID_BackgroundColor = 123,
    DISPID_Loop = 106,
    DISPID_Movie = 102,
    DISPID_FrameNum = 107,
    DISPID_WMode = 133,
    DISPID_SAlign = 134,
    DISPID_Menu = 135,
    DISPID_Base = 136,
    DISPID_Scale = 137,
    DISPID_DeviceFont = 138,
    DISPID_EmbedMovie = 139,
    DISPID_BGColor = 140,
    DISPID_Quality2 = 141,
    DISPID_SWRemote = 159,
    DISPID_FlashVars = 170,
    DISPID_AllowScriptAccess = 171,
    DISPID_MovieData = 190,
    DISPID_SeamlessTabbing = 192,
    DISPID_Profile = 194,
    DISPID_ProfileAddress = 195,
    DISPID_ProfilePort = 196,
    DISPID_AllowNetworking = 201,
};

// Events of the event interface, in the order of the wrapper's event fields:
// OnReadyStateChange(newState), OnProgress(percentDone), FSCommand(command, args),
// FlashCall(request).
enum FlashEventDispId : DISPID {
    DISPID_OnReadyStateChange = -609,  // DISPID_READYSTATECHANGE
    DISPID_OnProgress = 0x7A6,
    DISPID_FSCommand = 0x96,
    DISPID_FlashCall = 0xC5,
};

}  // namespace ShockwaveFlashObjects
