/*
 * Checks the per-thread error code, the system message texts, the layered string tables and the
 * recorder that answers message boxes. Failing calls report through the last error, so the tests
 * read it straight after the call. The string tables are looked up globally, so the test that
 * registers layers also takes them out again.
 */
#include "platform/last_error.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/system_messages.h"
#include "common/resource_layers.h"

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

TEST(LastError, isKeptPerThreadAndMapsErrno)
{
    SetLastError(5);
    DWORD other = 0;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 5u);
    struct Case { int err; DWORD code; } cases[] = {
        {ENOENT, 2}, {EACCES, 5}, {EEXIST, 80}, {ENOSPC, 112}, {ECONNREFUSED, 10061},
        {ETIMEDOUT, 10060}, {ENOTEMPTY, 145},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinErrorFromErrno(c.err), c.code) << c.err;
    // The mapped code is both returned and stored as the thread's last error.
    EXPECT_EQ(SetLastErrorFromErrno(EPIPE), 109u);
    EXPECT_EQ(GetLastError(), 109u);
}

TEST(SystemMessages, textsEndInLineEndsAndUnknownCodesSetLastError)
{
    EXPECT_STREQ(LookupSystemMessage(5), "Access is denied.\r\n");
    EXPECT_STREQ(LookupSystemMessage(1722), "The RPC server is unavailable.\r\n");
    // Cleared first, so that the 317 below can come only from the failed lookup.
    SetLastError(0);
    EXPECT_EQ(LookupSystemMessage(424242), nullptr);
    EXPECT_EQ(GetLastError(), 317u);
}

TEST(ResourceChain, programTableIsAskedBeforeTheLibrarys)
{
    static const ResourceString program[] = {{25000, "Program's own text"}};
    const char* before = FindResourceString(25000);
    ASSERT_NE(before, nullptr);
    RegisterStringTable(ResourceLayer::Program, program, 1);
    EXPECT_STREQ(FindResourceString(25000), "Program's own text");
    // The language pack is asked before the program's table, which is still registered here.
    RegisterStringTable(ResourceLayer::LanguagePack, {{25000, "Kein Fehlercode"}});
    EXPECT_STREQ(FindResourceString(25000), "Kein Fehlercode");
    UnregisterStringTable(ResourceLayer::LanguagePack);
    UnregisterStringTable(ResourceLayer::Program);
    // This compares pointers, not text: with both layers gone the lookup must give the very same
    // entry as before.
    EXPECT_STREQ(FindResourceString(25000), before);
    EXPECT_EQ(FindResourceString(1), nullptr);
}

TEST(MessageBox, recorderKeepsCallsAndAnswersInOrder)
{
    ScopedMessageBoxRecorder rec;
    rec.QueueAnswer(IDNO);
    EXPECT_EQ(ShowMessageBox(nullptr, "text", "cap", MB_YESNO), IDNO);
    // The one queued answer is used up by the first box, so this one gets IDOK.
    EXPECT_EQ(ShowMessageBox(nullptr, "again", "cap", MB_OK), IDOK);
    auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "text");
    EXPECT_EQ(calls[1].style, MB_OK);
}
