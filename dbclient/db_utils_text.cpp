// The text utilities of the database library: trimming, character
// filtering and voice-board channel names; the selection after a list entry
// is deleted and the defaults of a new report record.
#include "dbclient/db_utils.h"
#include "dbclient/schema_records.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Reads decimal digits at p (at least one) into value; false without any
// or past INT_MAX.
bool ReadNumber(const char*& p, int& value)
{
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p++ - '0');
        if (v > INT_MAX) return false;
    }
    value = int(v);
    return true;
}

}  // namespace

char* TrimSpaces(char* text)
{
    if (!text) return text;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
    return text;
}

CString TrimCSpaces(CString text, CString* out)
{
    text.TrimRight(' ');
    if (out) *out = text;
    return text;
}

int RemoveUnSupportedCharacters(CString& in, CString& out, CString allowed, CString& removed)
{
    // in and out may be one string: read a copy.
    const CString source = in;
    out.Empty();
    for (int i = 0; i < source.GetLength(); ++i) {
        const char c = source[i];
        if (allowed.Find(c) >= 0)
            out.AppendChar(c);
        else
            removed.AppendChar(c);
    }
    return removed.GetLength();
}

int DialogicChannelToInt(int* out, const char* text)
{
    if (out) *out = -1;
    if (!out || !text) return kInvalidDialogicChannel;
    const char* p = std::strstr(text, "dxxxB");
    if (!p) return kInvalidDialogicChannel;
    p += 5;
    int board = 0, channel = 0;
    if (!ReadNumber(p, board) || *p != 'C') return kInvalidDialogicChannel;
    ++p;
    if (!ReadNumber(p, channel)) return kInvalidDialogicChannel;
    const long long n = 4LL * (board - 1) + channel;
    if (n > INT_MAX) return kInvalidDialogicChannel;
    *out = int(n);
    return 0;
}

int IntToDialogicChannel(int n, char* out)
{
    if (!out) return kInvalidDialogicChannel;
    const long long m = static_cast<long long>(n) - 1;
    std::snprintf(out, 32, "dxxxB%lldC%lld", m / 4 + 1, m % 4 + 1);
    return 0;
}

int GetListBoxDeleteSel(int count, int selection)
{
    if (count < 1 || selection == -1) return -1;
    if (count == 1) return 0;
    return selection == count ? selection - 1 : selection;
}

int GetListCtrlDeleteSel(int count, int selection) { return GetListBoxDeleteSel(count, selection); }

int GetComboBoxDeleteSel(int count, int selection) { return GetListBoxDeleteSel(count, selection); }

long InitializeReportFixedRecord(_ReportFixedRecord* report)
{
    if (!report) return 0;
    std::memset(static_cast<void*>(report), 0, sizeof *report);
    report->DatabaseMask = 1;  // the Ready state only
    report->SortSelection = 0;
    report->SelectRowCount = 250;
    return 0;
}
