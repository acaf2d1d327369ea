// The description of an audit entry: the event's text pattern from the
// audit framework table filled with the entry's six strings.  The pattern
// comes from the database, so it is never handed to printf: "%s" takes the
// next of the strings (an empty text once all six are used), "%%" gives
// "%", and every other character, "%" included, stays as it stands.
#pragma once

#include "platform/cstring.h"

constexpr int kAuditEntryStringCount = 6;

CString FillAuditFormatString(const char* pattern, const CString (&strings)[kAuditEntryStringCount]);
