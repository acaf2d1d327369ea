// The list control's sort order by one column: texts right-justified to a
// pad width, month/day/year stamps compared in time order, case ignored.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

#include <vector>

// 1 when the first 16 characters follow "NN/NN/NNNN NN:NN" (N a digit).
ZAV_API int IsAFormattedDate(const CString& text);
// "MM/DD/YYYY rest" becomes "YYYY/MM/DD rest".
ZAV_API void TransposeFormattedDate(const CString& in, CString& out);
// Both texts are transposed, but only when both are formatted dates.
ZAV_API void CheckAndFudgeDateStrings(CString& a, CString& b);

// The text right-justified in a field of `width` characters (not cut).
CString RightJustify(const CString& text, int width);
// The comparison of two cells of the sort column: negative, 0 or positive
// in ascending order, reversed when `ascending` is 0.
int CompareListTexts(const CString& a, const CString& b, int padWidth, int ascending);
// The new order of the rows: element i is the old position of the row that
// goes to position i.  Rows that compare equal keep their order.
std::vector<int> SortListOrder(const std::vector<CString>& texts, int padWidth, int ascending);
