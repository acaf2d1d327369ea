// The testserver program for tests: start-up on free ports, the request
// probe, the per-test registry folder and the connection helpers.
#include "support/testserver_process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/ntlm_credentials.h"
#include "platform/registry_api.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc/http_tunnel.h"
#include "rpc/server_rpc_connection.h"
#include "rpc/wire_privacy.h"
#include "support/machine_settings_guard.h"
#include "testserver/main_interface.h"

namespace {

// The folder lies in the temporary folder of the run ($TMPDIR), which the
// run removes at its end: a test program killed before its exit leaves
// nothing behind the run.  A child forked by the test does not remove it.
struct IdentityFile {
    std::string dir, path, user, password;
    pid_t owner = 0;
    bool made = false;
    ~IdentityFile()
    {
        if (dir.empty() || ::getpid() != owner) return;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

IdentityFile& Identity()
{
    static IdentityFile file;
    return file;
}

}  // namespace

bool TestWireIdentity::Install()
{
    IdentityFile& f = Identity();
    if (!f.made) {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "zav-identity-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) return false;
        f.dir = pattern;
        f.owner = ::getpid();
        f.path = f.dir + "/rpc_identity";
        f.user = "tester";
        unsigned char random[9];
        std::FILE* urandom = std::fopen("/dev/urandom", "rb");
        if (!urandom || std::fread(random, 1, sizeof random, urandom) != sizeof random) {
            if (urandom) std::fclose(urandom);
            return false;
        }
        std::fclose(urandom);
        char hex[sizeof random * 2 + 1];
        for (size_t i = 0; i < sizeof random; ++i) std::snprintf(hex + 2 * i, 3, "%02x", random[i]);
        f.password = std::string("Wq") + hex;
        int fd = ::open(f.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::string line = f.user + ":" + f.password + "\n";
        bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
        ::close(fd);
        if (!written) return false;
        f.made = true;
    }
    setenv("ORVANTA_RPC_IDENTITY_FILE", f.path.c_str(), 1);
    return true;
}

const std::string& TestWireIdentity::Path() { return Identity().path; }
const std::string& TestWireIdentity::User() { return Identity().user; }
const std::string& TestWireIdentity::Password() { return Identity().password; }

bool TestWireIdentity::AllowPlain(bool allow)
{
    if (const ::testing::AssertionResult own = MachineHiveIsTheTests(); !own) {
        ADD_FAILURE() << "AllowPlainRpc is not written: " << own.message();
        return false;
    }
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kPlainRpcSettingKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != 0)
        return false;
    LONG done = 0;
    if (allow) {
        DWORD one = 1;
        done = RegSetValueEx(key, kPlainRpcSettingValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    } else {
        done = RegDeleteValue(key, kPlainRpcSettingValue);
        if (done == ERROR_FILE_NOT_FOUND) done = 0;
    }
    RegCloseKey(key);
    return done == 0;
}

// Every test program that talks to a server has the identity from its start,
// as a workstation has it.
const bool g_identityAtStart = TestWireIdentity::Install();

bool AcceptTestIdentity(dcerpc::RpcServer& server, bool requirePrivacy)
{
    if (!TestWireIdentity::Install()) return false;
    auto store = std::make_shared<ntlm::CredentialStore>();
    if (ntlm::LoadCredentialFile(TestWireIdentity::Path(), store.get()) != 0) return false;
    server.SetAuthentication(store, requirePrivacy);
    return true;
}

std::vector<std::string> TestServerPrivacySwitches()
{
    if (!TestWireIdentity::Install()) return {};
    return {"--ntlm-credentials", TestWireIdentity::Path(), "--require-privacy"};
}

bool TestServerProcess::Start(const std::vector<std::string>& extra, bool http)
{
    std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port", "0"};
    if (http) argv.insert(argv.end(), {"--http-port", "0"});
    // A test that sets the server's NTLM itself, or asks for a plain
    // server, gets what it asks for.
    bool plain = false;
    for (const std::string& a : extra) {
        if (a == "--plain-server" || a == "--ntlm-credentials") plain = true;
        if (a != "--plain-server") argv.push_back(a);
    }
    if (!plain) {
        std::vector<std::string> privacy = TestServerPrivacySwitches();
        if (privacy.empty()) return false;
        argv.insert(argv.end(), privacy.begin(), privacy.end());
    }
    if (!child.Start(argv)) return false;
    // A seeded database takes a while on a loaded machine (the sanitizer
    // build, many tests at once): the server has a minute and a half to be
    // ready, however long each step takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::string line;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !child.ReadLine(&line, int(left))) break;
        if (line.rfind("listening 127.0.0.1:", 0) == 0) rpcPort = std::stoi(line.substr(20));
        if (line.rfind("listening http 127.0.0.1:", 0) == 0) httpPort = std::stoi(line.substr(25));
        if (line.rfind("listening https 127.0.0.1:", 0) == 0) httpsPort = std::stoi(line.substr(26));
        if (line.rfind("listening ncacn_http 127.0.0.1:", 0) == 0) ncacnHttpPort = std::stoi(line.substr(31));
        if (line == "ready") {
            if (http) SetHttpTunnelPorts(httpPort, httpsPort ? httpsPort : 443);
            return rpcPort > 0 && (!http || httpPort > 0);
        }
    }
    return false;
}

long TestServerProcess::Requests()
{
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(rpcPort) + "]";
    RPC_BINDING_HANDLE h = nullptr;
    if (RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h) != 0) return -1;
    // At packet privacy, as the server asks (the probe is no plain client).
    if (RpcBindingSetAuthInfoA(h, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, nullptr,
                               RPC_C_AUTHZ_NONE) != 0) {
        RpcBindingFree(&h);
        return -1;
    }
    uint32_t requests = 0, connections = 0, ret = 0;
    void* args[] = {&requests, &connections};
    uint32_t status = NdrClientCallStatus(h, ServerMainTestInterface(), kServerProbeOpnum, args, &ret);
    RpcBindingFree(&h);
    if (status) return -1;
    ++probes_;
    return long(requests) - probes_;
}

bool TestRegistryFolder::Create(const std::string& prefix)
{
    if (!TempRegistryFolder::Create(prefix)) return false;
    ResetIEVersionCheck();
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(v);
    return true;
}

void PointAtTestServer(CClientRpcConnection& c, const TestServerProcess& server, bool tunnel,
                       RPCEXCEPTIONHANDLER tcpHandler, const char* httpProtocol)
{
    // The tunnel without TLS is the plain form: the machine allows it.
    if (tunnel && std::string(httpProtocol) == "ncacn_http") TestWireIdentity::AllowPlain(true);
    if (tunnel) {
        c.SetProtocol(httpProtocol);
        c.SetHttpAddress("127.0.0.1");
    } else {
        c.SetProtocol("ncacn_ip_tcp");
        c.SetEndpoint(std::to_string(server.rpcPort).c_str());
        c.SetRpcExceptionHandler(tcpHandler);
    }
    c.SetNetworkAddress("127.0.0.1");
}

long ConnectToTestServer(CClientRpcConnection& c, const TestServerProcess& server, bool tunnel)
{
    PointAtTestServer(c, server, tunnel);
    c.SetRpcRetrySleep(1);
    c.SetRpcRetryCount(2);
    return c.CreateBinding();
}

long RegisterAtTestServer(CClientRpcConnection& c, const TestServerProcess& server, const char* name)
{
    CServerRpcConnection main;
    PointAtTestServer(main, server, false, BareBonesRpcExceptionHandler);
    main.SetRpcRetrySleep(1);
    if (long bound = main.CreateBinding()) return bound;
    DWORD token = 0;
    long result = main.RegisterClient("", name, "HOST", "jdoe", 3, 1, &token);
    main.FreeBinding();
    if (result == 0) c.SetToken(token);
    return result;
}
