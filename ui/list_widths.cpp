// Remembered column widths through CRegistry.
#include "ui/list_widths.h"

#include "common/registry.h"

#include <cstdlib>

// Turns column widths into one comma-joined registry text and back. Writing formats the vector and
// stores the text; reading fetches the text into a fixed buffer and parses it over an array preset
// to -1. Parsing sets just the positions that the text reaches, so after a successful read the
// rest still hold -1.
void ParseRegistryWidths(const char* text, RememberedWidths& widths)
{
    CString rest(text ? text : "");
    for (int i = 0; i < LIST_MAX_COLUMNS; ++i) {
        const int comma = rest.Find(',');
        widths[static_cast<size_t>(i)] = std::atoi(comma < 0 ? rest.GetString() : rest.Left(comma).GetString());
        // The last piece has no comma behind it: "80,120" sets positions 0 and 1 and stops, while
        // an empty text still sets position 0 to 0.
        if (comma < 0)
            break;
        rest = rest.Mid(comma + 1);
    }
}

CString FormatRegistryWidths(const std::vector<int>& widths)
{
    CString text;
    for (size_t i = 0; i < widths.size(); ++i)
        text.AppendFormat(i + 1 < widths.size() ? "%d," : "%d", widths[i]);
    return text;
}

int ReadRegistryWidths(const char* keyPath, const char* valueName, HKEY root,
                       RememberedWidths& widths)
{
    // Filled before the key is opened, so that both early returns leave -1 everywhere.
    widths.fill(-1);
    CRegistry key(keyPath, root, 1, 0);
    if (!key.GetOpened())
        return 0;
    char buffer[kRegistryWidthsBuffer] = {};
    if (!key.GetValue(valueName, buffer, sizeof buffer, REG_SZ))
        return 0;
    buffer[sizeof buffer - 1] = '\0';
    ParseRegistryWidths(buffer, widths);
    return 1;
}

int WriteRegistryWidths(const char* keyPath, const char* valueName, HKEY root,
                        const std::vector<int>& widths)
{
    if (!keyPath || !*keyPath || !valueName || !*valueName)
        return 0;
    CRegistry key(keyPath, root, 1, 0);
    if (!key.GetOpened())
        return 0;
    const CString text = FormatRegistryWidths(widths);
    return key.SetValue(valueName, text, REG_SZ) ? 1 : 0;
}
