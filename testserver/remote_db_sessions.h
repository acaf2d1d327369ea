// Test equipment: the server side of the remote database channel.  Every
// statement handle names one server-side session: its SQL session (with
// its temporary tables and row count), the command text being built, the
// results of the last execution still to be read, the bind list and the
// position of the row blocks, and a text value being written.  The
// sessions run on SQLite through the test server's SQL engine, in the
// catalog folder given with --db-dir.
//
// Statements meet the faults that tests inject and every operation goes to
// the statement log (remote_db_faults.h).
//
// Answers (the statuses that the channel carries back unchanged):
//   every operation   6 for a handle the server does not know; handle 0
//                     opens a new session and the new handle comes back
//   SetCommand        0; the texts add up to the next statement
//   Exec              0 when the statement ran, else the server's error
//                     number (never 0); its message is kept for
//                     GetErrorInformation
//   Results           1 the next result (a statement without rows counts
//                     as one result), 2 no more results
//   DoSERB            0; out1 the error number (0 when the statement ran),
//                     out2 the rows it counted (selected or changed), out3 1 when it ran
//                     else 0, out4 the result code (1, or 2 when there is
//                     none; 0 when the statement failed); the columns sent
//                     (when any) become the bind list, except for a
//                     statement with an INTO clause of its own (SELECT
//                     ... INTO, INSERT INTO), which keeps the list before it
//   BindData          0, or 87 for a bind that names no column or type
//   SelectNextNRows   -1 with the rows delivered (never more than wanted
//                     nor than the block holds), -2 when no row is left,
//                     -314 when a value cannot be converted to its bind
//                     type (message kept); the capacity comes back as the
//                     bytes filled
//   ReadText          the bytes read of the current text value, 0 at its
//                     end (the next read goes on with the next row), -2
//                     when no row is left
//   GetErrorInformation 0; number = the server's time conversion bias in
//                     minutes (300), text = the last message (empty after
//                     a statement that ran)
//   WriteText         through the text pointer of the row that the session
//                     of `other` fetched last: with data, written at once;
//                     without, MoreText pieces follow up to the size given
//                     and SQLok writes them
//   MoreText, SQLok   0, or the error number of a write that failed
//   Cancel            0: pending results and the bind list are dropped
//   CloseConnection   0; the session ends and the handle comes back 0
//   RegisterItem      0 and 1, 2, 3... one number per call
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tsql {
class ServerState;
}

namespace remotedb {

// What the SQL engine answers about the server: its version and name and
// the answers of its stored procedures (the catalog is made on first use,
// so the folder is set first).
tsql::ServerState& EngineServerState();

// The catalog folder of every later session (the databases are "<name>.db"
// in it).  Without a call, a new temporary folder on first use.
void SetCatalogFolder(const std::string& folder);

constexpr int32_t kTimeConversionBias = 300;

struct ColumnBinds {
    uint32_t count;
    const uint32_t* columns;
    const uint32_t* types;
    const uint32_t* lengths;
};

// The sessions of the server process, one per handle; every operation runs
// under one lock.
int32_t SetCommand(uint32_t& h, std::string_view text);
int32_t Exec(uint32_t& h);
int32_t Results(uint32_t& h);
int32_t DoSERB(uint32_t& h, std::string_view text, const ColumnBinds& binds, int32_t out[4]);
int32_t BindData(uint32_t& h, const ColumnBinds& binds);
// Fills at most `room` bytes of block (the capacity the frame holds).
int32_t SelectNextNRows(uint32_t& h, uint32_t& capacity, uint32_t wanted, uint8_t* block, size_t room,
                        uint32_t& delivered);
int32_t ReadText(uint32_t& h, uint32_t& length, uint8_t* buffer, size_t room);
int32_t GetErrorInformation(uint32_t& h, int32_t& number, char* text, size_t size);
int32_t WriteText(uint32_t& h, uint32_t& other, std::string_view object, const uint8_t* data, uint32_t size);
int32_t MoreText(uint32_t& h, const uint8_t* data, uint32_t size);
int32_t SQLok(uint32_t& h);
int32_t Cancel(uint32_t& h);
int32_t CloseConnection(uint32_t& h);
uint32_t RegisterItem();

}  // namespace remotedb
