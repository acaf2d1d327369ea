// The test server's main-interface handlers for the remote database
// channel's statement operations, text writes and item numbers.
#include "rpc/server_main_procedures.h"
#include "testserver/main_handlers.h"
#include "testserver/remote_db_handlers.h"

void AddDatabaseHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    AddStatementHandlers(h, {kOpDoSERB, kOpExec, kOpResults, kOpSetCommand, kOpCloseConnection, kOpBindData,
                             kOpSelectNextNRows, kOpReadText, kOpCancel, kOpGetErrorInformation});
    AddTextAndItemHandlers(h, kOpRegisterItem, kOpWriteText, kOpMoreText, kOpSQLok);
}
