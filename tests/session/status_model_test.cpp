// The status bar's decisions without a window: pane layout and each pane's
// text and icon by connection state and protocol.
#include <gtest/gtest.h>

#include "framework/client_status_model.h"

namespace {

TEST(StatusBarLayout, programIndicatorsComeBeforeTheFrameworkPanes)
{
    std::vector<StatusPaneLayout> plain = StatusBarLayout({});
    // The size is asserted, not just expected, because the lines below index up to plain[4] and a
    // shorter vector would be read out of range.
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[0].id, ID_SEPARATOR);
    EXPECT_TRUE(plain[0].stretch);
    EXPECT_TRUE(plain[0].noBorders);
    const UINT expected[] = {ID_INDICATOR_SERVER, ID_INDICATOR_STATUS, ID_INDICATOR_PING, ID_INDICATOR_SECURE};
    const int widths[] = {220, 30, 70, 16};
    // The fixed panes start at index 1, behind the separator, so i = 3 checks plain[4], the secure
    // pane of width 16.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(plain[size_t(i + 1)].id, expected[i]);
        EXPECT_EQ(plain[size_t(i + 1)].width, widths[i]);
    }
    std::vector<StatusPaneLayout> two = StatusBarLayout({900, 901});
    // Two program ids make 5 + 2 = 7 panes. They take indexes 1 and 2, so the server pane moves
    // from 1 to 3 and the secure pane from 4 to 6.
    ASSERT_EQ(two.size(), 7u);
    EXPECT_EQ(two[1].id, 900u);
    EXPECT_EQ(two[3].id, ID_INDICATOR_SERVER);
    EXPECT_EQ(two[6].id, ID_INDICATOR_SECURE);
}

TEST(StatusContent, iconsByStatusAndProtocol)
{
    const struct {
        long status;
        const char* protocol;
        BOOL secure;
        UINT statusIcon;
        UINT secureIcon;
    } cases[] = {
        {0, "ncacn_ip_tcp", TRUE, IDI_STATUS_UP, 0},  // the secure flag means nothing off the tunnel
        {-9, "ncacn_http", FALSE, IDI_STATUS_RETRYING, IDI_SECURE_HTTP},
        {-11, "ncacn_https", TRUE, IDI_STATUS_DOWN, IDI_SECURE_HTTPS},
        {1722, "", FALSE, IDI_STATUS_DOWN, 0},
        {-469, "ncacn_np", FALSE, IDI_STATUS_DOWN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        StatusPaneContent content = StatusContent(c.status, "srv-1", "jdoe", c.protocol, c.secure, false, nullptr);
        EXPECT_EQ(content.statusIcon, c.statusIcon);
        EXPECT_EQ(content.secureIcon, c.secureIcon);
        EXPECT_STREQ(content.serverText, "Server: srv-1, User: jdoe");
    }
    // With the flag before it true, the last argument replaces the whole server and user line,
    // though both names are still passed.
    StatusPaneContent creator = StatusContent(0, "srv-1", "jdoe", "ncacn_ip_tcp", FALSE, true, "Batch run 4");
    EXPECT_STREQ(creator.serverText, "Batch run 4");
    EXPECT_STREQ(PingText(15, 230), "15 (230)");
}

}  // namespace
