// Look-up of the report list's texts: the resource chain, then the
// built-in table (sorted by id by the table generator).
#include "joblist/report_list_texts.h"

#include "platform/resources.h"

#include <algorithm>
#include <cstddef>

extern const ResourceString g_quilletReportStrings[];
extern const std::size_t g_quilletReportStrings_count;

CString ReportListText(unsigned id)
{
    if (const char* text = FindResourceString(id))
        return CString(text);
    const ResourceString* end = g_quilletReportStrings + g_quilletReportStrings_count;
    const ResourceString* it = std::lower_bound(g_quilletReportStrings, end, id,
                                                [](const ResourceString& r, unsigned v) { return r.id < v; });
    if (it != end && it->id == id)
        return CString(it->text);
    return CString();
}

CString FillTextArgument(const CString& text, const char* value)
{
    const std::string& t = text.str();
    const size_t at = t.find("%s");
    if (at == std::string::npos)
        return text;
    return CString(t.substr(0, at) + (value ? value : "") + t.substr(at + 2));
}
