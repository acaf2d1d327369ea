// CMsgOut: which callback hears the text, the 900-character cut, and that a
// throwing callback never reaches the reporting code.
#include "common/msg_out.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Checks CMsgOut with callbacks that record what they receive. TextCallback and ValueCallback
// append a Heard entry to g_heard, numbered 1 and 2, so a test sees which of them ran, how often
// and with what text. The list is shared by the tests, so the fixture empties it before each one.
struct Heard {
    int callback;
    unsigned long value;
    std::string text;
};
std::vector<Heard> g_heard;

unsigned long TextCallback(const char* text)
{
    g_heard.push_back({1, 0, text});
    return 0;
}

unsigned long ValueCallback(unsigned long value, const char* text)
{
    g_heard.push_back({2, value, text});
    return 0;
}

unsigned long ThrowingCallback(const char*)
{
    throw std::runtime_error("owner failed");
}

class Reporter : public CMsgOut {};

class MsgOutTest : public ::testing::Test {
protected:
    void SetUp() override { g_heard.clear(); }
    Reporter m_reporter;
};

TEST_F(MsgOutTest, givesTheTextOnlyToTheTextCallbackWhenBothAreSet)
{
    m_reporter.SetMsgOutFunction(ValueCallback, 77);
    m_reporter.SetMsgOutFunction(TextCallback);
    m_reporter.MsgOut("bound to %s:%d", "server", 4050);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].callback, 1);
    EXPECT_EQ(g_heard[0].text, "bound to server:4050");
    EXPECT_EQ(m_reporter.GetMsgOutFunction(), &TextCallback);
}

TEST_F(MsgOutTest, givesTheUserValueToTheSecondCallback)
{
    m_reporter.SetMsgOutFunction(ValueCallback, 0xCAFEul);
    // The percent sign arrives as data and must come out unchanged.
    m_reporter.MsgOut("%s", "50% read");
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].callback, 2);
    EXPECT_EQ(g_heard[0].value, 0xCAFEul);
    EXPECT_EQ(g_heard[0].text, "50% read");
    // The getter reports the text callback alone, so it is null although a value callback is set.
    EXPECT_EQ(m_reporter.GetMsgOutFunction(), nullptr);
}

TEST_F(MsgOutTest, dropsTheTextWithoutCallbacks)
{
    m_reporter.MsgOut("nobody listens");
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(MsgOutTest, cutsTheTextAt900Characters)
{
    m_reporter.SetMsgOutFunction(TextCallback);
    for (size_t length : {899u, 900u, 901u, 5000u}) {
        // Without this the entries of earlier lengths would add up and the count of 1 would fail.
        g_heard.clear();
        m_reporter.MsgOut("%s", std::string(length, 'x').c_str());
        ASSERT_EQ(g_heard.size(), 1u);
        EXPECT_EQ(g_heard[0].text.size(), std::min<size_t>(length, 900)) << length;
    }
}

TEST_F(MsgOutTest, swallowsWhatTheCallbackThrows)
{
    m_reporter.SetMsgOutFunction(ThrowingCallback);
    EXPECT_NO_THROW(m_reporter.MsgOut("anything"));
}

TEST_F(MsgOutTest, carriesItsRunTimeClass)
{
    // Reporter declares no run-time class of its own and so answers with that of its base.
    EXPECT_STREQ(m_reporter.GetRuntimeClass()->m_lpszClassName, "CMsgOut");
    EXPECT_TRUE(m_reporter.IsKindOf(RUNTIME_CLASS(CObject)));
    // A null creation function means that the class cannot be created dynamically by name.
    EXPECT_EQ(RUNTIME_CLASS(CMsgOut)->m_pfnCreateObject, nullptr);
}

} // namespace
