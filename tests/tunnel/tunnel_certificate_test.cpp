// Certificate problems at binding: the untrusted, expired and wrong-host
// certificates of the testserver, answered by the certificate-error
// callback; an accepted certificate holds for that connection only.
#include <gtest/gtest.h>

#include <vector>

#include "rpc/http_tunnel.h"
#include "rpc/http_tunnel_exchange.h"
#include "support/tunnel_support.h"

namespace {

using CT = CClientRpcConnection;

// Answers in turn; the problems seen are recorded.
struct ScriptedAnswers {
    // Used by position: the first problem reported takes answers[0], the second answers[1].
    std::vector<DWORD> answers;
    std::vector<DWORD> seen;
    // Static, so that it can serve as a plain callback; the script arrives through the context
    // pointer that was registered with it, and must live as long as bindings may report problems
    // to it.
    static DWORD Answer(DWORD error, const char*, const char*, void* context)
    {
        auto* self = static_cast<ScriptedAnswers*>(context);
        self->seen.push_back(error);
        // The problem is recorded first, so the index is one less than the count. Once the script
        // runs out the answer is cancel, which ends the binding instead of asking on.
        size_t i = self->seen.size() - 1;
        return i < self->answers.size() ? self->answers[i] : kCertificateAnswerCancel;
    }
};

class TunnelCertificates : public TunnelFolder {
protected:
    void SetUp() override
    {
        TunnelFolder::SetUp();
        MakeCertificates();
    }
    static void Configure(CT& c)
    {
        c.SetProtocol("ncacn_https");
        c.SetHttpAddress("127.0.0.1");
        c.SetNetworkAddress("127.0.0.1");
    }
};

// Each certificate with the code its problem carries: the handler receives it as its error
// argument, and CreateBinding returns it when no handler is set.
const struct {
    const char* cert;
    DWORD error;
} kProblems[] = {{"untrusted", 12045}, {"expired", 12037}, {"wronghost", 12038}};

}  // namespace

TEST_F(TunnelCertificates, aTrustedCertificateNeedsNoAnswer)
{
    TunnelServer server;
    ASSERT_TRUE(server.Start(dir, "good"));
    ScriptedAnswers script;
    SetHttpCertificateErrorHandler(&ScriptedAnswers::Answer, &script);
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
    Configure(c);
    EXPECT_EQ(c.CreateBinding(), 0);
    // An empty list shows that the handler was not consulted, which a return of 0 alone would not
    // prove.
    EXPECT_TRUE(script.seen.empty());
}

TEST_F(TunnelCertificates, cancelGives448AndNoHandlerGivesTheProblem)
{
    for (const auto& p : kProblems) {
        TunnelServer server;
        ASSERT_TRUE(server.Start(dir, p.cert));
        // The handler is registered through a free function, not on a connection, so it has to be
        // cleared here or the script of the previous round would still be in place.
        SetHttpCertificateErrorHandler(nullptr, nullptr);
        CT quiet(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
        Configure(quiet);
        EXPECT_EQ(quiet.CreateBinding(), long(p.error)) << p.cert;
        EXPECT_EQ(CHttpTunnelExchange::LastAttempts(), 1) << p.cert;

        ScriptedAnswers script{{kCertificateAnswerCancel}, {}};
        SetHttpCertificateErrorHandler(&ScriptedAnswers::Answer, &script);
        CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
        Configure(c);
        EXPECT_EQ(c.CreateBinding(), -448) << p.cert;
        EXPECT_EQ(script.seen, std::vector<DWORD>{p.error}) << p.cert;
        // The return value tells of the cancel, while the last internet error keeps the
        // certificate problem behind it.
        EXPECT_EQ(c.GetLastInternetError(), p.error);
        EXPECT_EQ(c.GetBindingHandle(), nullptr);
    }
}

TEST_F(TunnelCertificates, retryTwiceThenCancelTriesThreeTimes)
{
    TunnelServer server;
    ASSERT_TRUE(server.Start(dir, "untrusted"));
    ScriptedAnswers script{{kCertificateAnswerRetry, kCertificateAnswerRetry, kCertificateAnswerCancel}, {}};
    SetHttpCertificateErrorHandler(&ScriptedAnswers::Answer, &script);
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
    Configure(c);
    EXPECT_EQ(c.CreateBinding(), -448);
    EXPECT_EQ(script.seen.size(), 3u);
    // Retries asked for by the handler happen inside one attempt: the count stays 1 although the
    // server sees three handshakes.
    EXPECT_EQ(CHttpTunnelExchange::LastAttempts(), 1);
    std::vector<std::string> log = server.Log(3);
    ASSERT_EQ(log.size(), 3u);
    // Each try is a new handshake that fails, so the server logs one such line for each of the
    // three.
    for (const std::string& line : log) EXPECT_EQ(line, "tunnel tls-failed");
}

TEST_F(TunnelCertificates, anAcceptedCertificateHoldsForThatConnectionOnly)
{
    for (const auto& p : kProblems) {
        TunnelServer server;
        ASSERT_TRUE(server.Start(dir, p.cert));
        ScriptedAnswers script{{kCertificateAnswerAccept}, {}};
        SetHttpCertificateErrorHandler(&ScriptedAnswers::Answer, &script);
        CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
        Configure(c);
        EXPECT_EQ(c.CreateBinding(), 0) << p.cert;
        // Exactly one question, with the code that belongs to this certificate.
        EXPECT_EQ(script.seen, std::vector<DWORD>{p.error}) << p.cert;
        // Later calls of the same connection pass without asking again.
        uint32_t a = 20, b = 22, sum = 0;
        EXPECT_EQ(c.DoHttpRpc("_CS_TestAdd", CT::CLIENT_TYPE_MAIN_SERVER, 3, 0, &a, 4, 0, &b, 4, 1, &sum, 4), 0)
            << p.cert;
        EXPECT_EQ(sum, 42u);
        EXPECT_EQ(script.seen.size(), 1u);

        // Another connection, even a copy, is asked again.
        ScriptedAnswers other{{kCertificateAnswerCancel}, {}};
        // A second script keeps the counts apart: questions to the copy land in other, and script
        // keeps its one entry from the first binding.
        SetHttpCertificateErrorHandler(&ScriptedAnswers::Answer, &other);
        CT copy(&c);
        // With a null handle the copy makes a binding of its own; the one that c holds is left for
        // c to release below.
        copy.SetBindingHandle(nullptr);
        EXPECT_EQ(copy.CreateBinding(), -448) << p.cert;
        EXPECT_EQ(other.seen.size(), 1u);
        // The handler now in place has used up its one answer and would cancel, so a release that
        // returns 0 shows that c still relies on its earlier acceptance.
        EXPECT_EQ(c.FreeBinding(), 0) << p.cert;
    }
}
