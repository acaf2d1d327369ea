// The test server's remote database interface (client type 14): its
// statement operations run on the server's SQL sessions.
#include "testserver/remote_db_interface.h"

#include "rpc/remote_db_interface_args.h"
#include "rpc/remote_db_interface_slots.h"
#include "rpc/remote_db_procedures.h"
#include "testserver/remote_db_handlers.h"
#include "testserver/slot_check.h"
#include "testserver/typed_handler.h"

// Builds the table of statement handlers for the remote database interface and hands it to the RPC
// server. The handler templates are instantiated here with this interface's argument views, so the
// main interface can use the same code with its own views. Registration comes last because it
// moves the table away.
void RegisterRemoteDbInterface(dcerpc::RpcServer& server)
{
    namespace db = zav_remote_db_interface_args;
    using namespace remote_db_handlers;
    std::vector<dcerpc::RpcHandler> h(ZAV_REMOTE_DB_PROCEDURE_COUNT);
    Handle<db::DoSERB>(h, DoSERB<db::DoSERB>);
    Handle<db::Exec>(h, Exec<db::Exec>);
    Handle<db::Results>(h, Results<db::Results>);
    Handle<db::SetCommand>(h, SetCommand<db::SetCommand>);
    Handle<db::CloseConnection>(h, CloseConnection<db::CloseConnection>);
    Handle<db::BindData>(h, BindData<db::BindData>);
    Handle<db::SelectNextNRows>(h, SelectNextNRows<db::SelectNextNRows>);
    Handle<db::ReadText>(h, ReadText<db::ReadText>);
    Handle<db::Cancel>(h, Cancel<db::Cancel>);
    Handle<db::GetErrorInformation>(h, GetErrorInformation<db::GetErrorInformation>);
    // The check needs the filled table, so it stands after the last Handle call and before the
    // move.
    RequireSlotsAsTabled("remote database interface", zav_remote_db_interface_slots::kSlots, h);
    server.RegisterInterface(RemoteDBRpcInterface, std::move(h));
}
