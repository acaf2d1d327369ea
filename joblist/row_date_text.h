// The date column of the administrative lists (access audit, skipped jobs,
// review accesses): the server's date in the user's short-date order, or an
// empty text for a date the calendar conversion cannot take (before 1970 or
// after 3000), so that one odd row never ends the list being filled.
#pragma once

#include "common/timestamp.h"
#include "platform/cstring.h"

CString RowDateText(const _qdTIMESTAMP_STRUCT& date);
