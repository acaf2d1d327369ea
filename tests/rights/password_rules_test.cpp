// The checks of a new password and the password-status decision.
#include "ui/password_rules.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace {

// Answers the rule query from its public fields, so each test sets the rules it needs without a
// server.
class FakeServer : public IPasswordServer {
public:
    long rulesStatus = 0;
    int minLength = 5;
    int mixedFlag = 1;
    int rulesAsked = 0;
    long GetDaysToPasswordExpiration(const char*, int*, int*) override { return 0; }
    long GetAdminGroupPasswordRules(int, const char*, int* m, int* f) override
    {
        ++rulesAsked;
        *m = minLength;
        *f = mixedFlag;
        // The rules are filled in even when the status reports a failure, which lets a test show
        // that they are then ignored.
        return rulesStatus;
    }
    long UpdateUserPassword(const char*, const char*, const char*) override { return 0; }
    long GetServerVersionData(CString&) override { return 0; }
    long GetToken() override { return 1; }
};

// One password with its expected result: 1 accepts it, 0 refuses it. A null message means that no
// box may appear.
struct Case {
    const char* password;
    const char* confirmation;
    int mixedFlag;
    int expected;
    const char* message;  // start of the refusal text
};

TEST(PasswordRules, validatePasswordAppliesTheGroupRulesInOrder)
{
    // Flag 0 asks for a mix and flag 1 does not: "abcdef" fails with 0 and passes with 1. A symbol
    // satisfies the mix as a digit does, and symbols alone pass. A leading blank is refused even
    // with flag 1, and the confirmation is compared with case.
    const Case cases[] = {
        {"abcdef", "abcdef", 0, 0, "Alpha numeric password is required."},
        {"123456", "123456", 0, 0, "Alpha numeric password is required."},
        {"abc123", "abc123", 0, 1, nullptr},
        {"abcde&", "abcde&", 0, 1, nullptr},
        {"&$/-%+", "&$/-%+", 0, 1, nullptr},
        {"abcdef", "abcdef", 1, 1, nullptr},
        {" abcdef", " abcdef", 1, 0, "The string contains one or more invalid characters."},
        {"abc12", "abc13", 1, 0, "The new password was not correctly confirmed."},
        {"abc12", "ABC12", 1, 0, "The new password was not correctly confirmed."},
    };
    for (const Case& c : cases) {
        ScopedMessageBoxRecorder boxes;
        FakeServer server;
        server.mixedFlag = c.mixedFlag;
        MemoryEditControl edit(c.password);
        CString password(c.password);
        EXPECT_EQ(ValidatePassword(&server, password, c.confirmation, &edit, "jdoe", -1), c.expected)
            << c.password;
        if (c.message) {
            ASSERT_EQ(boxes.Calls().size(), 1u) << c.password;
            // Position 0 means that the text starts with the expected words; the rest is left
            // open.
            EXPECT_EQ(boxes.Calls()[0].text.Find(c.message), 0) << boxes.Calls()[0].text.GetString();
            EXPECT_STREQ(boxes.Calls()[0].caption.GetString(), "Error");
            // After a refusal the whole entry is selected, so typing replaces it.
            EXPECT_TRUE(edit.WholeTextSelectedAndFocused()) << c.password;
        } else {
            EXPECT_TRUE(boxes.Calls().empty()) << c.password;
        }
    }
}

TEST(PasswordRules, withoutRulesFromTheServerTheDefaultMinimumOfFiveHolds)
{
    ScopedMessageBoxRecorder boxes;
    FakeServer server;
    server.rulesStatus = -9;
    // The fake offers a minimum of 1, which "ab12" would meet. The refusal at 4 characters shows
    // that values delivered with a failed status are not used.
    server.minLength = 1;
    MemoryEditControl edit("ab12");
    CString password("ab12");
    EXPECT_EQ(ValidatePassword(&server, password, "ab12", &edit, "jdoe", -1), 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_STREQ(boxes.Calls()[0].text.GetString(),
                 "The string must be at least 5 characters in length.  You have entered 4 characters.");
    CString none("ab12");
    // Without a server object there are no rules to ask for, and the same minimum applies.
    EXPECT_EQ(ValidatePassword(nullptr, none, "ab12", &edit, "jdoe", -1), 0);
}

// With status 0, a negative day count shows the dialog whatever the countdown setting, while 10
// days show it only with the countdown on; an account without expiry stays silent. Statuses -9 and
// -313 are silent, and the other failures tried give ShowError, even with -1 days.
TEST(PasswordRules, theStatusDialogShowsOnlyWhenTheAnswerAndTheSettingCallForIt)
{
    struct D { long status; int days; int noExpiry; int countdown; PasswordStatusDecision expected; };
    const D cases[] = {
        {0, 10, 0, 1, PasswordStatusDecision::Show},
        {0, 10, 0, 0, PasswordStatusDecision::Silent},
        {0, 0, 0, 0, PasswordStatusDecision::Silent},
        {0, -1, 0, 0, PasswordStatusDecision::Show},
        {0, -1, 0, 1, PasswordStatusDecision::Show},
        {0, 5, 1, 1, PasswordStatusDecision::Silent},
        {-9, 5, 0, 1, PasswordStatusDecision::Silent},
        {-313, 5, 0, 1, PasswordStatusDecision::Silent},
        {-188, 5, 0, 1, PasswordStatusDecision::ShowError},
        {1722, -1, 0, 1, PasswordStatusDecision::ShowError},
    };
    for (const D& d : cases)
        EXPECT_EQ(DecidePasswordStatus(d.status, d.days, d.noExpiry, d.countdown), d.expected)
            << d.status << " " << d.days << " " << d.noExpiry << " " << d.countdown;
}

}
