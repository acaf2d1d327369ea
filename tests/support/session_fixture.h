// The session tests' peer and client: the testserver program on a block of
// ports shifted from the endpoint table (so that the commander's endpoint
// and the main server's both answer), a private registry and log folder
// pointing the client's endpoint offset and tunnel ports at it, and a
// session whose hooks record what it showed and answer logon prompts from
// a script.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "framework/zav_client.h"
#include "support/child_process.h"
#include "support/testserver_process.h"

class SessionServer {
public:
    // Starts the server with `extra` switches on a free block of ports;
    // false when it does not come up.
    bool Start(const std::vector<std::string>& extra = {});
    void Stop() { child_.Stop(SIGTERM); }
    // Stops the server and starts it again with the same switches on the
    // same ports; false when it does not come up.
    bool Restart();
    ~SessionServer() { Stop(); }
    int offset() const { return offset_; }
    int mainPort() const { return 4022 + offset_; }
    // RPC requests that reached the server so far (-1 when the probe fails).
    long Requests();
    // The client log's text so far.
    std::string LogText() const;

private:
    TestRegistryFolder folder_;
    ChildProcess child_;
    std::vector<std::string> argv_;
    int offset_ = 0;
    int httpPort_ = 0;
    long probes_ = 0;
};

struct Logon {
    std::string user;
    std::string password;  // a prompt answered with an empty user is cancelled
};

// A session with recording hooks.  Its commander is the server's, over TCP
// or through the tunnel.
class TestClient : public CZAVClient {
public:
    TestClient() : CZAVClient(2, 1001, CT_DOCKETRY, 0) {}

    int GetUserNameA(CString& user) override;
    int GetPassword(CString& password) override;
    long GetCommanderData(int forceDialog, CCommanderRpcConnection*, CString& protocol, CString& address) override;
    void ShowWarnMsg(const char* text) override { warnings.push_back(text); }
    void ShowErrorMsg(const char* text) override { errors.push_back(text); }
    void ShowInfoMsg(const char* message, const char* address, const char* protocolText) override
    {
        notes.push_back(std::string(message) + "|" + address + "|" + protocolText);
    }
    void ClearInfoMsg() override { ++cleared; }
    int CanRetryLogin() override
    {
        ++retryQuestions;
        if (!allowRetry) return 0;
        known = false;
        return 1;
    }
    long PostResetConnection() override
    {
        ++postResets;
        return 0;
    }

    std::string commanderProtocol = "ncacn_ip_tcp";
    std::string commanderAddress = "127.0.0.1";
    long commanderResult = 0;
    std::deque<Logon> script;  // prompts answered in order; none left: cancelled
    bool allowRetry = false;
    bool known = false;  // a logon was entered and is kept
    std::string user, password;
    int prompts = 0;
    int refusedPrompts = 0;  // prompts asked for while they were not allowed
    int retryQuestions = 0;
    int postResets = 0;
    int cleared = 0;
    std::vector<std::string> errors, warnings, notes;
};

// The transport's name for parameterised test names.
std::string TransportName(const ::testing::TestParamInfo<bool>& info);
