// Placeholder filling of string-table texts.
#include "ui/resource_format.h"

#include "common/tmv_string.h"

// Copies a pattern in one pass and puts the next argument in place of each %s or %d. Inserted text
// is not scanned again, so a percent sign in an argument stays as it is. The other functions feed
// it a string-table text or turn a number into an argument.
CString FillResourceText(const CString& pattern, std::initializer_list<CString> args)
{
    CString out;
    auto next = args.begin();
    for (int i = 0; i < pattern.GetLength(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.GetLength()) {
            const char k = pattern[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 's' || k == 'd') {
                // A placeholder with no argument left vanishes: "%s of %d" with only "A" gives "A
                // of ".
                if (next != args.end())
                    out += *next++;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

CString FormatStringId(int id, std::initializer_list<CString> args)
{
    return FillResourceText(CTMVString(id, 1), args);
}

CString NumberText(long value)
{
    CString text;
    text.Format("%ld", value);
    return text;
}
