// Test equipment of the remote database channel's tests: the testserver
// program on free ports with its databases in the test's own folder, a
// source connection on one of the channel's three paths with a channel
// borrowed from it, the server's request count, and small statement helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rpcrt/rpc_runtime.h"
#include "rpc/remote_db_connection.h"
#include "support/testserver_process.h"
#include "support/tunnel_support.h"

enum class ChannelPath { Main, Media, Tunnel };

inline const char* PathName(const ::testing::TestParamInfo<ChannelPath>& info)
{
    switch (info.param) {
    case ChannelPath::Main: return "MainInterface";
    case ChannelPath::Media: return "RemoteDbInterface";
    default: return "Tunnel";
    }
}

class ChannelServer : public TestServerProcess {
public:
    // The server with its databases in folder/db; HTTPS with the "good"
    // certificate when secure.
    bool Start(const std::string& folder, bool secure, const std::vector<std::string>& extra = {})
    {
        std::string db = folder + "/db";
        std::vector<std::string> args = {"--db-dir", db};
        args.insert(args.end(), extra.begin(), extra.end());
        if (secure)
            for (const std::string& a : {std::string("--https-port"), std::string("0"), std::string("--cert"),
                                         folder + "/good.pem", std::string("--key"), folder + "/good.key"})
                args.push_back(a);
        std::filesystem::create_directories(db);
        return TestServerProcess::Start(args);
    }
};

// Points `c` at the server on `path`, registered as a client.
inline void ConfigureSource(CClientRpcConnection& c, ChannelPath path, const ChannelServer& server,
                            const char* httpProtocol = "ncacn_http")
{
    PointAtTestServer(c, server, path == ChannelPath::Tunnel, BareBonesRpcExceptionHandler, httpProtocol);
    c.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    c.SetRpcRetrySleep(1);
    // The channel is a registered client's, as in the programs.
    EXPECT_EQ(RegisterAtTestServer(c, server), 0);
}

// A bound column of a fetch.
struct BoundColumn {
    unsigned int column, type, length;
};

// The channel's statement helpers on one handle.
class Statements {
public:
    explicit Statements(CRemoteDBConnection& db) : db_(db) {}

    // SetCommand, Exec, and every result read: the Exec status.
    long Run(DWORD& h, const std::string& sql)
    {
        long r = db_.SetCommand(&h, sql.c_str());
        if (r) return r;
        r = db_.Exec(&h);
        if (r) return r;
        for (int i = 0; i < 100 && db_.Results(&h) == 1; ++i) {
        }
        return 0;
    }
    // DoSERB with binds; out values into outs.
    long Select(DWORD& h, const std::string& sql, const std::vector<BoundColumn>& binds, LONG outs[4])
    {
        std::vector<unsigned int> c, t, l;
        for (const BoundColumn& b : binds) {
            c.push_back(b.column);
            t.push_back(b.type);
            l.push_back(b.length);
        }
        for (int i = 0; i < 4; ++i) outs[i] = 1;
        return db_.DoSERB(&h, sql.c_str(), DWORD(binds.size()), c.data(), t.data(), l.data(), &outs[0], &outs[1],
                          &outs[2], &outs[3]);
    }
    // The session's message text.
    std::string Message(DWORD& h, LONG* number = nullptr)
    {
        char text[512];
        std::memset(text, 'x', sizeof text);
        LONG n = 0;
        long r = db_.GetErrorInformation(&h, &n, text, sizeof text);
        EXPECT_EQ(r, 0);
        if (number) *number = n;
        return text;
    }

private:
    CRemoteDBConnection& db_;
};

// The whole value of a little-endian 32-bit field of a row block.
inline int32_t I32At(const std::vector<unsigned char>& block, size_t at)
{
    int32_t v;
    std::memcpy(&v, block.data() + at, 4);
    return v;
}
