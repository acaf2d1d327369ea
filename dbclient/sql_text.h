// Small text helpers of the statement builder: numbers written in the "C"
// form whatever the user's locale, date texts checked before they go into
// a statement, and integer values read from a record slot by its length.
#pragma once

#include "dbclient/schema_model.h"
#include "platform/cstring.h"

#include <cstddef>
#include <cstdint>

namespace kpxsql {

// The shortest text in the "C" form that reads back as value ("0.1",
// "1e-07", "1e+32", "9007199254740992"): what every float of a statement is
// written as.  SQL Server reads each as that double: at most 17 significant
// digits, and the form without an exponent only where it is not longer
// than the one with, so never near the 38 digits of a numeric literal.
// False (out empty) for NaN and the infinities, which a float column never
// holds and T-SQL has no literal for.
bool FloatText(double value, CString& out);
// Writes to the client log that the float value of column has no literal,
// so the term or statement that would carry it is not sent.
void LogRefusedFloat(const char* column, double value);
// True when text reads as a date and time (the system's own date parser).
bool IsDateText(const char* text);
// The integer in the slot of a tinyint, smallint or int column, read by the
// node's length (1 byte unsigned, 2 bytes signed, else 4 bytes signed).
int32_t ReadSlotInteger(const tagKPXSQLFIELDNODE& node, const void* record);
// The bind type that fills exactly the node's length for a tinyint or
// smallint slot.
uint32_t SlotIntegerBindType(const tagKPXSQLFIELDNODE& node);
// The test of a column against NULL that an operator means: "IS NULL" for
// "=" and "is", "IS NOT NULL" for "<>", "!=" and "is not" (any case, outer
// blanks ignored); null for any other operator.  A comparison with "="
// matches nothing on a session with ANSI_NULLS on, so these never use it.
const char* NullTestFor(const char* op);
// A numeric column's literal checked against the column's type: a whole
// number in the range of int, smallint or tinyint, written again in the
// "C" form, or for a float column a text all of which reads as one finite
// number in the "C" form, written again as the shortest text that reads
// back as the same double.  False (out empty) when the text is not such a
// number; outer blanks are ignored.
bool NumericLiteral(int32_t fieldType, const char* text, CString& out);
}  // namespace kpxsql
