// The saved window positions in the user's settings.
#include "common/registry.h"
#include "common/window_placement.h"

#include "support/registry_folder.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Index and key belong together: the functions under test get the index, and the tests open the
// key themselves to see or plant what is stored there.
constexpr int kDocketry = 2;
constexpr const char* kDocketryKey = "SOFTWARE\\Orvanta\\Sonvale\\Client\\Docketry";

using WindowPlacement = RegistryFolder;

TEST_F(WindowPlacement, mainFrameRoundTripAsSixteenBytes)
{
    // The negative edge shows that signs survive the round trip, as with a window partly off the
    // screen.
    RECT saved{-10, 20, 1300, 900};
    ASSERT_EQ(SaveMainWindowPlacement(kDocketry, &saved), 1);
    RECT loaded{};
    ASSERT_EQ(LoadMainWindowPlacement(kDocketry, &loaded), 1);
    EXPECT_EQ(std::memcmp(&saved, &loaded, sizeof saved), 0);

    // The value as stored: four little-endian 32-bit numbers.
    CRegistry reg(kDocketryKey, HKEY_CURRENT_USER, 0, 1);
    ASSERT_TRUE(reg.GetOpened());
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and only asks for type and size. The size is asserted
    // before the second query, which reads into a buffer of exactly 16 bytes.
    ASSERT_EQ(RegQueryValueEx(reg.GetHandle(), "MainFramePlacement", nullptr, &type, nullptr, &size),
              0);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(size, 16u);
    unsigned char bytes[16];
    ASSERT_EQ(RegQueryValueEx(reg.GetHandle(), "MainFramePlacement", nullptr, &type, bytes, &size),
              0);
    // The low byte comes first: -10 is 0xFFFFFFF6, 1300 is 0x514 and 900 is 0x384.
    const unsigned char expected[16] = {0xF6, 0xFF, 0xFF, 0xFF, 20, 0, 0, 0,
                                        0x14, 0x05, 0, 0,       0x84, 0x03, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
}

TEST_F(WindowPlacement, neverSavedLeavesTheCallersValues)
{
    // The caller may fill in default positions before loading, as a failed load must not touch
    // them.
    RECT rect{1, 2, 3, 4};
    EXPECT_EQ(LoadMainWindowPlacement(kDocketry, &rect), 0);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.bottom, 4);
    WINDOWPLACEMENT placement{};
    placement.showCmd = 7;
    EXPECT_EQ(LoadWindowPlacement("ReportWindow", kDocketry, &placement), 0);
    EXPECT_EQ(placement.showCmd, 7u);
}

TEST_F(WindowPlacement, valueOfAnotherSizeIsNotReadHalfway)
{
    {
        CRegistry reg(kDocketryKey, HKEY_CURRENT_USER, 1, 0);
        // Half the size of a RECT. If these bytes were copied anyway, `left` would become
        // 0x09090909 and not stay 1.
        unsigned char shorter[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        ASSERT_TRUE(reg.SetValue("MainFramePlacement", shorter, 8));
    }
    RECT rect{1, 2, 3, 4};
    EXPECT_EQ(LoadMainWindowPlacement(kDocketry, &rect), 0);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);
}

TEST_F(WindowPlacement, namedPlacementRoundTripPerProgram)
{
    // The first member is the structure's size in bytes: three 4-byte numbers, two points of 8 and
    // a rectangle of 16 make 44. The other values all differ, so swapped members would show up in
    // the comparison.
    WINDOWPLACEMENT saved{44, 2, 3, {4, 5}, {6, 7}, {8, 9, 10, 11}};
    ASSERT_EQ(SaveWindowPlacement("ReportWindow", kDocketry, &saved), 1);
    WINDOWPLACEMENT loaded{};
    ASSERT_EQ(LoadWindowPlacement("ReportWindow", kDocketry, &loaded), 1);
    EXPECT_EQ(std::memcmp(&saved, &loaded, sizeof saved), 0);
    // Another program has placements of its own.
    WINDOWPLACEMENT other{};
    // Same window name, other program index: nothing was saved there, so the load has to fail.
    EXPECT_EQ(LoadWindowPlacement("ReportWindow", 19, &other), 0);
}

TEST_F(WindowPlacement, programIndexOutsideTheTableIsRefused)
{
    RECT rect{1, 2, 3, 4};
    // The rectangle is valid here, so the index alone causes the refusal. In the last two calls
    // the index is valid and the null pointers cause it.
    EXPECT_EQ(SaveMainWindowPlacement(28, &rect), 0);
    EXPECT_EQ(SaveMainWindowPlacement(-1, &rect), 0);
    EXPECT_EQ(LoadMainWindowPlacement(28, &rect), 0);
    EXPECT_EQ(SaveMainWindowPlacement(kDocketry, nullptr), 0);
    EXPECT_EQ(LoadWindowPlacement(nullptr, kDocketry, nullptr), 0);
}

} // namespace
