// Data exchange for the list box by text, radio button groups and sliders,
// beside the forms of wx_data_exchange.h.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/wx_data_exchange.h"

// The list box entry with that text (load), or the selected entry's text
// (save; empty without a selection).
ZAV_API void DDX_LBString(CDataExchange* pDX, int id, CString& value);
// id names the first button of a group (or a radio box): the position of
// the checked button, -1 for none.
ZAV_API void DDX_Radio(CDataExchange* pDX, int id, int& value);
// The slider's position.
ZAV_API void DDX_Slider(CDataExchange* pDX, int id, int& value);
