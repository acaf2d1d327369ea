// Fuzz target: a server message as the database library's default handler
// receives it (a message number and the server's text, both from the
// server), and the statement scan that decides whether a statement keeps
// its bind list.  The handler must set a procedure of its table, show and
// log the text only as text, and the quoted name must come from the text.
// fuzz-link: zav_dbclient_core
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbclient/db_handlers.h"
#include "dbclient/db_pool.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/remote_db_session.h"
#include "fuzz_support.h"
#include "platform/message_box.h"

namespace {

// A connection with a command text, so that the handler uses the server's text.
class CommandConnection : public CDBRPCConnection {
public:
    CommandConnection() : CDBRPCConnection(nullptr) {}
    int StrLen() override { return 1; }
};

class ShowingPool : public CDBPool {
public:
    ShowingPool()
    {
        Init(0);
        SetErrorOptions(DBPOOL_SHOW_ALL);
    }
    CDBPoolConnection* CreateNewConnection() override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The client log goes to the target's own folder.
    setenv("APPDATA", fuzz::PrivateFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 4096) return 0;
    int32_t number;
    std::memcpy(&number, data, 4);
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);

    static ShowingPool pool;
    ScopedMessageBoxRecorder boxes;
    CommandConnection c;
    c.SetDBPool(&pool);
    c.SetLastConnectionProcedure(7);
    c.SetFileExecuteCalledFrom(text.c_str());
    c.SetLineExecuteCalledFrom(uint32_t(number) & 0xFFFF);
    ClientMessageHandler(&c, number, 0, 0, text.c_str(), "", "");
    const long procedure = c.GetLastConnectionProcedure();
    if (procedure != 7 && (procedure < 1 || procedure > 3)) std::abort();
    if (c.GetLastConnectionError() != number) std::abort();
    if (boxes.Calls().size() > 1) std::abort();

    const CString name = FirstQuotedName(text.c_str());
    if (!name.IsEmpty() && std::string(text.c_str()).find("'" + name.str() + "'") == std::string::npos) std::abort();
    StatementHasIntoClause(text.c_str());
    c.SetDBPool(nullptr);
    return 0;
}
