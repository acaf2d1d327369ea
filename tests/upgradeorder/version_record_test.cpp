// Every shipped library and program carries the version record the build
// gives it: the upgrade client compares an installed file by its version
// (a file without one is judged by its date alone), and the hotfix step of
// the self-upgrade package reads the framework library's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/version_info.h"

TEST(VersionRecords, everyShippedLibraryAndProgramCarriesTheBuildsFileVersion)
{
    std::stringstream list(ZAV_SHIPPED_BINARIES);
    std::string file;
    int checked = 0;
    while (std::getline(list, file, '|')) {
        _KPXFileVersionInfoRecord record{};
        int error = 0;
        ASSERT_EQ(GetKPXFileVersionInfo(file.c_str(), &record, &error), 0) << file << ": no version record";
        EXPECT_STREQ(record.version, ZAV_FILE_VERSION_TEXT) << file;
        ++checked;
    }
    EXPECT_EQ(checked, 6);
}
