// CSEHException, the per-thread translator raised through RaiseException,
// and the terminate handler.
#include "common/seh_exception.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

// Checks that a failure code raised through RaiseException or RpcRaiseException arrives in a
// CSEHException, and that its text is the plain hexadecimal number without padding. Translators
// belong to a thread, so a test that installs one keeps the previous function and puts it back.
// The terminate handler runs in a death test because it ends the process.
TEST(SehException, carriesTheCodeAndItsLowerCaseHexText)
{
    struct Case {
        unsigned int code;
        const char* text;
    };
    // 1722 is 6 * 256 + 11 * 16 + 10, hence "6ba".
    for (const Case c : {Case{EXCEPTION_ACCESS_VIOLATION, "c0000005"}, Case{1722, "6ba"},
                         Case{0, "0"}, Case{0xFFFFFFFFu, "ffffffff"}}) {
        const CSEHException e(c.code);
        EXPECT_EQ(e._exception_code(), c.code);
        EXPECT_STREQ(e.GetExceptionString(), c.text);
    }
}

TEST(SehException, copiesAndAssignsBothMembers)
{
    const CSEHException a(0xC0000094);
    CSEHException b(a);
    CSEHException c(1);
    c = b;
    EXPECT_EQ(c._exception_code(), 0xC0000094u);
    EXPECT_STREQ(c.GetExceptionString(), "c0000094");
}

TEST(SehException, translatorTurnsARaisedFailureIntoACaughtException)
{
    const _se_translator_function previous = _set_se_translator(ExceptionTranslator);
    unsigned int caught = 0;
    try {
        RpcRaiseException(1722);
    } catch (const CSEHException& e) {
        caught = e._exception_code();
    }
    _set_se_translator(previous);
    EXPECT_EQ(caught, 1722u);
}

TEST(SehException, translatorBelongsToTheThreadThatInstalledIt)
{
    const _se_translator_function previous = _set_se_translator(ExceptionTranslator);
    bool otherGotPlainException = false;
    std::thread other([&] {
        try {
            // This thread has installed no translator, so the failure must arrive as a
            // StructuredException.
            RaiseException(1726);
        } catch (const CSEHException&) {
        } catch (const StructuredException& e) {
            otherGotPlainException = e.code == 1726;
        }
    });
    // The join orders the write to the flag before the read below.
    other.join();
    _set_se_translator(previous);
    EXPECT_TRUE(otherGotPlainException);
}

TEST(SehException, terminateFunctionAbortsWithoutADebugger)
{
    EXPECT_EXIT(TerminateFunction(), ::testing::KilledBySignal(SIGABRT), "");
}

} // namespace
