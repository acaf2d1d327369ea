// The test server's main-interface handlers for the remote database
// channel's statement operations, text writes and item numbers.
#include "rpc/main_interface_args.h"
#include "rpc/server_main_procedures.h"
#include "testserver/main_handlers.h"
#include "testserver/remote_db_handlers.h"
#include "testserver/typed_handler.h"

// Binds each database procedure to a handler template from remote_db_handlers, instantiated with
// that procedure's argument type. The statement logic sits in those templates, so this function
// only pairs types with handlers.
void AddDatabaseHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    namespace db = zav_main_interface_args;
    using namespace remote_db_handlers;
    // The db:: name is the argument type and the bare name the handler template; importing both
    // namespaces would make DoSERB ambiguous.
    Handle<db::DoSERB>(h, DoSERB<db::DoSERB>);
    Handle<db::Exec2>(h, Exec<db::Exec2>);
    Handle<db::Results2>(h, Results<db::Results2>);
    Handle<db::SetCommand2>(h, SetCommand<db::SetCommand2>);
    Handle<db::CloseConnection2>(h, CloseConnection<db::CloseConnection2>);
    Handle<db::BindData2>(h, BindData<db::BindData2>);
    Handle<db::SelectNextNRows2>(h, SelectNextNRows<db::SelectNextNRows2>);
    Handle<db::ReadText2>(h, ReadText<db::ReadText2>);
    Handle<db::Cancel2>(h, Cancel<db::Cancel2>);
    Handle<db::GetErrorInformation2>(h, GetErrorInformation<db::GetErrorInformation2>);
    // As with DoSERB, type and template share one name here, so only the db:: prefix tells them
    // apart.
    Handle<db::RegisterItem>(h, RegisterItem<db::RegisterItem>);
    Handle<db::WriteText>(h, WriteText<db::WriteText>);
    Handle<db::MoreText>(h, MoreText<db::MoreText>);
    Handle<db::SQLok>(h, SQLok<db::SQLok>);
}
