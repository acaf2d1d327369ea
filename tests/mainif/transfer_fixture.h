// The fixture of the transfer-family tests: the testserver program on free
// ports and a registered server connection to it, over TCP (parameter
// false) or through the HTTP tunnel (true), with its own registry folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "rpcrt/rpc_runtime.h"
#include "rpc/server_rpc_connection.h"
#include "support/testserver_process.h"

class TransferServer : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Create("mainif_transfer_"));
        ASSERT_TRUE(server_.Start());
        Connect(c_, GetParam());
    }
    void TearDown() override { c_.FreeBinding(); }

    // Binds and registers `c` over the tunnel or over TCP.
    void Connect(CServerRpcConnection& c, bool tunnel)
    {
        ASSERT_EQ(ConnectToTestServer(c, server_, tunnel), 0);
        DWORD token = 0;
        ASSERT_EQ(c.RegisterClient("", "station-transfer", "HOST", "jdoe", 3, 1, &token), 0);
    }

    TestRegistryFolder folder_;
    TestServerProcess server_;
    CServerRpcConnection c_;
};

inline std::string TransportName(const ::testing::TestParamInfo<bool>& i) { return i.param ? "Tunnel" : "Tcp"; }
