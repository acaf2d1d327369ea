// The administration statements' shared parts: the checks every value
// passes before it goes into a statement, and the runners that send a
// statement on a connection and read what it answers.
#pragma once

#include "dbclient/tmv_database.h"

namespace tmvdb {

// A plain name: a letter, "_", "@" or "#", then letters, digits and "_",
// "@", "#", "$"; at most 128 characters.
bool PlainName(const char* text);
// One to three plain names joined by "." ("db..table" too).
bool ObjectName(const char* text);
// Plain names separated by commas, blanks around them allowed.
bool NameList(const char* text);
// A column type: a plain name, optionally "(n)" or "(n,m)".
bool TypeText(const char* text);
// Permissions of the GRANT list, separated by commas.
bool PermissionList(const char* text);
// A database option (bare or in quotes) and its value.
bool DatabaseOption(const char* text);
bool OptionValue(const char* text);
// "mm/dd/yyyy[ hh:mm[:ss]]" or "yyyy-mm-dd[ hh:mm[:ss[.fff]]]", a real date.
bool DateText(const char* text);
// The text with every single quote doubled, for a place between quotes.
CString Quoted(const char* text);

// Sets error to the refusal and returns 0: nothing was sent.
int Refuse(long* error);

// Cancel, send, execute and read the first result; on failure the
// connection's last error goes to error.  1 or the failing result.
int Execute(CDBConnection& c, const CString& sql, long* error);
// Reads every row of the current result and of every further result.
void Drain(CDBConnection& c);
// Execute, then Drain on success.
int Command(CDBConnection& c, const CString& sql, long* error);
// Execute with the first column bound as text; exists is 1 when a row came.
int Exists(CDBConnection& c, const CString& sql, long* error, int* exists);
// Execute with the first column bound as int; one row read into value.
int Number(CDBConnection& c, const CString& sql, long* error, long* value);
// Execute with the first column bound as text of up to 2048 characters.
int Text(CDBConnection& c, const CString& sql, long* error, CString& out);

inline void SetError(long* error, long value)
{
    if (error) *error = value;
}

}  // namespace tmvdb
