// The decisions of the record property page, without a window: which
// exchange kind may move which column, and how a column's value is read
// from and written into the caller's fixed record (integers by the column's
// own bytes, texts within the column's buffer, dates through local time).
#pragma once

#include "dbclient/export.h"
#include "dbclient/schema_model.h"
#include "platform/cstring.h"
#include "ui/date_criterion.h"

#include <cstdint>

// Binds column i of a field-node table to a control of a page.
struct tagKPXGUIDATANODE {
    int32_t controlId;       // 0: the column is not shown
    int32_t pageTemplateId;  // the page that holds the control
    int32_t kind;            // KPXGUI_... ; a larger value is ignored
    int32_t extra;           // kind 11: the text's minimum length
};
static_assert(sizeof(tagKPXGUIDATANODE) == 16);

enum : int32_t {
    KPXGUI_COMBO_INDEX = 0,
    KPXGUI_COMBO_STRING = 1,
    KPXGUI_COMBO_ITEMDATA = 2,
    KPXGUI_CHECK = 3,
    KPXGUI_DATETIME = 4,
    KPXGUI_LIST_INDEX = 5,
    KPXGUI_LIST_STRING = 6,
    KPXGUI_LIST_ITEMDATA = 7,
    KPXGUI_DATETIME2 = 8,
    KPXGUI_RADIO = 9,
    KPXGUI_SLIDER = 10,
    KPXGUI_EDIT = 11,
    KPXGUI_LAST = 11,
};

enum class SqlPageValue { None, Integer, Text, Date };

// How a kind moves its value, or None for a kind above 11.
ZAVDB_API SqlPageValue SqlPageValueOfKind(int32_t kind);
// Whether the kind may move the column: integer kinds only columns of at
// most 4 bytes that hold a number, date kinds only datetime columns, text
// kinds only char columns.  Any other pairing leaves the column alone.
ZAVDB_API bool SqlPageKindFitsColumn(int32_t kind, const tagKPXSQLFIELDNODE& node);

// The column's bytes in a 32-bit integer that starts at 0 (a tinyint or
// smallint gives its low bytes), and back.
ZAVDB_API int32_t ReadColumnInteger(const void* record, const tagKPXSQLFIELDNODE& node);
ZAVDB_API void WriteColumnInteger(void* record, const tagKPXSQLFIELDNODE& node, int32_t value);
// The most characters a char column holds (its buffer less the terminator).
ZAVDB_API int ColumnTextCapacity(const tagKPXSQLFIELDNODE& node);
ZAVDB_API CString ReadColumnText(const void* record, const tagKPXSQLFIELDNODE& node);
// Stores text with its terminator; false, leaving the column, when it does
// not fit.
ZAVDB_API bool WriteColumnText(void* record, const tagKPXSQLFIELDNODE& node, const CString& text);
// The timestamp as the local date and time that CTime gives for it (the
// start of the CTime epoch for no date or one outside its range), and back,
// year to second; a date outside CTime's range stores the zero time.
ZAVDB_API DateTimeParts ReadColumnDate(const void* record, const tagKPXSQLFIELDNODE& node);
ZAVDB_API void WriteColumnDate(void* record, const tagKPXSQLFIELDNODE& node, const DateTimeParts& value);
