// Dialog data exchange of a time stamp with an edit control: the text shown
// is the date with a two-digit year, the time and milliseconds; a changed
// text is read back with the date parser, and an unreadable one keeps the
// dialog on the control.
#pragma once

#include "common/timestamp.h"
#include "platform/cstring.h"
#include "platform/export.h"

class CDataExchange;

constexpr int IDS_ENTER_DATE_TIME = 29650;

// The edit text of a value: "%m/%d/%y %H:%M:%S.%t" with the day, month and
// year in the user's short-date order, so that the text reads back as it
// was shown.
ZAV_API CString TimestampEditText(const CQDTimestamp& value);
// Reads an edit text into the value: 1 when the text is the value's own
// (nothing changes) or was read; 0 when it is no date and time.
ZAV_API int TimestampFromEditText(const CString& text, CQDTimestamp& value);

ZAV_API void DDX_Text(CDataExchange* pDX, int id, CQDTimestamp& value);
