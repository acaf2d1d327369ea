// Sort order of the list control.  The sort is a merge sort of our own: the
// date rule applies only to pairs of dates, so the comparison is not a strict
// weak order on mixed columns, which the standard sorts do not allow.
#include "ui/list_sort.h"

#include "platform/codepage.h"

#include <cctype>
#include <string>

int IsAFormattedDate(const CString& text)
{
    static const char mask[] = "NN/NN/NNNN NN:NN";
    if (text.GetLength() < 16)
        return 0;
    for (int i = 0; i < 16; ++i) {
        const char c = text[i];
        if (mask[i] == 'N') {
            if (c < '0' || c > '9')
                return 0;
        } else if (c != mask[i]) {
            return 0;
        }
    }
    return 1;
}

void TransposeFormattedDate(const CString& in, CString& out)
{
    out.Format("%s/%s/%s %s", in.Mid(6, 4).GetString(), in.Mid(0, 2).GetString(),
               in.Mid(3, 2).GetString(), in.Mid(11).GetString());
}

void CheckAndFudgeDateStrings(CString& a, CString& b)
{
    if (!IsAFormattedDate(a) || !IsAFormattedDate(b))
        return;
    CString ta, tb;
    TransposeFormattedDate(a, ta);
    TransposeFormattedDate(b, tb);
    a = ta;
    b = tb;
}

CString RightJustify(const CString& text, int width)
{
    if (width <= text.GetLength())
        return text;
    return CString(' ', width - text.GetLength()) + text;
}

namespace {

// The keys of one cell, computed once: padded, transposed when a date, and
// both already in lower case, so a comparison is a plain byte comparison.
struct SortKey {
    std::string padded;
    std::string transposed;
    bool isDate;
};

std::string Lowered(const CString& text)
{
    std::string out(text.GetString(), static_cast<size_t>(text.GetLength()));
    for (char& c : out)
        c = ToLower1252(c);
    return out;
}

SortKey MakeKey(const CString& text, int padWidth)
{
    const CString padded = padWidth ? RightJustify(text, padWidth) : text;
    SortKey key{Lowered(padded), std::string(), IsAFormattedDate(padded) != 0};
    if (key.isDate) {
        CString transposed;
        TransposeFormattedDate(padded, transposed);
        key.transposed = Lowered(transposed);
    }
    return key;
}

int CompareKeys(const SortKey& a, const SortKey& b, int ascending)
{
    // Bytes compare as unsigned characters, as the case-free comparison does.
    const int c = (a.isDate && b.isDate) ? a.transposed.compare(b.transposed) : a.padded.compare(b.padded);
    const int r = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return ascending ? r : -r;
}

} // namespace

int CompareListTexts(const CString& a, const CString& b, int padWidth, int ascending)
{
    return CompareKeys(MakeKey(a, padWidth), MakeKey(b, padWidth), ascending);
}

std::vector<int> SortListOrder(const std::vector<CString>& texts, int padWidth, int ascending)
{
    const size_t n = texts.size();
    std::vector<SortKey> keys;
    keys.reserve(n);
    for (const CString& t : texts)
        keys.push_back(MakeKey(t, padWidth));
    std::vector<int> order(n), scratch(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<int>(i);
    // Bottom-up merge: stable, and every index is moved exactly once per pass.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                scratch[k++] = CompareKeys(keys[static_cast<size_t>(order[j])],
                                           keys[static_cast<size_t>(order[i])], ascending) < 0
                                   ? order[j++]
                                   : order[i++];
            while (i < mid)
                scratch[k++] = order[i++];
            while (j < hi)
                scratch[k++] = order[j++];
        }
        order.swap(scratch);
    }
    return order;
}
