// The test server's remote database interface (client type 14): its
// statement operations run on the server's SQL sessions.
#include "testserver/remote_db_interface.h"

#include "rpc/remote_db_procedures.h"
#include "testserver/remote_db_handlers.h"

void RegisterRemoteDbInterface(dcerpc::RpcServer& server)
{
    std::vector<dcerpc::RpcHandler> h(ZAV_REMOTE_DB_PROCEDURE_COUNT);
    AddStatementHandlers(h, {kDbOpDoSERB, kDbOpExec, kDbOpResults, kDbOpSetCommand, kDbOpCloseConnection,
                             kDbOpBindData, kDbOpSelectNextNRows, kDbOpReadText, kDbOpCancel,
                             kDbOpGetErrorInformation});
    server.RegisterInterface(RemoteDBRpcInterface, std::move(h));
}
