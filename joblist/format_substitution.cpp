// Bounded filling of an audit event's text pattern.
#include "joblist/format_substitution.h"

// Scans the pattern once from left to right and appends to a new text, so a "%s" inside an
// inserted string is not expanded; a null pattern gives an empty text.
CString FillAuditFormatString(const char* pattern, const CString (&strings)[kAuditEntryStringCount])
{
    CString out;
    if (!pattern)
        return out;
    int next = 0;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next < kAuditEntryStringCount)
                out += strings[next];
            ++next;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
