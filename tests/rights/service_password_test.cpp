// The service-utility password kept as a salted hash.
#include "support/rights_support.h"

#include "common/registry.h"
#include "ui/service_password.h"

namespace {

class ServicePassword : public TempRegistry {};

// An empty password must not match a missing setting. The fixture's registry is new, so no
// password is stored here.
TEST_F(ServicePassword, nothingIsAdmittedUntilAPasswordIsConfigured)
{
    EXPECT_EQ(ServiceAppPasswordConfigured(), 0);
    EXPECT_EQ(CheckServiceAppPassword(""), 0);
    EXPECT_EQ(CheckServiceAppPassword("anything"), 0);
}

TEST_F(ServicePassword, theSettingHoldsASaltedHashAndMatchesExactly)
{
    ASSERT_EQ(SetServiceAppPassword("abcdefgh"), 1);
    // Reads the raw setting, past the functions under test, to see what is really stored.
    CRegistry key(ZAV_SERVICE_PASSWORD_KEY, HKEY_LOCAL_MACHINE, 0, 1);
    CString stored;
    ASSERT_TRUE(key.GetValue(ZAV_SERVICE_PASSWORD_VALUE, stored));
    EXPECT_EQ(stored.Find("abcdefgh"), -1);
    // The prefix marks a yescrypt hash in crypt format.
    EXPECT_EQ(stored.Find("$y$"), 0);
    EXPECT_EQ(CheckServiceAppPassword("abcdefgh"), 1);
    EXPECT_EQ(CheckServiceAppPassword("ABCDEFGH"), 0);
    EXPECT_EQ(CheckServiceAppPassword("abcdefg"), 0);
    CString first = stored;
    ASSERT_EQ(SetServiceAppPassword("abcdefgh"), 1);
    key.GetValue(ZAV_SERVICE_PASSWORD_VALUE, stored);
    // The same password gives a different text each time, so a check has to hash the input with
    // the stored salt and cannot compare two fresh hashes.
    EXPECT_NE(first.Compare(stored.GetString()), 0) << "a new salt each time";
}

}
