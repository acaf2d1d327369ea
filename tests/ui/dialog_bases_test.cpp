// The display-free parts of the dialog bases: the connection holder and the
// help map with its key rule.
#include "ui/connection_holder.h"
#include "ui/help_map.h"

#include <gtest/gtest.h>

namespace {

// Checks the parts of the dialog bases that need no toolkit: how CConnectionHolder copies its
// values, how a template id is mapped to a help context, and what a help key leads to. The help
// file path and the opener are global settings, so the last test puts both back before it ends.
TEST(ConnectionHolder, defaultIsEmptyAndCopiesKeepAllFiveValues)
{
    CConnectionHolder empty;
    EXPECT_EQ(empty.m_pRpc, nullptr);
    EXPECT_EQ(empty.m_pSecurity, nullptr);
    EXPECT_EQ(empty.GetDBPool(), nullptr);
    EXPECT_EQ(empty.m_dwId, 0u);
    EXPECT_TRUE(empty.m_strName.IsEmpty());

    // Made-up addresses are enough here, because the test compares the pointers and does not
    // follow them.
    auto* rpc = reinterpret_cast<CServerRpcConnection*>(0x1000);
    auto* pool = reinterpret_cast<CDBPool*>(0x2000);
    CConnectionHolder full(rpc, nullptr, 7, "jdoe", pool);
    CConnectionHolder copy(&full);
    EXPECT_EQ(copy.m_pRpc, rpc);
    EXPECT_EQ(copy.GetDBPool(), pool);
    EXPECT_EQ(copy.m_dwId, 7u);
    EXPECT_EQ(copy.m_strName, "jdoe");
    // Resetting the source must not reach the copy, which keeps its own name until it is assigned.
    full.SetInfo(nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(copy.m_strName, "jdoe");
    copy = full;
    EXPECT_TRUE(copy.m_strName.IsEmpty());
    EXPECT_EQ(CConnectionHolder(static_cast<const CConnectionHolder*>(nullptr)).m_pRpc, nullptr);
}

TEST(HelpMap, firstRowWinsAndUnmappedTemplatesKeepTheirId)
{
    CHelpListArray map;
    map.Add({278, 5000});
    map.Add({278, 6000});
    map.Add({100, 0});
    EXPECT_EQ(MapHelpId(map, 278), 5000);
    EXPECT_EQ(MapHelpId(map, 26155), 26155);
    // A row that maps to 0 still counts as found, so the result is 0 and not the template id 100.
    EXPECT_EQ(MapHelpId(map, 100), 0);
}

TEST(HelpMap, keyRuleAndCommandContext)
{
    EXPECT_EQ(DecideHelpKey(true, false, false), HelpKeyAction::OpenHelp);
    EXPECT_EQ(DecideHelpKey(true, false, true), HelpKeyAction::PassOn);
    EXPECT_EQ(DecideHelpKey(false, true, false), HelpKeyAction::Swallow);
    EXPECT_EQ(DecideHelpKey(false, false, false), HelpKeyAction::PassOn);
    EXPECT_EQ(CommandHelpContext(0, 0), 0);
    EXPECT_EQ(CommandHelpContext(0, 5000), 5000);
    // A non-zero first value wins over the second: 42 is used and 5000 is ignored.
    EXPECT_EQ(CommandHelpContext(42, 5000), 42);
}

TEST(HelpMap, openerReceivesTheHelpFileContextAndOwner)
{
    SetHelpFilePath("/opt/orvanta/help/quillet.htb");
    CString file;
    int context = 0;
    HelpOpener previous = SetHelpOpener([&](const CString& f, int c, HWND) {
        file = f;
        context = c;
        return 1;
    });
    EXPECT_EQ(OpenHelpContext(5000, nullptr), 1);
    EXPECT_EQ(file, "/opt/orvanta/help/quillet.htb");
    EXPECT_EQ(context, 5000);
    // The lambda refers to local variables of this test, so it has to be replaced before they go
    // out of scope.
    SetHelpOpener(previous);
    SetHelpFilePath("");
}

} // namespace
