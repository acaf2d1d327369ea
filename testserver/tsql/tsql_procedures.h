// Test equipment: the stored procedures of the test server's SQL engine.
// A call names one of the procedures of the table (tsql_procedures.tsv);
// its arguments are checked against the procedure's shape when the call is
// translated, and it runs over the session's databases and the server's
// state: sp_fkeys answers the foreign keys that ALTER TABLE added,
// sp_rename renames for real, sp_dboption sets the database's status bits,
// the user and server procedures change the lists the catalogue shows,
// sp_dropdevice knows the devices of sysdevices; the others check their
// database where they name one and change nothing.  An answer configured
// for a procedure (ServerState::SetProcedureAnswer) fails it instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "testserver/tsql/tsql_session.h"
#include "testserver/tsql/tsql_translator.h"

namespace tsql {

enum ProcedureAction {
    PROC_ACCEPT,      // checked only
    PROC_DATABASE,    // the first argument must name a database
    PROC_DBOPTION,
    PROC_DROPDEVICE,
    PROC_ADDUSER,
    PROC_DROPUSER,
    PROC_DROPSERVER,
    PROC_ADDSERVER,
    PROC_RENAME,
    PROC_FKEYS,
};

struct ProcedureShape {
    const char* name;
    const char* shape;
    ProcedureAction action;
};

}  // namespace tsql

// The table of procedures (tsql_procedures.tsv).
extern const tsql::ProcedureShape g_tsqlProcedures[];
extern const std::size_t g_tsqlProcedures_count;

namespace tsql {

// The procedure of that name (case ignored), or null.
const ProcedureShape* FindProcedure(std::string_view name);
// Whether the arguments fit the shape; false with SQL Server's error.
bool CheckProcedureArguments(const ProcedureShape& p, const std::vector<ProcedureArgument>& args, TranslateError& err);

// Runs the call of plan in the session's database `current`; its rows (if
// any) in out.  False with the error.
bool RunProcedure(const Plan& plan, SchemaSource& session, Catalog& catalog, const std::string& current,
                  ResultSet& out, TranslateError& err);

}  // namespace tsql
