// Test equipment: database faults on demand and the statement log of the
// remote database channel's server side.
//
// A fault makes every statement whose text contains a pattern fail (or only
// the first N of them) with a SQL Server error number and that server's own
// wording of the message, with the names the test gives filled in; the
// statement then does not run.  The log receives one line per channel
// operation that reached a session:
//     <handle> TAB <operation> TAB <text> TAB <notes>
// where text is the batch, command piece or object name (backslash, tab,
// carriage return and line feed written as \\, \t, \r and \n) and notes
// holds "binds=column/type/length,...", "rows=N" or "error=N" as they apply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace remotedb {

struct DatabaseFault {
    std::string pattern;              // a statement containing this text fails
    int32_t errorNumber = 1205;
    long count = -1;                  // how many statements fail; -1 every one
    std::vector<std::string> names;   // the names of the message, in order
};

struct InjectedFailure {
    int32_t errorNumber;
    std::string message;
};

// Adds a fault; faults are tried in the order they were added.
void AddDatabaseFault(const DatabaseFault& fault);
// The failure that a statement of session `handle` meets, if any (its fault
// counted down).
std::optional<InjectedFailure> TakeDatabaseFault(std::string_view statement, uint32_t handle);
// The server's message for an error number with the given names ("{1}",
// "{2}"... in the wording) and the session's process number.
std::string ServerWording(int32_t errorNumber, const std::vector<std::string>& names, uint32_t handle);

// Every fetch of rows (one block of the client's row cache) waits this many
// milliseconds first; 0 none.
void SetSlowRowFetch(unsigned milliseconds);
unsigned SlowRowFetchMs();

// Opens the statement log (appending); false when it cannot be opened.
bool OpenStatementLog(const std::string& path);
// One line of the log; nothing when no log is open.
void LogStatement(uint32_t handle, std::string_view operation, std::string_view text, std::string_view notes = {});

}  // namespace remotedb
