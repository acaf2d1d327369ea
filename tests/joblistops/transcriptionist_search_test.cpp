// The transcriptionist chooser's search against the demonstration world's
// site WEST: each eligible user once, ids matched whole in their stored
// form, client logins matched by LIKE with the typed metacharacters taken
// literally, the online column as the server answers it, and the Id
// column's padded sort key.
#include <gtest/gtest.h>

#include "support/ops_support.h"

#include "joblist/transcriptionist_search.h"

#include <algorithm>

namespace {

class Chooser : public JobOpsTest {
protected:
    int32_t OpsSite() { return int32_t(Scalar("SELECT UniqueId FROM SonvUserConfig.dbo.Site WHERE Id = 'WEST'")); }
    std::vector<std::string> Found(const TranscriptionistSearch& s)
    {
        std::vector<_VoiceUserBioFixedRecord> rows;
        EXPECT_EQ(SearchTranscriptionists(pool(), s, rows), 1);
        std::vector<std::string> ids;
        for (const auto& r : rows) ids.push_back(r.UserId);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    TranscriptionistSearch AtOps()
    {
        TranscriptionistSearch s;
        s.siteSelected = true;
        s.site = OpsSite();
        return s;
    }
};

using Ids = std::vector<std::string>;

TEST_F(Chooser, searches)
{
    ASSERT_GT(OpsSite(), 0);
    // Everyone of the site with a transcription profile, once; 4 has a
    // dictation profile only.
    EXPECT_EQ(Found(AtOps()), (Ids{"142", "1420", "42", "77", "9"}));

    TranscriptionistSearch s = AtOps();
    s.voiceLogin = "42";
    EXPECT_EQ(Found(s), (Ids{"42"}));
    s.voiceLogin = "4";
    EXPECT_EQ(Found(s), Ids{});

    struct Case {
        const char* typed;
        int exact;
        Ids found;
    };
    const Case cases[] = {
        {"smi", 0, {"142", "1420", "42", "9"}},  // Smith, Osmium, Black_smith, BlackXsmith
        {"SMI", 0, {"142", "1420", "42", "9"}},  // the collation ignores case
        {"smi", 1, {}},                           // only 4 is named smi, and 4 does not transcribe
        {"Smith", 1, {"42"}},
        {"k_s", 0, {"1420"}},                     // "_" is the character itself
        {"%", 0, {"77"}},                         // "%" likewise
        {"[", 0, {}},
        {"x' OR '1'='1", 0, {}},                  // a quote stays inside the value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TranscriptionistSearch t = AtOps();
        t.clientLogin = c.typed;
        t.exact = c.exact;
        EXPECT_EQ(Found(t), c.found);
    }

    // Without a site the search covers every site.
    TranscriptionistSearch all;
    all.voiceLogin = "142";
    EXPECT_EQ(Found(all), (Ids{"142"}));
    EXPECT_EQ(EscapeLikeText("a%b_c[d"), "a[%]b[_]c[[]d");
}

TEST_F(Chooser, theOnlineColumnFollowsTheServer)
{
    TranscriptionistSearch s;
    s.siteSelected = true;
    s.site = 1;
    s.voiceLogin = "jdoe";
    std::vector<_VoiceUserBioFixedRecord> rows;
    ASSERT_EQ(SearchTranscriptionists(pool(), s, rows), 1);
    ASSERT_EQ(rows.size(), 1u);
    const CString site = ReadSiteIdText(pool(), 1);
    EXPECT_FALSE(site.IsEmpty());
    EXPECT_EQ(CheckTranscriptionistsOnline(&rpc_, site, rows).at(0), "No");

    CServerRpcConnection jdoe;
    ASSERT_EQ(ConnectToTestServer(jdoe, server_->process(), false), 0);
    DWORD token = 0;
    ASSERT_EQ(jdoe.RegisterClient("", "station-jdoe", "HOST", "jdoe", 3, 1, &token), 0);
    ASSERT_EQ(jdoe.VerifyLogonClientUser("jdoe", "Secret1"), 0);
    EXPECT_EQ(CheckTranscriptionistsOnline(&rpc_, site, rows).at(0), "Yes");
    jdoe.FreeBinding();
}

TEST(ChooserSort, theIdColumnSortsByValue)
{
    std::vector<CString> ids = {"142", "42", "1420", "9"};
    std::sort(ids.begin(), ids.end(),
              [](const CString& a, const CString& b) { return std::string(PaddedSortKey(a).GetString()) < std::string(PaddedSortKey(b).GetString()); });
    std::vector<std::string> texts;
    for (const CString& id : ids) texts.push_back(id.GetString());
    EXPECT_EQ(texts, (std::vector<std::string>{"9", "42", "142", "1420"}));
}

}  // namespace
