// Test equipment: the database faults that tests ask for and the log of
// what the channel's sessions were sent (see the header).
#include "testserver/remote_db_faults.h"

#include "platform/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace remotedb {

namespace {

// SQL Server's wording of the messages that tests inject, with the names
// that fill it when the test gives none.  "{1}", "{2}"... stand for the
// names, "{h}" for the session's process number.
struct Wording {
    int32_t number;
    const char* text;
    // Three slots because ServerWording accepts only {1} to {3}; a slot that the text doesn't use
    // stays empty.
    const char* defaults[3];
};

// Searched from end to end by number, so the order of entries doesn't matter. A number that is
// missing here can still be injected, but gets the generic sentence at the top of ServerWording.
constexpr Wording kWordings[] = {
    {21, "Warning: Fatal error {1} occurred at {2}. Note the error and time, and contact your system administrator.",
     {"605", "Dec 19 2026 10:00AM", ""}},
    {207, "Invalid column name '{1}'.", {"Unknown", "", ""}},
    {208, "Invalid object name '{1}'.", {"Unknown", "", ""}},
    {232, "Arithmetic overflow error for type {1}, value = {2}.", {"int", "4294967296.000000", ""}},
    {1105, "Could not allocate space for object '{1}' in database '{2}' because the 'PRIMARY' filegroup is full.",
     {"Aud_Online", "SonvOnline", ""}},
    {1205, "Transaction (Process ID {h}) was deadlocked on lock resources with another process and has been chosen "
           "as the deadlock victim. Rerun the transaction.",
     {"", "", ""}},
    {2601, "Cannot insert duplicate key row in object '{1}' with unique index '{2}'.", {"Unknown", "IX_Unknown", ""}},
    {2627, "Violation of PRIMARY KEY constraint '{1}'. Cannot insert duplicate key in object '{2}'.",
     {"PK_Unknown", "Unknown", ""}},
    {3202, "Write on '{1}' failed, status = 112. See the SQL Server error log for more details.",
     {"SonvBackup", "", ""}},
    {3621, "The statement has been terminated.", {"", "", ""}},
    {4035, "Processed {1} pages for database '{2}', file '{3}' on file 1.", {"120", "SonvOnline", "SonvOnline_Data"}},
    {5702, "SQL Server is terminating this process.", {"", "", ""}},
};

std::mutex g_faultMutex;
std::vector<DatabaseFault> g_faults;

std::mutex g_logMutex;
// -1 means no log is open, and LogStatement then drops its lines.
int g_logFd = -1;

// Keeps a statement within one field of one log line. The backslash is doubled too, so that a real
// tab (written \t) differs from a backslash followed by a t (written \\t).
void Escape(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
}

}  // namespace

namespace {
// Atomic, so a fetch reads the delay without taking either mutex.
std::atomic<unsigned> g_slowFetchMs{0};
}

void SetSlowRowFetch(unsigned milliseconds) { g_slowFetchMs = milliseconds; }
unsigned SlowRowFetchMs() { return g_slowFetchMs.load(); }

void AddDatabaseFault(const DatabaseFault& fault)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_faults.push_back(fault);
}

// The first fault that matches and is not used up wins, and only that one is counted down. The
// message is built while g_faultMutex is held, which works because ServerWording takes no lock.
std::optional<InjectedFailure> TakeDatabaseFault(std::string_view statement, uint32_t handle)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    for (DatabaseFault& f : g_faults) {
        // A fault at 0 stays in the list but is passed over, so a later one with the same pattern
        // gets its turn. An empty pattern matches every statement.
        if (f.count == 0 || statement.find(f.pattern) == std::string_view::npos) continue;
        // A negative count is left alone and so never runs out. A count of 2 goes to 1, then 0,
        // and the third matching statement passes.
        if (f.count > 0) --f.count;
        return InjectedFailure{f.errorNumber, ServerWording(f.errorNumber, f.names, handle)};
    }
    return std::nullopt;
}

std::string ServerWording(int32_t errorNumber, const std::vector<std::string>& names, uint32_t handle)
{
    const Wording* w = nullptr;
    for (const Wording& x : kWordings)
        if (x.number == errorNumber) w = &x;
    if (!w) return "Error " + std::to_string(errorNumber) + " was raised for this statement.";
    std::string out;
    for (const char* p = w->text; *p; ++p) {
        // The tests run left to right and stop at the first mismatch, so a brace near the end
        // never leads to a read past the terminating zero.
        if (p[0] == '{' && p[1] == 'h' && p[2] == '}') {
            out += std::to_string(handle);
            // Two here and one from the loop step over the three characters of the placeholder.
            p += 2;
        } else if (p[0] == '{' && p[1] >= '1' && p[1] <= '3' && p[2] == '}') {
            size_t i = size_t(p[1] - '1');
            // Each name falls back on its own: 2627 with only "PK_A" given names PK_A as the
            // constraint and "Unknown" as the object. Inserted names are not scanned again, so a
            // "{h}" inside one stays as it is.
            out += i < names.size() ? names[i] : std::string(w->defaults[i]);
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

bool OpenStatementLog(const std::string& path)
{
    // Opened before the lock is taken and the old log is touched, so a failure leaves the earlier
    // log in use.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Closed under the lock, so no LogStatement call can be writing to the old descriptor at that
    // moment.
    if (g_logFd >= 0) ::close(g_logFd);
    g_logFd = fd;
    return true;
}

void LogStatement(uint32_t handle, std::string_view operation, std::string_view text, std::string_view notes)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFd < 0) return;
    std::string line = std::to_string(handle);
    line += '\t';
    line += operation;
    line += '\t';
    // Only the text is escaped; operation and notes go in raw, so callers must keep tabs and line
    // ends out of them.
    Escape(line, text);
    line += '\t';
    line += notes;
    line += '\n';
    // One write per line, so that a reader never sees half of one.
    WriteAll(g_logFd, line.data(), line.size());
}

}  // namespace remotedb
