// Test equipment: the remote database channel's server-side sessions, one
// per statement handle, over the test server's SQL engine.
#include "testserver/remote_db_sessions.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "rpc/remote_db_bind_lengths.h"
#include "testserver/remote_db_faults.h"
#include "testserver/tsql/tsql_session.h"
#include "testserver/tsql/tsql_tokenizer.h"

namespace remotedb {

namespace {

// Keeps a map from statement handle to SQL session and carries out the channel's operations on it
// under one mutex. Text gathered by SetCommand runs in Exec, or DoSERB runs its own text at once;
// either way Execute queues the results in `pending`. NextResult moves one of them to `current`,
// from which SelectNextNRows copies rows converted by the bind list and ReadText copies raw bytes.
// A text write needs a row fetched earlier in some session: WriteText takes its pointer, and
// without data MoreText and SQLok must follow. Failures leave their text in the session for
// GetErrorInformation.
constexpr int32_t kUnknownHandle = 6;
constexpr int32_t kBadParameter = 87;
// Says that the fetch went through, not that rows remain: the call that delivers the last row
// still answers this, and the next one answers kNoMoreRows.
constexpr int32_t kMoreRows = -1;
constexpr int32_t kNoMoreRows = -2;
constexpr int32_t kFetchFailed = -314;
constexpr int32_t kResultReady = 1;
constexpr int32_t kNoMoreResults = 2;
// The number of a failure the engine gave without one.
constexpr int32_t kGeneralFailure = 50000;

// One bound column as SetBinds stored it: the column is at least 1 and the length is never 0,
// defaults being already filled in. The order of the binds is the order of the values in a row
// block.
struct Bind {
    uint32_t column;  // 1-based
    uint32_t type;
    uint32_t length;
};

using zav_remote_db::DefaultBindLength;

// The state behind one handle. It holds a reference to the catalog through `sql`, so sessions must
// be destroyed before the catalog is.
struct Session {
    explicit Session(tsql::Catalog& catalog) : sql(catalog) {}
    tsql::Session sql;
    std::string command;
    std::deque<tsql::ResultSet> pending;  // results not yet taken by Results
    tsql::ResultSet current;              // the result being read
    // Tells an empty result that is being read from no result at all; only the second makes a
    // fetch take the next pending one.
    bool hasCurrent = false;
    size_t nextRow = 0;                   // next row of `current` to deliver
    // Stays -1 until SelectNextNRows delivers a row; WriteText refuses a session in that state.
    long lastRow = -1;                    // the row delivered last (its text pointer)
    // Separate from nextRow, so that ReadText and SelectNextNRows walk the same result without
    // moving each other.
    size_t readRow = 0;                   // ReadText's row and offset
    size_t readOffset = 0;
    // Outlives the statement: ClearResults leaves it alone, and only a new valid list or Cancel
    // changes it.
    std::vector<Bind> binds;
    std::string message;                  // the last failure's text
    int64_t rowsAffected = 0;
    // A text value being written through MoreText.
    bool writing = false;
    std::string writeObject;
    std::string writePointer;
    // The size announced by WriteText; the pieces in writeData may not exceed it and must reach it
    // exactly before the write is done.
    uint32_t writeTotal = 0;
    std::string writeData;
};

// Guards the globals below. It is not recursive, so the public functions take it once and the
// helpers they call must not lock it again.
std::mutex g_mutex;
std::string g_folder;
bool g_ownsFolder = false;  // a temporary folder of our own, removed at exit
std::unique_ptr<tsql::Catalog> g_catalog;
std::map<uint32_t, std::unique_ptr<Session>> g_sessions;
uint32_t g_nextHandle = 1;
uint32_t g_nextItem = 1;

// Cleans up at program exit. Its object is defined after the globals it uses, so it is destroyed
// before them and they are still alive here.
struct TemporaryFolderRemover {
    ~TemporaryFolderRemover()
    {
        // Sessions go first because they refer to the catalog, and the folder goes last, once both
        // are gone.
        g_sessions.clear();
        g_catalog.reset();
        std::error_code ec;
        // A folder given by the caller is kept; only one made by CatalogLocked is deleted. The
        // error code overload keeps a failed removal from throwing out of a destructor.
        if (g_ownsFolder) std::filesystem::remove_all(g_folder, ec);
    }
} g_remover;

// Makes the catalog on first use and returns the same one until SetCatalogFolder drops it. The
// caller must hold g_mutex.
tsql::Catalog& CatalogLocked()
{
    if (!g_catalog) {
        if (g_folder.empty()) {
            // In the temporary folder of whoever started the server ($TMPDIR):
            // a test run removes its own at its end.
            std::error_code ec;
            std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
            if (ec) dir = "/tmp";
            std::string pattern = (dir / "testserver_db_XXXXXX").string();
            // mkdtemp replaces the six X characters in place, so `pattern` holds the real folder
            // name only after it succeeds.
            if (mkdtemp(pattern.data())) {
                g_folder = pattern;
                g_ownsFolder = true;
            }
        }
        g_catalog = std::make_unique<tsql::Catalog>(g_folder);
    }
    return *g_catalog;
}

}  // namespace

tsql::ServerState& EngineServerState()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return CatalogLocked().Server();
}

namespace {

// The session of h; handle 0 opens a new one and sets h.  Null for an
// unknown handle.
Session* Find(uint32_t& h)
{
    if (h == 0) {
        uint32_t handle = g_nextHandle++;
        // When the counter wraps round, 0 is skipped, since a caller sends 0 to ask for a new
        // session.
        if (g_nextHandle == 0) g_nextHandle = 1;
        g_sessions[handle] = std::make_unique<Session>(CatalogLocked());
        h = handle;
    }
    auto it = g_sessions.find(h);
    return it == g_sessions.end() ? nullptr : it->second.get();
}

// Drops what is left to read and resets both read positions. The command, binds, message and row
// count stay, so a failure can still be asked for afterwards.
void ClearResults(Session& s)
{
    s.pending.clear();
    s.current = {};
    s.hasCurrent = false;
    s.nextRow = 0;
    s.lastRow = -1;
    s.readRow = 0;
    s.readOffset = 0;
}

// Runs the session's command: 0, or the failure's number with its text kept.
// A fault that the test asked for fails the statement before it runs.
int32_t Execute(Session& s, uint32_t handle, std::string_view text)
{
    // Comes first so that a statement that fails leaves no rows of the one before it to be
    // fetched.
    ClearResults(s);
    if (std::optional<InjectedFailure> fault = TakeDatabaseFault(text, handle)) {
        s.rowsAffected = 0;
        s.message = fault->message;
        return fault->errorNumber;
    }
    tsql::Outcome outcome = s.sql.Execute(text);
    s.rowsAffected = outcome.ok ? outcome.rowsAffected : 0;
    if (!outcome.ok) {
        s.message = outcome.message;
        // A failure must not come back as 0, which callers take for success, so a number that is
        // zero or negative becomes 50000.
        return outcome.errorNumber > 0 ? outcome.errorNumber : kGeneralFailure;
    }
    s.message.clear();
    for (tsql::ResultSet& r : outcome.results) s.pending.push_back(std::move(r));
    // A statement without rows still gives one (empty) result to read.
    if (s.pending.empty()) s.pending.emplace_back();
    return 0;
}

// Moves the oldest pending result to `current` and starts its positions afresh. With two results
// pending, three calls answer 1, 1 and 2; the last also drops the result read before.
int32_t NextResult(Session& s)
{
    if (s.pending.empty()) {
        s.current = {};
        s.hasCurrent = false;
        return kNoMoreResults;
    }
    s.current = std::move(s.pending.front());
    s.pending.pop_front();
    s.hasCurrent = true;
    s.nextRow = 0;
    s.lastRow = -1;
    s.readRow = 0;
    s.readOffset = 0;
    return kResultReady;
}

// Whether the statement has an INTO clause of its own (SELECT ... INTO, or
// INSERT INTO): a keyword of the text, not a part of a literal, a quoted
// name or a comment.  Such a statement returns no rows.
bool HasIntoClause(std::string_view text)
{
    tsql::TokenizeResult tokens = tsql::Tokenize(text);
    for (const tsql::Token& t : tokens.tokens)
        if (t.kind == tsql::Token::Identifier && t.text.size() == 4 && (t.text[0] | 0x20) == 'i' &&
            (t.text[1] | 0x20) == 'n' && (t.text[2] | 0x20) == 't' && (t.text[3] | 0x20) == 'o')
            return true;
    return false;
}

std::string BindNotes(const ColumnBinds& b)
{
    std::string notes;
    for (uint32_t i = 0; i < b.count; ++i) {
        notes += notes.empty() ? "binds=" : ",";
        notes += std::to_string(b.columns[i]) + "/" + std::to_string(b.types[i]) + "/" + std::to_string(b.lengths[i]);
    }
    return notes;
}

std::string ErrorNote(int32_t status) { return status ? "error=" + std::to_string(status) : std::string(); }

// Builds the new list aside and swaps it in only when every entry is good, so a refused list
// leaves the old one in force. A length of 0 asks for the type's default; if that is 0 too, or the
// column is 0, the whole list is refused. An empty list is accepted and clears the binds.
bool SetBinds(Session& s, const ColumnBinds& b)
{
    std::vector<Bind> binds;
    for (uint32_t i = 0; i < b.count; ++i) {
        uint32_t length = b.lengths[i] ? b.lengths[i] : DefaultBindLength(b.types[i]);
        if (b.columns[i] == 0 || length == 0) return false;
        binds.push_back({b.columns[i], b.types[i], length});
    }
    s.binds = std::move(binds);
    return true;
}

// The text pointer of a row of a result (empty when the select's rows have
// none: the write then fails in the engine).
std::string TextPointerOf(const tsql::ResultSet& result, size_t row)
{
    return row < result.textPointers.size() ? result.textPointers[row] : std::string();
}

}  // namespace

// Ends the existing sessions and drops the catalog, sessions first because they refer to it.
// Handles given out before are unknown from then on, and the next use makes a catalog over the new
// folder.
void SetCatalogFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sessions.clear();
    g_catalog.reset();
    g_folder = folder;
    g_ownsFolder = false;
}

int32_t SetCommand(uint32_t& h, std::string_view text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    LogStatement(h, "SetCommand", text);
    // Appends without a separator: "SELECT " and then "1" make "SELECT 1". The text grows until
    // Exec, DoSERB or Cancel empties it.
    s->command.append(text);
    return 0;
}

int32_t Exec(uint32_t& h)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    std::string command = std::move(s->command);
    // A moved-from string has no promised content, so it is cleared to let the next SetCommand
    // start from nothing.
    s->command.clear();
    int32_t status = Execute(*s, h, command);
    // Logged after the run, unlike in most operations, so that the entry can carry the error
    // number.
    LogStatement(h, "Exec", command, ErrorNote(status));
    return status;
}

int32_t Results(uint32_t& h)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    int32_t code = NextResult(*s);
    LogStatement(h, "Results", {}, "result=" + std::to_string(code));
    return code;
}

// Runs a statement, takes its first result and sets the binds in one call, so SelectNextNRows can
// follow directly. The return value tells only whether the handle is known; a failed statement
// returns 0 with its number in out[0].
int32_t DoSERB(uint32_t& h, std::string_view text, const ColumnBinds& binds, int32_t out[4])
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    // Text gathered by SetCommand is thrown away, so a later Exec cannot run it.
    s->command.clear();
    int32_t failure = Execute(*s, h, text);
    std::string notes = BindNotes(binds);
    if (failure) notes += (notes.empty() ? "" : " ") + ErrorNote(failure);
    LogStatement(h, "DoSERB", text, notes);
    if (failure) {
        out[0] = failure;
        out[1] = 0;
        out[2] = 0;
        out[3] = 0;
        return 0;
    }
    // Once the engine has run the statement at least one result is pending, so this gives 1 even
    // for an UPDATE.
    int32_t code = NextResult(*s);
    // A statement with an INTO clause keeps the list of the statement
    // before it, as the client's own row copy does; a literal or a name
    // that merely contains the word does not count.
    bool into = HasIntoClause(text);
    if (!into && binds.count && !SetBinds(*s, binds)) {
        s->message = "A bound column names no column or no bind type.";
        out[0] = kBadParameter;
        out[1] = 0;
        out[2] = 0;
        out[3] = 0;
        return 0;
    }
    out[0] = 0;
    // The engine counts in 64 bits and the channel in 32, so a larger count is sent as INT32_MAX.
    out[1] = int32_t(std::min<int64_t>(s->rowsAffected, INT32_MAX));
    out[2] = 1;
    out[3] = code;
    return 0;
}

int32_t BindData(uint32_t& h, const ColumnBinds& binds)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    LogStatement(h, "BindData", {}, BindNotes(binds));
    return SetBinds(*s, binds) ? 0 : kBadParameter;
}

// Packs rows back to back into the block, bind after bind. With binds of 4 and 20 bytes a row
// takes 24; if 100 bytes fit, 10 rows are wanted and 7 are left, 4 are delivered, capacity comes
// back as 96, nextRow is 4 and lastRow 3.
int32_t SelectNextNRows(uint32_t& h, uint32_t& capacity, uint32_t wanted, uint8_t* block, size_t room,
                        uint32_t& delivered)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    delivered = 0;
    Session* s = Find(h);
    if (!s) {
        capacity = 0;
        return kUnknownHandle;
    }
    // Never past the block: the capacity sent, and what the frame holds.
    LogStatement(h, "SelectNextNRows", {}, "rows=" + std::to_string(wanted));
    // `capacity` is both input and output, so its incoming value is read here before it is set to
    // 0 for the early returns.
    size_t limit = std::min<size_t>(capacity, room);
    capacity = 0;
    // A client that fetches without calling Results first gets the next pending result opened for
    // it.
    if (!s->hasCurrent && NextResult(*s) != kResultReady) return kNoMoreRows;
    const std::vector<std::vector<tsql::Value>>& rows = s->current.rows;
    if (s->nextRow >= rows.size()) return kNoMoreRows;
    size_t rowSize = 0;
    for (const Bind& b : s->binds) rowSize += b.length;
    size_t count = std::min<size_t>(wanted, rows.size() - s->nextRow);
    // Whole rows only. Without binds a row takes no bytes: the division is skipped, and rows are
    // counted and passed over with nothing written.
    if (rowSize) count = std::min(count, limit / rowSize);
    uint8_t* at = block;
    for (size_t r = 0; r < count; ++r) {
        const std::vector<tsql::Value>& row = rows[s->nextRow + r];
        for (const Bind& b : s->binds) {
            // Binds count columns from 1 and the row from 0. The range test comes first, so a bind
            // past the last column fails instead of reading outside the row.
            if (b.column > row.size() || !tsql::ConvertForBind(row[b.column - 1], int32_t(b.type), int32_t(b.length), at)) {
                char text[160];
                std::snprintf(text, sizeof text, "Column %u of row %zu cannot be bound as type %u of %u bytes.",
                              b.column, s->nextRow + r + 1, b.type, b.length);
                s->message = text;
                return kFetchFailed;
            }
            at += b.length;
        }
        // Updated after each complete row, so when a later row fails these two count only the rows
        // before it.
        delivered = uint32_t(r + 1);
        capacity = uint32_t(size_t(at - block));
    }
    s->nextRow += count;
    if (count) s->lastRow = long(s->nextRow - 1);
    return kMoreRows;
}

// Hands out the first column of each row in pieces. A value of 10 bytes read with room for 4 gives
// 4, 4, 2 and then 0; the call after that starts the next row. An empty value gives its 0 at once.
int32_t ReadText(uint32_t& h, uint32_t& length, uint8_t* buffer, size_t room)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    size_t limit = std::min<size_t>(length, room);
    length = 0;
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    LogStatement(h, "ReadText", {}, "room=" + std::to_string(limit));
    if (!s->hasCurrent && NextResult(*s) != kResultReady) return kNoMoreRows;
    const auto& rows = s->current.rows;
    if (s->readRow >= rows.size()) return kNoMoreRows;
    const auto& row = rows[s->readRow];
    const std::string empty;
    // Both branches are named strings, so the reference binds to one of them and a large value is
    // not copied on every read.
    const std::string& value = row.empty() ? empty : row[0].bytes;
    // The inner min keeps the unsigned subtraction from going below zero.
    size_t n = std::min(limit, value.size() - std::min(s->readOffset, value.size()));
    if (n == 0) {
        // The end of this row's value; the next read starts the next row.
        ++s->readRow;
        s->readOffset = 0;
        return 0;
    }
    std::memcpy(buffer, value.data() + s->readOffset, n);
    s->readOffset += n;
    length = uint32_t(n);
    return int32_t(n);
}

// Copies the kept message, cut to size - 1 bytes if need be, and fills the rest with zeros, so the
// text is always terminated. The message stays, so asking twice gives the same answer. A size of 0
// writes no text.
int32_t GetErrorInformation(uint32_t& h, int32_t& number, char* text, size_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    LogStatement(h, "GetErrorInformation", s->message);
    number = kTimeConversionBias;
    if (size) {
        size_t n = std::min(size - 1, s->message.size());
        std::memcpy(text, s->message.data(), n);
        std::memset(text + n, 0, size - n);
    }
    return 0;
}

namespace {

// Does the write for WriteText and SQLok. Success leaves one empty result pending, as a statement
// without rows does, so a following Results answers 1; failure leaves none.
int32_t WriteNow(Session& s, const std::string& object, const std::string& pointer, std::string_view data)
{
    tsql::Outcome outcome = s.sql.WriteText(object, pointer, data, false);
    ClearResults(s);
    if (!outcome.ok) {
        s.message = outcome.message;
        return outcome.errorNumber > 0 ? outcome.errorNumber : kGeneralFailure;
    }
    s.message.clear();
    s.pending.emplace_back();
    return 0;
}

}  // namespace

// Writes to `h` through the row that session `other` fetched last. Non-null data is written at
// once; null data only records the target and the announced size, to be followed by MoreText and
// SQLok.
int32_t WriteText(uint32_t& h, uint32_t& other, std::string_view object, const uint8_t* data, uint32_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    LogStatement(h, "WriteText", object, "other=" + std::to_string(other) + " size=" + std::to_string(size));
    auto selecting = g_sessions.find(other);
    // `other` is looked up directly, not through Find, so a 0 here fails instead of opening a
    // session.
    if (selecting == g_sessions.end() || !selecting->second->hasCurrent || selecting->second->lastRow < 0) {
        s->message = "No row is selected to write its text through.";
        return kGeneralFailure;
    }
    Session& sel = *selecting->second;
    // Taken as a copy: `other` may be the same session as `h`, whose current result is cleared
    // further down.
    std::string pointer = TextPointerOf(sel.current, size_t(sel.lastRow));
    // A new write abandons one that was still being gathered.
    s->writing = false;
    if (data) return WriteNow(*s, std::string(object), pointer, std::string_view(reinterpret_cast<const char*>(data), size));
    s->writing = true;
    s->writeObject = std::string(object);
    s->writePointer = pointer;
    s->writeTotal = size;
    s->writeData.clear();
    ClearResults(*s);
    s->pending.emplace_back();
    return 0;
}

// Adds a piece to the write under way. With 10 bytes announced and 6 received, a piece of 4 is
// accepted, but one of 5 would make 11 and ends the write with an error.
int32_t MoreText(uint32_t& h, const uint8_t* data, uint32_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    LogStatement(h, "MoreText", {}, "size=" + std::to_string(size));
    if (!s->writing || s->writeData.size() + size > s->writeTotal) {
        // The message depends on `writing`, so it is chosen before the flag is reset.
        s->message = s->writing ? "More text was sent than the write announced." : "No text write is under way.";
        s->writing = false;
        return kGeneralFailure;
    }
    s->writeData.append(reinterpret_cast<const char*>(data), size);
    return 0;
}

// For 10 announced bytes the order is WriteText, SQLok, MoreText until 10 bytes are there, SQLok;
// the second SQLok writes. A write announced with size 0 has nothing to wait for and is done by
// the first one.
int32_t SQLok(uint32_t& h)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    LogStatement(h, "SQLok", {});
    if (!s->writing) return 0;
    // The first SQLok of a write only acknowledges its start.
    if (s->writeData.empty() && s->writeTotal > 0) {
        ClearResults(*s);
        s->pending.emplace_back();
        return 0;
    }
    // Reset before the checks, so the write is over whether it succeeds or fails, and a retry
    // starts again from WriteText.
    s->writing = false;
    if (s->writeData.size() != s->writeTotal) {
        s->message = "The text write ended before the size it announced.";
        return kGeneralFailure;
    }
    return WriteNow(*s, s->writeObject, s->writePointer, s->writeData);
}

// The session and its handle stay usable, with its SQL session and last message kept.
int32_t Cancel(uint32_t& h)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session* s = Find(h);
    if (!s) return kUnknownHandle;
    LogStatement(h, "Cancel", {});
    ClearResults(*s);
    s->command.clear();
    s->binds.clear();
    return 0;
}

int32_t CloseConnection(uint32_t& h)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Handled before any lookup, so closing a handle that was never opened does not open a
    // session.
    if (h == 0) return 0;
    if (!g_sessions.erase(h)) return kUnknownHandle;
    LogStatement(h, "CloseConnection", {});
    // Comes after the log call, which still needs the old number.
    h = 0;
    return 0;
}

uint32_t RegisterItem()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_nextItem++;
}

}  // namespace remotedb
