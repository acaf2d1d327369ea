// Text at the window toolkit's boundary: the system's Windows-1252 bytes
// become the toolkit's strings and back, and window pointers travel as the
// HWND handles of the message-box and help interfaces.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <wx/string.h>

class wxWindow;

ZAV_API wxString WxText(const char* text);
inline wxString WxText(const CString& text) { return WxText(text.GetString()); }
// Characters without a Windows-1252 form become '?'.
ZAV_API CString TextFromWx(const wxString& text);
// For the fields whose text is stored as typed (notes, report names): the
// message that refuses the first character without a Windows-1252 form,
// naming it; empty when every character can be stored.
ZAV_API CString CodePageRefusal(const wxString& text);

inline HWND HwndOf(wxWindow* window) { return reinterpret_cast<HWND>(window); }
inline wxWindow* WindowOf(HWND hwnd) { return reinterpret_cast<wxWindow*>(hwnd); }
