// The application base's plain parts: the host check of the web sign-on
// address, the client log's implode and explode, the environment record.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "framework/log_compress.h"
#include "framework/portico_environment.h"
#include "framework/portico_web_address.h"

// Checks the plain helpers against fixed expectations: which host texts pass, how the sign-on
// address is put together, whether packed log bytes come back unchanged, and where each
// environment field lands in the record. The address builder is shown to refuse the kind of host
// text that the host check refuses. The log cases feed the output of CompressedLogBuffer to
// ExpandedLogBuffer, so a fault in either breaks the round trip. The cases share no state and can
// run in any order.
TEST(WebSignOn, acceptsOnlyHostWithOptionalPort)
{
    // The port rows pin both ends of the range: 65535 passes, while 0 and 65536 fail, as does 080
    // with its leading zero.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"commander", true},          {"cmd.example.org", true},   {"10.1.2.3", true},
        {"cmd-1.example.org:8080", true}, {"host:65535", true},     {"", false},
        {"host:", false},             {":80", false},              {"host:0", false},
        {"host:65536", false},        {"host:080", false},         {"-host", false},
        {"host-", false},             {"a..b", false},             {"host/evil", false},
        {"host?app=x", false},        {"host#x", false},           {"user@host", false},
        {"host:80:81", false},        {"host name", false},        {"javascript:alert(1)", false},
        {"host:8a", false},           {"[::1]", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsHostAndPort(c.text), c.ok) << c.text;
    EXPECT_FALSE(IsHostAndPort(nullptr));
    // The first label has 64 characters, one over the DNS limit of 63, though the whole name is
    // only 68 long.
    EXPECT_FALSE(IsHostAndPort((std::string(64, 'a') + ".org").c_str()));
}

TEST(WebSignOn, buildsTheAddressOfTheProgram)
{
    CString url = "unchanged";
    ASSERT_TRUE(BuildWebSignOnAddress(true, "cmd.example.org:8443", "quillet", url));
    EXPECT_STREQ(url, "https://cmd.example.org:8443/zav/servlet/MarlLogin?app=quillet");
    ASSERT_TRUE(BuildWebSignOnAddress(false, "cmd", "quillet", url));
    EXPECT_STREQ(url, "http://cmd/zav/servlet/MarlLogin?app=quillet");
    // A known text goes back in first, so that a refused host can be seen to leave the caller's
    // string alone.
    url = "unchanged";
    EXPECT_FALSE(BuildWebSignOnAddress(false, "evil.org/x?y=", "quillet", url));
    EXPECT_STREQ(url, "unchanged");
}

TEST(LogCompression, explodesBackToTheBytes)
{
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "Docketry: 12/19/2026 14:00:00 <tid:1a2b> Registered client <Docketry_x>\r\n";
    // The fixed seed yields the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<unsigned char> noise(70000);
    for (auto& b : noise) b = static_cast<unsigned char>(random());
    // Three extremes: very repetitive text, noise that hardly packs, and a single byte.
    const std::vector<std::vector<unsigned char>> inputs = {
        std::vector<unsigned char>(text.begin(), text.end()), noise, {'x'}};
    for (const auto& input : inputs) {
        std::vector<unsigned char> packed = CompressedLogBuffer(input.data(), input.size());
        ASSERT_FALSE(packed.empty()) << input.size();
        std::vector<unsigned char> back;
        ASSERT_TRUE(ExpandedLogBuffer(packed.data(), packed.size(), &back)) << input.size();
        EXPECT_EQ(back, input);
    }
    std::vector<unsigned char> packed = CompressedLogBuffer(reinterpret_cast<const unsigned char*>(text.data()),
                                                            text.size());
    EXPECT_LT(packed.size(), text.size() / 10);
    // Binary mode and the 1024-byte dictionary, as the server expects.
    EXPECT_EQ(packed[0], 0);
    // The second header byte gives the dictionary size as a shift: 64 << 4 = 1024.
    EXPECT_EQ(packed[1], 4);
}

TEST(LogCompression, refusesWhatIsNotAnImplodedStream)
{
    std::vector<unsigned char> back;
    // Neither header byte is valid: the mode must be 0 or 1, the dictionary shift 4 to 6.
    const unsigned char bad[] = {7, 9, 1, 2, 3};
    EXPECT_FALSE(ExpandedLogBuffer(bad, sizeof bad, &back));
    EXPECT_FALSE(ExpandedLogBuffer(nullptr, 0, &back));
}

TEST(EnvironmentRecord, placesEachFieldAtItsOffset)
{
    EnvironmentRecordFields f;
    f.computer = "WORKSTATION-WITH-A-VERY-LONG-NAME-OVER-30";
    f.totalMemory = 8e9;
    f.availableMemory = 2e9;
    f.diskTotal = 5e11;
    f.diskFree = 1e11;
    f.os.majorVersion = 6;
    f.os.minorVersion = 1;
    f.os.buildNumber = 7601;
    f.os.platformId = 2;
    f.os.servicePack = "Service Pack 1";
    f.os.servicePackMajor = 1;
    f.os.servicePackMinor = 2;
    f.registrationClientType = 1001;
    f.user = "jdoe";
    f.localTime.year = 2026;
    f.localTime.month = 12;
    std::vector<unsigned char> r = BuildEnvironmentRecord(f);
    // This must stop the test on failure, since the reads below use raw offsets into the buffer.
    ASSERT_EQ(r.size(), 10336u);
    auto at = [&](size_t offset) { return reinterpret_cast<const char*>(r.data() + offset); };
    // The 41-character name is cut to 30 and still ends in a null, which the 31st byte compared
    // here proves.
    EXPECT_EQ(std::string(at(4), 31), std::string("WORKSTATION-WITH-A-VERY-LONG-N") + '\0');
    double d = 0;
    std::memcpy(&d, at(40), 8);
    EXPECT_EQ(d, 8e9);
    std::memcpy(&d, at(64), 8);
    EXPECT_EQ(d, 1e11);
    uint32_t u = 0;
    std::memcpy(&u, at(80), 4);
    EXPECT_EQ(u, 7601u);
    EXPECT_STREQ(at(88), "Service Pack 1");
    uint16_t w = 0;
    std::memcpy(&w, at(220), 2);
    EXPECT_EQ(w, 2);
    int32_t type = 0;
    std::memcpy(&type, at(228), 4);
    EXPECT_EQ(type, 1001);
    EXPECT_STREQ(at(258), "jdoe");
    int16_t year = 0;
    std::memcpy(&year, at(320), 2);
    EXPECT_EQ(year, 2026);
    size_t nonzero = 0;
    // Bytes 340 to 10335 must stay zero; counting them gives one failure instead of thousands.
    for (size_t i = 340; i < r.size(); ++i) nonzero += r[i] != 0;
    EXPECT_EQ(nonzero, 0u);
}
