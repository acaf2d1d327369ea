// Test equipment of the tunnel tests: a private registry and temporary
// folder per test, certificates made with openssl, and the testserver
// program started on free ports with its request log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry_api.h"
#include "support/child_process.h"
#include "rpc/http_tunnel.h"
#include "support/testserver_process.h"

class TunnelFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry folder of a client of the test server: no proxy, the
        // browser check made afresh.
        ASSERT_TRUE(registry_.Create("zav-tunnel-"));
        dir = registry_.path();
        SetHttpTrustFile(nullptr);
        SetHttpCertificateErrorHandler(nullptr, nullptr);
        // The tunnel's plain "NonSSL" form is allowed on this machine.
        TestWireIdentity::AllowPlain(true);
    }
    void TearDown() override
    {
        SetHttpCertificateErrorHandler(nullptr, nullptr);
        SetHttpTrustFile(nullptr);
        registry_.Remove();
    }

    // Runs openssl; false when it failed.
    bool Openssl(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"/usr/bin/openssl"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string output;
        int status = RunProgram(argv, 30000, &output);
        EXPECT_EQ(status, 0) << output;
        return status == 0;
    }

    // A test authority and server certificates: "good" (signed, for
    // 127.0.0.1), "expired", "wronghost" (signed, for another name) and
    // "untrusted" (self-signed).  Files <name>.pem and <name>.key.
    void MakeCertificates()
    {
        auto p = [this](const std::string& f) { return dir + "/" + f; };
        const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        auto req = [&](std::vector<std::string> a) {
            std::vector<std::string> all = {"req"};
            all.insert(all.end(), ec.begin(), ec.end());
            all.insert(all.end(), a.begin(), a.end());
            return Openssl(all);
        };
        ASSERT_TRUE(req({"-x509", "-keyout", p("ca.key"), "-out", p("ca.pem"), "-days", "30", "-subj",
                         "/CN=Tunnel Test Authority"}));
        struct {
            const char* name;
            const char* san;
            const char* days;
        } signedCerts[] = {{"good", "subjectAltName=IP:127.0.0.1", "30"},
                           {"expired", "subjectAltName=IP:127.0.0.1", "-1"},
                           {"wronghost", "subjectAltName=DNS:wrong.example", "30"}};
        for (const auto& c : signedCerts) {
            std::string n = c.name;
            ASSERT_TRUE(req({"-keyout", p(n + ".key"), "-out", p(n + ".csr"), "-subj", "/CN=" + n}));
            FILE* f = std::fopen(p(n + ".ext").c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fprintf(f, "%s\n", c.san);
            std::fclose(f);
            ASSERT_TRUE(Openssl({"x509", "-req", "-in", p(n + ".csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
                                 "-CAcreateserial", "-out", p(n + ".pem"), "-days", c.days, "-extfile",
                                 p(n + ".ext")}));
        }
        ASSERT_TRUE(req({"-x509", "-keyout", p("untrusted.key"), "-out", p("untrusted.pem"), "-days", "30",
                         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}));
        SetHttpTrustFile(p("ca.pem").c_str());
    }

    TestRegistryFolder registry_;
    std::string dir;
};

// The testserver with its tunnel side on free ports.
class TunnelServer : public TestServerProcess {
public:
    // certName: "" for plain HTTP only, else the certificate of the HTTPS side.
    bool Start(const std::string& folder, const std::string& certName, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args;
        if (!certName.empty()) {
            for (const std::string& a : {std::string("--https-port"), std::string("0"), std::string("--cert"),
                                         folder + "/" + certName + ".pem", std::string("--key"),
                                         folder + "/" + certName + ".key"})
                args.push_back(a);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return TestServerProcess::Start(args);
    }

    // The next `count` lines of the request log ("tunnel PATH STATUS HEX"
    // or "tunnel tls-failed"); fewer when they do not come within 10 s.
    std::vector<std::string> Log(size_t count)
    {
        std::vector<std::string> lines;
        std::string line;
        while (lines.size() < count && child.ReadLine(&line, 10000))
            if (line.rfind("tunnel ", 0) == 0) lines.push_back(line);
        return lines;
    }
};
