// Test equipment: a fixture whose suite shares one testserver program and
// whose tests each get a client connection with a database pool over it.
// A suite's SetUpTestSuite starts the server with StartServer and its
// options (seed, faults...); it is stopped after the suite's last test.
#pragma once

#include "support/exec_support.h"
#include "support/scoped_time_zone.h"

#include <optional>
#include <string>

// The one server of a suite: made by the suite's SetUpTestSuite, stopped
// and removed after its last test; so is the suite's time zone, if it sets
// one (the former zone back after its last test).
template <class Server>
class SuiteServerTest : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        if (server_) server_->Stop();
        delete server_;
        server_ = nullptr;
        zone_.reset();
    }
    static void SetSuiteTimeZone(const char* zone) { zone_.emplace(zone); }

    static inline Server* server_ = nullptr;
    static inline std::optional<ScopedTimeZone> zone_;
};

class ExecServerTest : public SuiteServerTest<ExecServer> {
protected:
    // Starts the suite's server; true when it runs.
    static bool StartServer(const std::string& prefix, const ExecServerOptions& options)
    {
        server_ = new ExecServer;
        return server_->Start(prefix, options);
    }
    void SetUp() override
    {
        ASSERT_NE(server_, nullptr);
        ASSERT_TRUE(client_.Connect(*server_, false));
    }
    void TearDown() override { client_.Disconnect(); }

    CDBPool* pool() { return client_.pool(); }

    ExecClient client_;
};
