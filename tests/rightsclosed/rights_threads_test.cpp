// The rights reloaded on one thread (as the check-in thread does after a
// reconnection) while the other builds and runs job list queries (as the
// user-interface thread does), the server refusing every other fetch: each
// query counts the jobs of site 1 only or is refused, never every site's.
// Also built with ThreadSanitizer (test.sh), which sees the record read
// while it is written if the two threads ever share it unguarded.
#include "rightsclosed/rights_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kReloads = 12;

std::string AlternatingScript()
{
    // The first fetch loads; then refused and loaded by turns, each load
    // taking a while on the server so that queries run while it is fetched.
    std::string script = "0";
    for (int i = 0; i < kReloads; ++i) script += i % 2 ? ",slow:120" : ",-263";
    return script;
}

TEST_F(RightsTest, queriesWhileTheRightsReloadOnAnotherThreadAlwaysKeepTheMask)
{
    StartWith(AlternatingScript());
    if (HasFatalFailure()) return;
    const long siteOne = SqlCount(true);
    ASSERT_GT(siteOne, 0);
    ASSERT_LT(siteOne, SqlCount(false));
    ASSERT_EQ(rights_->LoadUser(), 1);

    std::atomic<bool> done{false};
    int loaded = 0;
    std::thread reload([&] {
        for (int i = 0; i < kReloads; ++i) loaded += rights_->LoadUser();
        done = true;
    });
    int masked = 0, refused = 0, other = 0;
    // At least a few queries, then as long as the reloads go on (they end
    // long before the limit).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (int n = 0; (n < 4 || !done) && std::chrono::steady_clock::now() < limit; ++n) {
        const long count = QueryCount(rights_.get());
        if (count == siteOne) ++masked;
        else if (count == -1) ++refused;
        else ++other;
    }
    reload.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(loaded, kReloads / 2);
    EXPECT_EQ(other, 0);
    EXPECT_GT(masked, 0);
    EXPECT_EQ(RefusalBoxes(), refused);
    // The last fetch loaded: the masks are there.
    EXPECT_EQ(rights_->UserLoaded(), 1);
    EXPECT_EQ(QueryCount(rights_.get()), siteOne);
}

}  // namespace
