// The default handlers of the database library: ClientMessageHandler
// classifies the server's message numbers (from the table in
// db_messages.tsv), tells the caller through the connection's procedure
// whether to repeat the statement, shows the readable message and writes the
// client log; ClientErrorHandler does the same for library errors.
#pragma once

#include "dbclient/db_pool_connection.h"
#include "dbclient/export.h"

#include <cstddef>
#include <cstdint>

// One row of the message table.
struct DBMessageRule {
    int32_t number;      // the server's message number
    int32_t messageId;   // string id of the readable message, 0 for none
    int32_t procedure;   // DBConnectionProcedure, -1 to leave the previous one
    int32_t show;        // shown in a message box (with error option 1)
    int32_t log;         // written to the client log
    int32_t quotedName;  // the first quoted name of the text fills the message's "%s"
};
extern const DBMessageRule g_dbMessageRules[];
extern const std::size_t g_dbMessageRules_count;

// The rule of a message number (the table's, or the one for every other number).
ZAVDB_API DBMessageRule FindDBMessageRule(long number);
// The text between the first two single quotes of text, or "".
ZAVDB_API CString FirstQuotedName(const char* text);

ZAVDB_API long ClientErrorHandler(CDBPoolConnection* connection, long severity, long error, long osError,
                                  const char* text, const char* osText);
ZAVDB_API long ClientMessageHandler(CDBPoolConnection* connection, long number, long state, long severity,
                                    const char* text, const char* server, const char* procedure);
