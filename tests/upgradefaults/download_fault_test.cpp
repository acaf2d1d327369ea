// One package against a test server whose store lies about a size, cuts a
// stream short, fails a block or answers past the buffer: the step lists
// nothing and leaves no download behind, it is not a cancellation (the
// program goes on), the user is told once, and a later step tries again.
// And the unsigned rule where unsigned files are allowed: bytes the
// installed file already has are no upgrade, whatever the version text.
#include "support/au_fixture.h"

namespace {

const char kFailedBox[] = "could not be downloaded";

struct FaultCase {
    const char* name;
    const char* serve;  // the manifest's serve column of the faulty item
    std::vector<std::string> switches;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class DownloadFaults : public AutoUpgradeFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DownloadFaults, listNothingLeaveNothingAndAreNoCancellation)
{
    const FaultCase& fault = GetParam();
    AddItem("ZAV", "Faulty", "first.dat", "1.0.0.0", true, TestBytes(100));
    const std::string folder = store + "/ZAV/Faulty";
    WriteFile(folder + "/second.dat", TestBytes(70000, 3));
    AddManifestLine("ZAV", "Faulty", std::string("second.dat\t1.0.0.0\t1\t-\t-\t-\tsecond.dat\t") + fault.serve);
    AddItem("ZAV", "Faulty", "third.dat", "1.0.0.0", true, TestBytes(100));
    ASSERT_TRUE(StartServer(fault.switches));

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "first step" : "a later step");
        CAutoUpgradeRpcConnection c("unit-client");
        Bind(c);
        CStringArray files;
        int status = 0;
        EXPECT_EQ(c.UpgradeThisPackage("ZAV", "Faulty", 0, 0, files, status), 0);
        EXPECT_TRUE(files.IsEmpty());
        EXPECT_FALSE(c.IsCancelled()) << "a faulty download is no cancellation";
        EXPECT_TRUE(c.IsDownloadFailed());
        EXPECT_TRUE(HoldingFiles().empty()) << "a download of the failed step was left";
        // No later package of the step is read.
        AddItem("ZAV", "Later" + std::to_string(attempt), "later.dat", "1.0.0.0", true, "later");
        EXPECT_EQ(c.UpgradeThisPackage("ZAV", ("Later" + std::to_string(attempt)).c_str(), 0, 0, files, status), 0);
        EXPECT_TRUE(files.IsEmpty());
    }
    // Told once a run, as a warning; never the cancel box.
    const auto calls = boxes.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].caption, "Warning");
    EXPECT_NE(std::string(calls[0].text).find(kFailedBox), std::string::npos) << calls[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Store, DownloadFaults,
    ::testing::Values(FaultCase{"sizeLargerThanTheBytes", "size:90000", {}},
                      FaultCase{"sizeSmallerThanTheBytes", "size:40000", {}},
                      FaultCase{"streamCutShort", "cut:50000", {}},
                      FaultCase{"streamCutAtABlock", "cut:32768", {}},
                      FaultCase{"failedBlock", "-", {"--au-fail-after", "1"}},
                      FaultCase{"countPastTheBuffer", "-", {"--au-count-beyond-buffer"}}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return p.param.name; });

class UnsignedRule : public AutoUpgradeFixture {};

TEST_F(UnsignedRule, bytesTheInstalledFileHasAreNoUpgradeWhateverTheVersionText)
{
    // The server's version text is newer than the one the bytes carry.
    const std::string served = TestBytes(5000, 9);
    WriteFile(client + "/data.dat", served);
    SetMTime(client + "/data.dat", 1000000000);
    WriteFile(client + "/other.dat", "old other");
    SetMTime(client + "/other.dat", 1000000000);
    AddItem("ZAV", "Same", "data.dat", "", false, served, "2026-01-01 00:00:00");
    AddItem("ZAV", "Same", "other.dat", "", false, "new other", "2026-01-01 00:00:00");
    ASSERT_TRUE(StartServer());
    boxes.SetDefaultAnswer(IDYES);
    for (int start = 0; start < 2; ++start) {
        CAutoUpgradeRpcConnection c("unit-client");
        Bind(c);
        CStringArray files;
        int status = 0;
        c.UpgradeThisPackage("ZAV", "Same", 0, 0, files, status);
        ASSERT_EQ(files.GetSize(), 1) << "start " << start;
        EXPECT_STREQ(files[0], "\"other.dat\"");
        EXPECT_FALSE(fs::exists(Holding("data.dat")));
    }
}

}  // namespace
