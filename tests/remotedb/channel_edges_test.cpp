// The remote database channel's edges: an HTTPS connection of client type
// 14 takes the tunnel, registration on a connection of its own, and the
// counts that a server answers are checked against the caller's buffers
// (a server in this process that lies about them).
#include <signal.h>

#include <string>
#include <vector>

#include "rpcrt/dcerpc_server.h"
#include "support/channel_support.h"
#include "rpc/remote_db_procedures.h"
#include "rpc/server_main_procedures.h"

namespace {

// Drives CRemoteDBConnection against two kinds of server: a ChannelServer child process, started
// by the ChannelEdges tests with options of their own, and an RpcServer inside the test process
// whose answers LyingServer falsifies. Where a test lends a source connection, the source is
// configured, bound and then passed by pointer, so it has to outlive the channel and keep its
// binding until the calls are done. The LyingServer handlers read extraRows and extraBytes at each
// call, so a test changes the lie by setting those fields between calls. Text is turned into
// lower-case hex here because the tunnel test searches the child's output for a procedure name in
// that form.
std::string HexOf(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Taking each byte as unsigned keeps both table indexes within 0 to 15; a negative char would
    // index before the table. For example '_' is 0x5f and becomes "5f".
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

class ChannelEdges : public TunnelFolder {
protected:
    void TearDown() override
    {
        // The child was started on dir, so it ends before the base class takes its folder down.
        server_.child.Stop(SIGTERM);
        TunnelFolder::TearDown();
    }
    ChannelServer server_;
};

TEST_F(ChannelEdges, httpsOnClientTypeFourteenTakesTheTunnel)
{
    MakeCertificates();
    ASSERT_TRUE(server_.Start(dir, true));
    CClientRpcConnection source(CClientRpcConnection::CLIENT_TYPE_MEDIA, nullptr, nullptr, "0");
    ConfigureSource(source, ChannelPath::Tunnel, server_, "ncacn_https");
    ASSERT_EQ(source.CreateBinding(), 0);
    {
        // The channel holds a pointer to source, so this scope ends it before FreeBinding below.
        CRemoteDBConnection db(&source);
        DWORD h = 0;
        ASSERT_EQ(db.SetCommand(&h, "CREATE TABLE Secure (Id int NULL)"), 0);
        EXPECT_EQ(db.Exec(&h), 0);
        // Counted after SetCommand and Exec, so that the comparison covers SQLok alone.
        long before = server_.Requests();
        EXPECT_EQ(db.SQLok(&h), -334);
        EXPECT_EQ(server_.Requests(), before) << "SQLok sends nothing";
    }
    source.FreeBinding();
    bool sawExec = false;
    std::string line;
    const std::string exec = HexOf("_CSDB_Exec2");
    // Reading stops at the first match or when ReadLine fails, so a missing line ends in the
    // failed expectation below.
    while (!sawExec && server_.child.ReadLine(&line, 5000))
        if (line.rfind("tunnel ", 0) == 0 && line.find(exec) != std::string::npos) sawExec = true;
    EXPECT_TRUE(sawExec) << "Exec went through the tunnel as _CSDB_Exec2";
}

// Which interface a call takes, told by a server that faults one procedure
// number on every interface: the remote database interface's Exec is 12,
// the main interface's 144; type 14 still reads the error information,
// item numbers and the bare calls through the main interface.
TEST_F(ChannelEdges, eachClientTypeTakesItsInterface)
{
    enum Op { Exec, ErrorInformation, Item, Bare, Checkin };
    // Each row faults one number and makes one call. The contrasts carry the proof: 12 breaks Exec
    // on type 14 and leaves it at 0 on the main interface, 144 does the reverse, and for the error
    // information on type 14 a fault on 152 gives 1726 while one on 20 gives 0.
    struct Case {
        int faultOpnum;
        bool media;
        Op op;
        long expected;
    } cases[] = {
        {12, true, Exec, 1726},    {12, false, Exec, 0},          {144, false, Exec, 1726},
        {144, true, Exec, 0},      {152, true, ErrorInformation, 1726}, {20, true, ErrorInformation, 0},
        {108, true, Item, 1726},   {31, true, Bare, 1726},        {36, true, Checkin, 1726},
    };
    int table = 0;
    for (const Case& c : cases) {
        // The servers of all rows share dir, so each row names its own table, Routed1, Routed2 and
        // so on; a table left by an earlier row cannot clash.
        ++table;
        SCOPED_TRACE(std::to_string(c.faultOpnum) + (c.media ? " on type 14" : " on the main interface"));
        ChannelServer server;
        ASSERT_TRUE(server.Start(dir, false, {"--fault-opnum", std::to_string(c.faultOpnum)}));
        CClientRpcConnection source(c.media ? CClientRpcConnection::CLIENT_TYPE_MEDIA
                                            : CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER,
                                    nullptr, nullptr, "0");
        ConfigureSource(source, ChannelPath::Main, server);
        ASSERT_EQ(source.CreateBinding(), 0);
        {
            CRemoteDBConnection db(&source);
            DWORD h = 0, item = 0;
            std::string create = "CREATE TABLE Routed" + std::to_string(table) + " (Id int NULL)";
            // This has to succeed in every row, the faulted ones included, so that 1726 can come
            // from nothing but the call chosen below.
            ASSERT_EQ(db.SetCommand(&h, create.c_str()), 0);
            char text[64];
            LONG number = 0;
            long r = 0;
            switch (c.op) {
            case Exec: r = db.Exec(&h); break;
            case ErrorInformation: r = db.GetErrorInformation(&h, &number, text, sizeof text); break;
            case Item: r = db.RegisterItem(&item); break;
            case Bare: r = db.ExecuteBareRPCCall(); break;
            case Checkin: r = db.CheckinWithServer(); break;
            }
            EXPECT_EQ(r, c.expected);
        }
        source.FreeBinding();
        server.child.Stop(SIGTERM);
    }
}

TEST_F(ChannelEdges, registrationOnAConnectionOfItsOwn)
{
    // Without a binding: -9 and no token.
    CRemoteDBConnection unbound("", "station", "HOST", "user", 3, 1);
    EXPECT_EQ(unbound.GetClientType(), CClientRpcConnection::CLIENT_TYPE_REMOTE_DB);
    EXPECT_FALSE(unbound.IsBorrowed());
    EXPECT_EQ(unbound.GetToken(), 0u);
    EXPECT_EQ(unbound.RegisterClient("", "station", "HOST", "user", 3, 1), -9);

    ASSERT_TRUE(server_.Start(dir, false));
    CRemoteDBConnection db;
    ConfigureSource(db, ChannelPath::Main, server_);
    ASSERT_EQ(db.CreateBinding(), 0);
    EXPECT_EQ(db.RegisterClient("", "station-7", "HOST", "user", 3, 1), 0);
    EXPECT_GE(db.GetToken(), 0x10001u);
    // The station name carries the status the server is to answer, and it reaches the caller
    // unchanged. The connection already holds a token here, so the zero below shows that the
    // failure cleared it.
    EXPECT_EQ(db.RegisterClient("", "status:-353", "HOST", "user", 3, 1), -353);
    EXPECT_EQ(db.GetToken(), 0u) << "a failed registration leaves no token";
    db.FreeBinding();
}

// A server whose fetch and text read answer more than the caller asked for.
class LyingServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<dcerpc::RpcHandler> h(ZAV_MAIN_PROCEDURE_COUNT);
        h[kOpSelectNextNRows] = [this](NdrServerFrame& f) {
            // Argument 2 goes both ways: the block's capacity on the way in, the bytes filled on
            // the way out. With 40 bytes, 4 rows wanted and extras of 1 and 1, the answer claims
            // 41 bytes and 5 rows.
            uint32_t capacity, wanted;
            std::memcpy(&capacity, f.args()[2], 4);
            std::memcpy(&wanted, f.args()[3], 4);
            uint32_t delivered = wanted + extraRows;
            uint32_t filled = capacity + extraBytes;
            std::memcpy(f.args()[2], &filled, 4);
            std::memcpy(f.args()[5], &delivered, 4);
            return uint32_t(-1);
        };
        h[kOpReadText] = [this](NdrServerFrame& f) {
            uint32_t length;
            std::memcpy(&length, f.args()[2], 4);
            // The size and the return value tell the same lie, so they agree with each other and
            // only the caller's own buffer size exposes it.
            length += extraBytes;
            std::memcpy(f.args()[2], &length, 4);
            return length;
        };
        server.RegisterInterface(ServerMainRpcInterface, std::move(h));
        ASSERT_TRUE(AcceptTestIdentity(server));
        // Port 0 lets the system pick a free port, which is stored in port; the endpoint below
        // depends on it.
        ASSERT_EQ(server.ListenTcp("127.0.0.1", 0, &port), 0u);
        server.Start();
        source.SetProtocol("ncacn_ip_tcp");
        source.SetNetworkAddress("127.0.0.1");
        source.SetEndpoint(std::to_string(port).c_str());
        source.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
        ASSERT_EQ(source.CreateBinding(), 0);
    }
    void TearDown() override
    {
        source.FreeBinding();
        server.Stop();
    }

    dcerpc::RpcServer server;
    uint16_t port = 0;
    CClientRpcConnection source;
    uint32_t extraRows = 0;
    uint32_t extraBytes = 0;
};

TEST_F(LyingServer, countsBeyondTheBlockAreRefused)
{
    CRemoteDBConnection db(&source);
    // Any handle will do, as the handlers do not look at it.
    DWORD h = 1;
    struct Case {
        uint32_t extraRows, extraBytes;
        // The first row adds nothing and proves that an honest answer passes; the others exceed
        // the rows, the bytes, or both.
        long status;
    } cases[] = {{0, 0, -1}, {1, 0, 1783}, {0, 1, 1783}, {5, 7, 1783}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraRows * 100 + c.extraBytes);
        extraRows = c.extraRows;
        extraBytes = c.extraBytes;
        std::vector<unsigned char> block(40, 0);
        // The odd start value of rows shows that a refusal writes the 0 itself.
        LONG bytes = 40, rows = -5;
        EXPECT_EQ(db.SelectNextNRows(&h, &bytes, 4, block.data(), &rows), c.status);
        EXPECT_EQ(rows, c.status == -1 ? 4 : 0);
        EXPECT_EQ(bytes, c.status == -1 ? 40 : 0);
    }
    // The 16 bytes offered come back as 19, so the read is refused and the size is zeroed.
    extraBytes = 3;
    unsigned char text[16];
    LONG size = sizeof text;
    EXPECT_EQ(db.ReadText(&h, &size, text), 1783);
    EXPECT_EQ(size, 0);
    // A caller's own nonsense is refused before anything is sent.
    LONG negative = -1, rows = 0;
    EXPECT_EQ(db.SelectNextNRows(&h, &negative, 1, text, &rows), 87);
}

}  // namespace

namespace {

// impacket, an NDR of its own, calls the remote database interface.
TEST_F(ChannelEdges, anIndependentClientRunsStatementsThroughTheInterface)
{
    ASSERT_TRUE(server_.Start(dir, false));
    CClientRpcConnection registered;
    // This connection serves to obtain a token; the Python client makes its own connection and
    // gets just the port and that token.
    ASSERT_EQ(RegisterAtTestServer(registered, server_), 0);
    std::string output;
    int code = RunProgram({"/usr/bin/python3", std::string(ZAV_TEST_SOURCE_DIR) + "/tests/remotedb/impacket_remote_db.py",
                           std::to_string(server_.rpcPort), std::to_string(registered.GetToken())},
                          60000, &output);
    ASSERT_EQ(code, 0) << output;
    // Each expected text ends in its newline, so "error-number 300" cannot match a longer number.
    // The order of the lines is not checked.
    for (const char* line : {"handle-assigned 1\n", "create 0\n", "insert 0\n", "doserb 0 0 2 1 1\n",
                             "fetch -1 2 26\n", "row 7 seven\n", "row 8 eight\n", "failed-positive 1\n",
                             "error-status 0\n", "error-number 300\n", "error-names-table 1\n", "done\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
}

}  // namespace
