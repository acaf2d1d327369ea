// Date and time entry: checks of typed dates (M/D/YYYY) and 24-hour times
// that load 16-bit parts, and the expansion of date search statements (a
// day, a day and an hour, a range, a comparison) into explicit ranges of
// points "M/D/YYYY HH:MM:SS".  The validators' conventions hold: 1 valid,
// 0 refused after a message and the focus on the edit control; a nonzero
// quiet flag shows nothing and moves no focus.
#pragma once

#include "common/time_entry.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/edit_control.h"

constexpr int IDS_DATE_STATEMENT_INVALID = 25675;
constexpr int IDS_DATE_STATEMENT_OPERATOR = 25676;

// Kinds of expanded statements.
constexpr int DATE_STATEMENT_UNREADABLE = 1;
constexpr int DATE_STATEMENT_RANGE = 3;
constexpr int DATE_STATEMENT_POINT = 4;
constexpr int DATE_STATEMENT_OPERATOR = 5;

ZAV_API int ValidateAndLoadDate(CString* text, IEditControl* edit, short* year, short* month, short* day, int quiet);
ZAV_API int ValidateDate(CString* text, IEditControl* edit);
ZAV_API int ValidateAndLoadTime(CString* text, IEditControl* edit, short* hour, short* minute, int quiet);
ZAV_API int ValidateAndLoadTime(CString* text, IEditControl* edit, short* hour, short* minute, short* second,
                                int quiet);
ZAV_API int ValidateTime(CString* text, IEditControl* edit);
ZAV_API int ValidateAndLoadDateTime(CString* text, IEditControl* edit, short* year, short* month, short* day,
                                    short* hour, short* minute, int quiet);
ZAV_API int ValidateAndLoadDateTime(CString* text, IEditControl* edit, short* year, short* month, short* day,
                                    short* hour, short* minute, short* second, int quiet);
ZAV_API int ValidateDateTime(CString* text, IEditControl* edit);

// Search statements.
ZAV_API int ValidateAndExpandDateTimeRange(CString* input, IEditControl* edit, CString* output);
ZAV_API int ValidateAndGetExpandDateTime(CString* text, IEditControl* edit, short* year, short* month, short* day,
                                         short* hour, short* minute, short* second);
ZAV_API void GetNextDateTimeStatement(CString* rest, CString* statement);
// Expands in place and answers the kind.
ZAV_API int ExpandTheDateTimeStatement(CString* statement);
ZAV_API int ExpandTokenString(CString* statement);
// The operator (the text before the first digit, at most 2 characters) and
// the rest; 0 when the operator is longer.
ZAV_API int GetTokenAndDateTime(const CString& statement, CString* op, CString* dateTime);
ZAV_API int ExpandSingleDate(const CString& date, CString* start, CString* end);
// 0 unreadable; 1 a period (start and end); 2 a full time (start is the point).
ZAV_API int ExpandSingleDateTime(const CString& dateTime, CString* start, CString* end);
ZAV_API int ExpandDateTimeRange(CString* statement);
ZAV_API int ExpandDate(CString* date);
ZAV_API int ExpandTime(const CString& time, CString* start, CString* end);
ZAV_API void MakeTwoDigits(CString* text);
ZAV_API void RemoveLeadingAndTrailingWhiteSpace(CString* text);
ZAV_API int ValidateTheExpandedDateTimeString(int kind, const CString& typed, const CString& expanded,
                                              IEditControl* edit);
ZAV_API int ValidateSearchDateTime(CString* point, IEditControl* edit);
ZAV_API int ValidateTimeSearchStatement(CString* time, IEditControl* edit);
