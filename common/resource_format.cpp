// Placeholder filling of string-table texts.
#include "common/resource_format.h"

#include "common/tmv_string.h"
#include "platform/placeholder_fill.h"

#include <string_view>
#include <vector>

// Turns numbers and string-table texts into finished messages; the filling itself is done by
// FillPlaceholders.
CString FillResourceText(const CString& pattern, std::initializer_list<CString> args)
{
    std::vector<std::string_view> values;
    values.reserve(args.size());
    // Taken by reference because the views point into the arguments' own text; a loop copy would
    // leave them dangling.
    for (const CString& a : args)
        values.emplace_back(a.str());
    return CString(FillPlaceholders(pattern.str(), values));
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
