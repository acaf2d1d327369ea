// What the printer object makes of the print dialog's answers, without the
// dialog: a list is printed whole, so a choice of some pages only becomes
// all pages, said to the user before the print; a print that failed is said
// with the reason the toolkit or the system gave.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

// The pages the print dialog was asked for.
struct ZAV_API PrintPagesChoice {
    // The page ranges typed ("2-3", "3", "1-2,4"); empty for all pages.
    CString ranges;
    // Only the odd or only the even sheets.
    bool someSheetsOnly = false;
    // The dialog's current page or its selection.
    bool currentOrSelection = false;

    bool WholeList() const { return ranges.IsEmpty() && !someSheetsOnly && !currentOrSelection; }
};

// The message shown before a list is printed whole although the dialog asked
// for less; empty when it asked for all pages.
ZAV_API CString WholeListNotice(const PrintPagesChoice& choice);

// "Printing of 'name' failed." followed by the reason, when one is known.
ZAV_API CString PrintFailedText(const CString& documentName, const CString& reason);
