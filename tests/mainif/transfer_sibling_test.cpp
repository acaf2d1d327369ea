// Round trips of the sibling family's procedures against the testserver
// program, over TCP and through the HTTP tunnel: the next job, locks and
// job actions, the audio download in blocks, log upload, settings and the
// self-assignment mask, whose "no block" each transport says its own way.
#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"
#include "transfer_fixture.h"

namespace {

class SiblingFamily : public TransferServer {};

TEST_P(SiblingFamily, jobIsLockedActedOnAndLeavesTheReadyList)
{
    DWORD job = 0;
    ASSERT_EQ(c_.FRGetNextJob(1, &job), 0);
    EXPECT_EQ(job, 501u);

    struct Step {
        const char* what;
        long (*call)(CServerRpcConnection&);
        long result;
    } steps[] = {
        {"lock", [](CServerRpcConnection& c) { return c.FRLockJob(1, 501, 1); }, 0},
        {"lock by another", [](CServerRpcConnection& c) { return c.FRLockJob(2, 501, 1); }, 32},
        {"sign-off by another", [](CServerRpcConnection& c) { return c.FRSignoff(2, 501); }, 5},
        {"unlock", [](CServerRpcConnection& c) { return c.FRUnlockAudioJobAndClearECD(1, 501); }, 0},
        {"lock again", [](CServerRpcConnection& c) { return c.FRLockJob(1, 501, 1); }, 0},
        {"sign off", [](CServerRpcConnection& c) { return c.FRSignoff(1, 501); }, 0},
        {"lock 502", [](CServerRpcConnection& c) { return c.FRLockJob(1, 502, 1); }, 0},
        {"reject 502", [](CServerRpcConnection& c) { return c.FRReject(1, 502); }, 0},
        {"lock 503", [](CServerRpcConnection& c) { return c.FRLockJob(3, 503, 1); }, 0},
        {"move 503", [](CServerRpcConnection& c) { return c.FRMoveJobToXFR(3, 503); }, 0},
        {"unknown job", [](CServerRpcConnection& c) { return c.FRLockJob(1, 999, 1); }, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.call(c_), s.result);
    }
    job = 77;
    EXPECT_EQ(c_.FRGetNextJob(1, &job), 18);
    EXPECT_EQ(job, 0u);  // no stale job number after a failure
}

TEST_P(SiblingFamily, audioDownloadsInBlocksFromThePosition)
{
    LONG session = 0, size = 0;
    ASSERT_EQ(c_.FRInitiateAudioFileDownloadSessionSpecifyingEncoding2(502, 3, &session, &size, 0), 0);
    ASSERT_EQ(size, 3002);
    std::vector<unsigned char> audio;
    LONG position = 0;
    long result = 0;
    for (int blocks = 0; blocks < 10 && result == 0; ++blocks) {
        unsigned char block[1024];
        LONG got = -1;
        result = c_.FRGetAudioFileBlock3(session, LONG(sizeof block), block, &got, &position);
        if (result == 0) {
            ASSERT_LE(got, LONG(sizeof block));
            audio.insert(audio.end(), block, block + got);
            EXPECT_EQ(position, LONG(audio.size()));
        } else {
            EXPECT_EQ(got, 0);
        }
    }
    EXPECT_EQ(result, -317);
    EXPECT_EQ(position, 3002);  // a failed block leaves the position as it was
    ASSERT_EQ(audio.size(), 3002u);
    for (size_t i = 0; i < audio.size(); ++i) ASSERT_EQ(audio[i], uint8_t(i + 502)) << i;
    DWORD total = 0;
    EXPECT_EQ(c_.FRCloseAudioFileDownloadSession2(session, &total), 0);
    EXPECT_EQ(total, 3002u);
    EXPECT_EQ(c_.FRCloseAudioFileDownloadSession2(session, &total), 87);
    EXPECT_EQ(total, 0u);

    LONG s2 = 5, z2 = 5;
    EXPECT_EQ(c_.FRInitiateAudioFileDownloadSessionSpecifyingEncoding2(999, 3, &s2, &z2, 0), 2);
    EXPECT_EQ(s2, 0);
    EXPECT_EQ(z2, 0);
}

TEST_P(SiblingFamily, logUploadCarriesItsBytes)
{
    const unsigned char log[] = "line 1\r\nline 2\r\n";
    EXPECT_EQ(c_.FRUploadLogFile(log, DWORD(sizeof log - 1)), 0);
    EXPECT_EQ(c_.FRUploadLogFile(log, 0), 87);
    EXPECT_EQ(c_.FRUploadLogFile(nullptr, 4), long(RPC_X_NULL_REF_POINTER));
}

// What the server saw of the last mask: {state, user}, read back through
// the settings (1 no block, 2 the pool block, 3 another block).
std::vector<DWORD> Settings(CServerRpcConnection& c, DWORD n)
{
    std::vector<DWORD> s(n, 0xFFFFFFFF);
    EXPECT_EQ(c.FRGetSettings(n, s.data()), 0);
    return s;
}

TEST_P(SiblingFamily, settingsArriveInTheirNumber)
{
    std::vector<DWORD> s = Settings(c_, 5);
    EXPECT_EQ(s[2], 102u);
    EXPECT_EQ(s[4], 104u);
    EXPECT_EQ(Settings(c_, 1).size(), 1u);
}

TEST_P(SiblingFamily, selfAssignMaskSaysNoBlockTheTransportsWay)
{
    const bool tunnel = GetParam();
    APISearchBlockDef pool{};
    std::strcpy(pool.Text[0], "use pool in user profile");
    APISearchBlockDef other{};
    std::strcpy(other.Text[0], "site MAIN");
    APISearchBlockDef almost{};
    std::strcpy(almost.Text[0], "use pool in user profile ");  // not the exact text

    struct Case {
        const char* what;
        const APISearchBlockDef* block;
        DWORD seen;
    } cases[] = {
        // The tunnel cannot carry a null block: it sends the pool block;
        // RPC sends the pool block as no block at all.
        {"no block", nullptr, tunnel ? 2u : 1u},
        {"pool block", &pool, tunnel ? 2u : 1u},
        {"other block", &other, 3u},
        {"nearly the pool text", &almost, 3u},
    };
    LONG user = 40;
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        ASSERT_EQ(c_.FRSetSelfAssignMask(t.block, ++user), 0);
        std::vector<DWORD> s = Settings(c_, 2);
        EXPECT_EQ(s[0], t.seen);
        EXPECT_EQ(s[1], DWORD(user));
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, SiblingFamily, ::testing::Values(false, true), TransportName);

}  // namespace
