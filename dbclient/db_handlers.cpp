// The default message and error handlers of the database library.
#include "dbclient/db_handlers.h"

#include "common/client_log.h"
#include "common/tmv_error.h"
#include "dbclient/db_pool.h"
#include "platform/cstring.h"

#include <cstring>

namespace {

// Turns what the database library reports into a message box, a log line and a verdict on the
// statement. For a server message, the rule from FindDBMessageRule steers the later steps; library
// errors bypass the table and depend on three constants. The verdict travels two ways: as the
// return value to the caller of the handler, and as the procedure stored on the connection. The
// handlers keep no state of their own between calls; what must last is written to the connection.
constexpr int IDS_DB_QUERY_FAILED = 26187;
constexpr int IDS_DB_QUERY_FAILED_MESSAGE = 26188;
constexpr int kBoxStyle = 0x30;  // OK, exclamation icon

// Library errors with a rule of their own.
constexpr long kErrorGiveUpA = 10005;
constexpr long kErrorNoBox = 10007;
constexpr long kErrorGiveUpB = 10025;

CString LoadText(int id)
{
    CString text;
    text.LoadString(UINT(id));
    return text;
}

int PoolOptions(const CDBPoolConnection* connection)
{
    // A connection whose pool was destroyed while it was lent has no pool. It counts as having no
    // options, so the handlers show no box for it but can still log.
    const CDBPool* pool = connection->GetDBPool();
    return pool ? pool->GetErrorOptions() : 0;
}

}  // namespace

DBMessageRule FindDBMessageRule(long number)
{
    // The first matching row wins. A number without a row gets the general text, gives up, and is
    // both shown and logged.
    for (std::size_t i = 0; i < g_dbMessageRules_count; ++i)
        if (g_dbMessageRules[i].number == number) return g_dbMessageRules[i];
    return DBMessageRule{int32_t(number), IDS_DB_QUERY_FAILED_MESSAGE, DBPROC_GIVE_UP, 1, 1, 0};
}

CString FirstQuotedName(const char* text)
{
    if (!text) return CString();
    // For "Invalid object name 'abc'." the quotes are four characters apart, so 4 - 1 = 3
    // characters are taken: abc. With fewer than two quotes the result is empty.
    const char* first = std::strchr(text, '\'');
    if (!first) return CString();
    const char* second = std::strchr(first + 1, '\'');
    if (!second) return CString();
    return CString(first + 1, int(second - first - 1));
}

long ClientMessageHandler(CDBPoolConnection* connection, long number, long state, long severity, const char* text,
                          const char* server, const char* procedure)
{
    if (!connection) return DBPROC_GIVE_UP;
    connection->SetLastConnectionError(number);
    const DBMessageRule rule = FindDBMessageRule(number);
    // A rule of -1 must not overwrite the verdict that an earlier message left on the connection.
    if (rule.procedure >= 0) connection->SetLastConnectionProcedure(rule.procedure);

    CString readable;
    if (rule.messageId) {
        readable = LoadText(rule.messageId);
        // The name is the server's text: it goes in as text, never as a format.
        if (rule.quotedName) {
            // The placeholder is cut out and the name put in its place: in "Table %s is missing"
            // it is found at 6, two characters go, and orders gives "Table orders is missing". A
            // text without a placeholder stays as it is.
            const int at = readable.Find("%s");
            if (at >= 0) {
                readable.Delete(at, 2);
                readable.Insert(at, FirstQuotedName(text));
            }
        }
    }
    const CString serverText = connection->StrLen() > 0 && text ? CString(text) : CString();
    CString callerText;
    if (connection->GetLineExecuteCalledFrom() > 0) {
        callerText.Format(" Execute called from module <%s>, line %lu.", connection->GetFileExecuteCalledFrom(),
                          connection->GetLineExecuteCalledFrom());
        // Cleared after the text has been built from it, so the location is reported once and not
        // again with the next message.
        connection->SetFileExecuteCalledFrom("");
        connection->SetLineExecuteCalledFrom(0);
    }

    // The readable message with the server's and the caller's texts.
    CString extended = readable;
    if (!extended.IsEmpty()) {
        if (!serverText.IsEmpty()) extended += " " + serverText;
        if (!callerText.IsEmpty()) extended += " " + callerText;
    }
    // Needs DBPOOL_SHOW_ALL; DBPOOL_SHOW_ERRORS alone opens no box for server messages. Without a
    // readable text the box shows the server's text without the caller's location.
    if ((PoolOptions(connection) & CDBPool::DBPOOL_SHOW_ALL) && rule.show)
        CommonMessageBox(readable.IsEmpty() ? serverText.GetString() : extended.GetString(), IDS_ERROR_CAPTION,
                         kBoxStyle);
    if (rule.log) {
        // A message without a readable text logs the server's own.
        const CString line = readable.IsEmpty() ? serverText + callerText : extended;
        // Passed as an argument, so a percent sign in the server's text is not read as a format.
        ClientLog("%s", line.GetString());
    }
    return 0;
}

long ClientErrorHandler(CDBPoolConnection* connection, long severity, long error, long osError, const char* text,
                        const char* osText)
{
    if (!connection) return DBPROC_GIVE_UP;
    bool box = true;
    if (error == kErrorGiveUpA || error == kErrorGiveUpB) connection->SetLastConnectionProcedure(DBPROC_GIVE_UP);
    if (error == kErrorNoBox) box = false;
    const CString message = LoadText(IDS_DB_QUERY_FAILED);
    // Either option bit is enough here, and error 10007 stays without a box under both. The log
    // line below is written in every case.
    if ((PoolOptions(connection) & (CDBPool::DBPOOL_SHOW_ALL | CDBPool::DBPOOL_SHOW_ERRORS)) && box)
        CommonMessageBox(message, IDS_ERROR_CAPTION, kBoxStyle);
    ClientLog("%s", message.GetString());
    return DBPROC_GIVE_UP;
}
