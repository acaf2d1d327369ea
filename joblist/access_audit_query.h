// The access audit search without a window: the search fields, the select
// they make over the access audit table, the texts of a row's cells and
// the search run through a database pool.  The dialog only moves values
// between its controls and these.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cstring.h"

class CDBPool;
class CKPXSQLTable;
struct _AccessAuditFixedRecord;

// One bound of the time range: a checked date picker's date and the time
// of the time picker beside it.
struct AccessAuditBound {
    bool checked = false;
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
};

struct AccessAuditSearch {
    CString jobId, documentId;
    CString patientFirstName, patientLastName, mrn, visit, orderId;
    CString siteId, userId, viewerFirstName, viewerLastName;
    AccessAuditBound from, to;
};

// A decimal id typed by the user (blanks at both ends ignored); 0 when the
// text is not a whole number or does not fit 32 bits.
uint32_t ParseIdText(const CString& text);

// The time condition in the search-string language: "From-to", ">From",
// "<to", or empty with no date checked.  A bound reads "%m/%d/%Y %H:%M:%S".
CString AccessAuditTimeRange(const AccessAuditSearch& search);

// Sets the select of every column into `record` and the WHERE terms of the
// non-empty fields, joined by AND, in the dialog's order.  `table` is an
// access audit table object.
void BuildAccessAuditSelect(CKPXSQLTable& table, const AccessAuditSearch& search, _AccessAuditFixedRecord& record);

// Value texts of a row.
CString AccessModeText(int mode);
CString AccessObjectText(int object);
CString AccessSystemText(int system);

// The number of columns of the dialog's list and their headings.
constexpr int kAccessAuditColumnCount = 18;
std::vector<CString> AccessAuditHeadings();

struct AccessAuditRow {
    uint32_t uniqueId = 0;
    std::vector<CString> texts;  // kAccessAuditColumnCount cells
};

// The cells of one fetched row, in column order.
AccessAuditRow AccessAuditRowOf(const _AccessAuditFixedRecord& record);

// Runs the search; a failing select gives the rows fetched so far (none
// when the select itself fails).  The connection is released at the end.
std::vector<AccessAuditRow> RunAccessAuditSearch(CDBPool* pool, const AccessAuditSearch& search);
