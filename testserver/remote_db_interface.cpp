// The test server's remote database interface (client type 14): its
// statement operations run on the server's SQL sessions.
#include "testserver/remote_db_interface.h"

#include "rpc/remote_db_interface_slots.h"
#include "rpc/remote_db_procedures.h"
#include "testserver/remote_db_handlers.h"
#include "testserver/slot_check.h"

void RegisterRemoteDbInterface(dcerpc::RpcServer& server)
{
    std::vector<dcerpc::RpcHandler> h(ZAV_REMOTE_DB_PROCEDURE_COUNT);
    AddStatementHandlers(h, {kDbOpDoSERB, kDbOpExec, kDbOpResults, kDbOpSetCommand, kDbOpCloseConnection,
                             kDbOpBindData, kDbOpSelectNextNRows, kDbOpReadText, kDbOpCancel,
                             kDbOpGetErrorInformation});
    RequireSlotsAsTabled("remote database interface", zav_remote_db_interface_slots::kSlots, h);
    server.RegisterInterface(RemoteDBRpcInterface, std::move(h));
}
