// Rows of the main interface's procedure table: the remote database channel's statement operations.
// Their names are the tunnel names without the "_CSDB_" prefix, which is how
// the tunnel's server side finds them.
#pragma once

#include "rpc/main_procedure_row.h"
#include "rpc/remote_db_procedures.h"

namespace zav_main_rows {

namespace db = zav_remote_db;

// Each row ties an operation number to two descriptions of the same call: the parameter list for
// RPC, and the name and descriptors for the tunnel. Every length comes from Count on the very
// array named beside it, so a parameter can be added to a list without touching the row. Calls
// with the same shape share arrays: Exec2, Results2, CloseConnection2 and Cancel2 all use
// kHandleParams and kHandleTunnel, so changing either changes all four, and SQLok shares the
// parameter list too. A null tunnel name goes with null descriptors and a zero count, which marks
// a row as having no tunnel form.
inline constexpr Row kDatabaseRowList[] = {
    {kOpRegisterItem, "RegisterItem", db::kRegisterItemParams, Count(db::kRegisterItemParams), true,
     "_CSDB_RegisterItem", db::kRegisterItemTunnel, Count(db::kRegisterItemTunnel)},
    {kOpDoSERB, "DoSERB", db::kDoSERBParams, Count(db::kDoSERBParams), true, "_CSDB_DoSERB", db::kDoSERBTunnel,
     Count(db::kDoSERBTunnel)},
    {kOpExec, "Exec2", db::kHandleParams, Count(db::kHandleParams), true, "_CSDB_Exec2", db::kHandleTunnel,
     Count(db::kHandleTunnel)},
    {kOpResults, "Results2", db::kHandleParams, Count(db::kHandleParams), true, "_CSDB_Results2",
     db::kHandleTunnel, Count(db::kHandleTunnel)},
    {kOpSetCommand, "SetCommand2", db::kSetCommandParams, Count(db::kSetCommandParams), true,
     "_CSDB_SetCommand2", db::kSetCommandTunnel, Count(db::kSetCommandTunnel)},
    {kOpCloseConnection, "CloseConnection2", db::kHandleParams, Count(db::kHandleParams), true,
     "_CSDB_CloseConnection2", db::kHandleTunnel, Count(db::kHandleTunnel)},
    {kOpBindData, "BindData2", db::kBindDataParams, Count(db::kBindDataParams), true, "_CSDB_BindData2",
     db::kBindDataTunnel, Count(db::kBindDataTunnel)},
    {kOpSelectNextNRows, "SelectNextNRows2", db::kSelectNextNRowsParams, Count(db::kSelectNextNRowsParams), true,
     "_CSDB_SelectNextNRows2", db::kSelectNextNRowsTunnel, Count(db::kSelectNextNRowsTunnel)},
    {kOpReadText, "ReadText2", db::kReadTextParams, Count(db::kReadTextParams), true, "_CSDB_ReadText2",
     db::kReadTextTunnel, Count(db::kReadTextTunnel)},
    {kOpCancel, "Cancel2", db::kHandleParams, Count(db::kHandleParams), true, "_CSDB_Cancel2", db::kHandleTunnel,
     Count(db::kHandleTunnel)},
    {kOpGetErrorInformation, "GetErrorInformation2", db::kErrorInformationParams,
     Count(db::kErrorInformationParams), true, "_CSDB_GetErrorInformation2", db::kErrorInformationTunnel,
     Count(db::kErrorInformationTunnel)},
    // Text columns are written over RPC only: the tunnel does not offer them.
    {kOpWriteText, "WriteText", db::kWriteTextParams, Count(db::kWriteTextParams), true, nullptr, nullptr, 0},
    {kOpMoreText, "MoreText", db::kMoreTextParams, Count(db::kMoreTextParams), true, nullptr, nullptr, 0},
    {kOpSQLok, "SQLok", db::kHandleParams, Count(db::kHandleParams), true, nullptr, nullptr, 0},
};

// The span takes its length from the array, 14 rows at present, so a new row is included without a
// change here. It holds only a pointer and a length, which stay valid because the array has static
// storage.
inline constexpr std::span<const Row> kDatabaseRows{kDatabaseRowList};

}  // namespace zav_main_rows
