// The user's short-date pattern (in the Windows notation "M/d/yyyy",
// "dd.MM.yyyy", "yyyy-MM-dd") and the order of day, month and year that
// date parsing follows.
//
// Where it comes from: the value "sShortDate" of the key
// "Control Panel\International" of HKEY_CURRENT_USER when it is set (the
// setting that the user or an administrator uses to override the order,
// the same value the system's own date formatting reads); otherwise the
// date format of the user's LC_TIME locale (nl_langinfo(D_FMT)), turned into
// the same notation; otherwise "M/d/yyyy".
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

constexpr const char* SHORT_DATE_KEY = "Control Panel\\International";
constexpr const char* SHORT_DATE_VALUE = "sShortDate";

// The pattern as described above; read anew on every call.
ZAV_API CString GetUserShortDatePattern();
// The pattern of the LC_TIME locale of the environment alone; false when
// the locale gives none that names day, month and year.
ZAV_API bool GetLocaleShortDatePattern(CString& pattern);
// A strftime date format ("%m/%d/%y", "%d.%m.%Y", "%A %d %B %Y") as a
// short-date pattern with numeric fields ("MM/dd/yy", "dd.MM.yyyy",
// "dd MM yyyy"); false when it lacks day, month or year.
ZAV_API bool ShortDatePatternFromStrftime(const char* format, CString& pattern);
// The order of the first day, month and year letters of a pattern; month,
// day, year when the pattern names fewer than all three.
ZAV_API DateOrder DateOrderOfPattern(const char* pattern);
ZAV_API DateOrder GetUserDateOrder();
