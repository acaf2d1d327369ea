// The job-list program's start-up pieces without a display: the captions
// it fills (with the id-field names of a user logged on at the test
// server), the run-time prompt marker, the database pool over the client's
// connection and its token copy, the site combo's entries by visibility,
// and the help map rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <string>

#include "support/temp_folder.h"
#include "dbclient/db_connection.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/schema_records.h"
#include "joblist/quillet_captions.h"
#include "joblist/quillet_db_pool.h"
#include "joblist/quillet_resources.h"
#include "joblist/quillet_sites.h"
#include "platform/message_box.h"
#include "rpc/remote_db_connection.h"
#include "rpc/server_rpc_connection.h"
#include "support/logged_on_demo.h"
#include "ui/list_ctrl_display.h"
#include "ui/sonvale_security.h"
#include "ui/wx_dialog.h"

namespace {

// The test server with the demo seed and a client of the job-list program
// logged on as the demo user.
using DemoSession = LoggedOnDemo;

TEST(QuilletCaptions, promptMarkerIsFoundInAnyCaseAndTheTextStaysAsItWas)
{
    const struct {
        const char* text;
        BOOL found;
    } cases[] = {
        {"?p", TRUE},           {"BETWEEN ?P AND ?P", TRUE}, {"today-?pDays", TRUE}, {"?", FALSE},
        {"p?", FALSE},          {"", FALSE},                 {"?q?", FALSE},         {"??P", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char copy[64];
        std::strcpy(copy, c.text);
        EXPECT_EQ(ContainsPromptMarker(copy), c.found);
        EXPECT_STREQ(copy, c.text);
    }
    EXPECT_EQ(ContainsPromptMarker(nullptr), FALSE);
}

TEST(QuilletCaptions, columnCriteriaAndSortCaptionsComeFromTheStringTable)
{
    FillColumnCaptions();
    EXPECT_STREQ(ColumnCaption(0), "Job Id");
    EXPECT_STREQ(ColumnCaption(6), "Field 1");
    EXPECT_STREQ(ColumnCaption(34), "Field 1 (Text)");
    for (const _ListCtrlDisplayItem& row : QuilletAllList) EXPECT_NE(row.szName[0], '\0') << row.nToken;
    FillCriteriaCaptions();
    EXPECT_STREQ(CriteriaCaptionTable[13], "Date D. Closed");
    EXPECT_STREQ(CriteriaCaptionTable[14], "Date T. Completed");
    EXPECT_STREQ(CriteriaCaptionTable[18], "Target Time");
    EXPECT_STREQ(CriteriaCaptionTable[21], "Source Date D. Closed");
    EXPECT_STREQ(CriteriaCaptionTable[19], "");
    FillSortCaptions();
    EXPECT_STREQ(SortCaptionTable[0], "Job Id");
    EXPECT_STREQ(SortCaptionTable[1], "D/T Dictated");
    EXPECT_STREQ(SortCaptionTable[2], "Priority");
}

TEST(QuilletCaptions, helpMapGetsTheNineDialogsInOrder)
{
    const int before = CXDialog::m_dwHelpMap.GetSize();
    AddQuilletHelpIds();
    ASSERT_EQ(CXDialog::m_dwHelpMap.GetSize(), before + 9);
    const int expected[][2] = {{155, 502}, {138, 511}, {154, 505}, {275, 504}, {131, 506},
                               {156, 507}, {150, 509}, {158, 501}, {172, 510}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(CXDialog::m_dwHelpMap[before + i].nTemplateId, expected[i][0]);
        EXPECT_EQ(CXDialog::m_dwHelpMap[before + i].nHelpContext, expected[i][1]);
    }
}

TEST_F(DemoSession, idFieldCaptionsFollowTheServersNames)
{
    FillColumnCaptions();
    ASSERT_NE(client_->GetSecurityObject(), nullptr);
    ApplyIdFieldCaptions(client_->GetSecurityObject());
    // The demo group names fields 1 and 2; field 3 keeps its caption.
    EXPECT_STREQ(ColumnCaption(6), "MRN");
    EXPECT_STREQ(ColumnCaption(34), "MRN (Text)");
    EXPECT_STREQ(ColumnCaption(7), "Account No");
    EXPECT_STREQ(ColumnCaption(35), "Account No (Text)");
    EXPECT_STREQ(ColumnCaption(8), "Field 3");
    // Applied again (File > New), nothing doubles.
    ApplyIdFieldCaptions(client_->GetSecurityObject());
    EXPECT_STREQ(ColumnCaption(34), "MRN (Text)");
    ApplyIdFieldCaptions(nullptr);
    EXPECT_STREQ(ColumnCaption(6), "MRN");
}

TEST_F(DemoSession, poolOverTheClientConnectionRunsStatementsAndTakesANewToken)
{
    ScopedMessageBoxRecorder boxes;
    ASSERT_TRUE(pool_.Create(client_->GetRpc()));
    CDBRPCPool* pool = pool_.Get();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(GetGlobalPool(), pool);
    EXPECT_EQ(pool->GetErrorOptions(), CDBPool::DBPOOL_SHOW_ALL);
    EXPECT_NE(pool->GetErrorHandler(), nullptr);
    EXPECT_NE(pool->GetMessageHandler(), nullptr);
    const DWORD token = client_->GetRpc()->GetToken();
    EXPECT_NE(token, 0u);
    EXPECT_EQ(pool->GetRPCConnection()->GetToken(), token);
    EXPECT_EQ(pool_.CopyServerToken(token), 0);
    EXPECT_EQ(pool_.CopyServerToken(token + 1), 1);
    EXPECT_EQ(pool->GetRPCConnection()->GetToken(), token + 1);
    pool_.CopyServerToken(token);

    // A second pool replaces the first; the global pool follows.
    ASSERT_TRUE(pool_.Create(client_->GetRpc()));
    EXPECT_EQ(GetGlobalPool(), pool_.Get());
    std::vector<SiteComboEntry> all;
    _SiteFixedRecord main{};
    main.UniqueId = 1;
    main.VisibilityFlag = 2;
    all = LoadSiteComboEntries(main, GetGlobalPool());
    EXPECT_EQ(all.size(), 8u);  // the sample seed's four, demo_reports.sql's two, demo_selection.sql's two
    EXPECT_TRUE(boxes.Calls().empty());
    pool_.Destroy();
    EXPECT_EQ(GetGlobalPool(), nullptr);
    EXPECT_EQ(pool_.CopyServerToken(token + 5), 0);
}

TEST_F(DemoSession, siteComboListsWhatTheSiteMaySee)
{
    ScopedMessageBoxRecorder boxes;
    ASSERT_TRUE(pool_.Create(client_->GetRpc()));
    auto site = [](int32_t id, const char* code, const char* name, uint8_t visibility) {
        _SiteFixedRecord s{};
        s.UniqueId = id;
        std::strcpy(s.Id, code);
        std::strcpy(s.Name, name);
        s.VisibilityFlag = visibility;
        return s;
    };
    const struct {
        _SiteFixedRecord site;
        std::vector<std::string> texts;
        std::vector<DWORD> ids;
    } cases[] = {
        // Every site, ordered by Id.
        {site(1, "MAIN", "Main Hospital", 2),
         {"DEFAULT: <Default>", "EAST: East Annex", "ISLE: Island Clinic", "MAIN: Main Hospital",
          "NORTH: North Clinic", "NORTH2: North Clinic", "SOUTH: South Clinic", "WEST: West Clinic"},
         {2, 6, 7, 1, 3, 5, 4, 8}},
        // Only itself, without asking the server.
        {site(4, "SOUTH", "South Clinic", 0), {"SOUTH: South Clinic"}, {4}},
        // The sites of the visibility table.
        {site(3, "NORTH", "North Clinic", 1), {"MAIN: Main Hospital", "SOUTH: South Clinic"}, {1, 4}},
        // A site with no visibility rows sees nothing.
        {site(4, "SOUTH", "South Clinic", 1), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site.Id);
        std::vector<SiteComboEntry> entries = LoadSiteComboEntries(c.site, GetGlobalPool());
        std::vector<std::string> texts;
        std::vector<DWORD> ids;
        for (const SiteComboEntry& e : entries) {
            texts.emplace_back(e.text.GetString());
            ids.push_back(e.uniqueId);
        }
        if (c.site.VisibilityFlag == 1) {
            // The join's order is the server's: compare as sets.
            std::sort(texts.begin(), texts.end());
            std::sort(ids.begin(), ids.end());
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace
