// AddDSN on unixODBC with a temporary system settings folder (ODBCSYSINI):
// a new data source that odbcinst itself lists, an existing one left
// byte for byte, and names or drivers that must not reach the file.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/registry.h"
#include "framework/web/web_dsn.h"
#include "support/testserver_process.h"

namespace {

// A file that cannot be opened gives an empty string and not an error, so a comparison of two
// readings cannot tell a missing file from an empty one.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points unixODBC at a fresh folder for each test through the environment, which the odbcinst
// process started by a test inherits. TearDown clears both variables so that later tests do not
// see a folder that is gone.
class DataSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registry.Create("weblayer_odbc_"));
        folder = registry.path() + "/odbc";
        std::filesystem::create_directory(folder);
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before anything reads it.
        std::ofstream(folder + "/odbcinst.ini") << "[SQL Server]\nDescription=SQL Server driver\n"
                                                   "Driver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n";
        std::ofstream(folder + "/odbc.ini") << "[Existing]\nDriver=Other\nDescription=kept as it is\n";
        setenv("ODBCSYSINI", folder.c_str(), 1);
        // The user's own data sources stay out of the listing.
        setenv("ODBCINI", (folder + "/user.ini").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ODBCSYSINI");
        unsetenv("ODBCINI");
    }
    // odbcinst's own view of the system data sources.
    std::string Odbcinst(const std::string& arguments) const
    {
        // The arguments go through a shell, so a name with a blank must bring its own quotes.
        // Error output is joined in, which lets a failed check show why odbcinst found nothing.
        std::string command = "odbcinst -q -s " + arguments + " 2>&1";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, p)) out += buffer;
            pclose(p);
        }
        return out;
    }
    std::string SystemFile() const { return ReadFile(folder + "/odbc.ini"); }

    TestRegistryFolder registry;
    std::string folder;
};

}  // namespace

TEST_F(DataSources, newDataSourceIsListedByOdbcinstAndAnExistingOneStays)
{
    const std::string before = SystemFile();
    AddDSN("Existing");
    AddDSN("EXISTING");  // names are found without regard to case
    EXPECT_EQ(SystemFile(), before);

    AddDSN("Web Reports");
    std::string listing = Odbcinst("");
    EXPECT_NE(listing.find("[Existing]"), std::string::npos) << listing;
    EXPECT_NE(listing.find("[Web Reports]"), std::string::npos) << listing;
    std::string entry = Odbcinst("-n 'Web Reports'");
    EXPECT_NE(entry.find("Driver=SQL Server"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Description=Web Reports"), std::string::npos) << entry;
    EXPECT_NE(entry.find("LastUser=sa"), std::string::npos) << entry;
    // Looks at the first "Server" in the entry: it must be the one inside "SQL Server", four
    // characters in. A server line ahead of the driver would be found first and break the
    // equality.
    EXPECT_EQ(entry.find("Server"), entry.find("SQL Server") + 4) << "no server name is written: " << entry;
    EXPECT_NE(SystemFile().find("kept as it is"), std::string::npos);

    // Added once: a second call changes nothing.
    const std::string after = SystemFile();
    AddDSN("Web Reports");
    EXPECT_EQ(SystemFile(), after);
}

TEST_F(DataSources, namesThatAreNotDataSourceNamesWriteNothing)
{
    const std::string before = SystemFile();
    const std::string tooLong(33, 'd');
    // Names that are empty, too long, padded with blanks, or that hold characters with a meaning
    // in an ini file. The one with a line break would add a driver line of its own to the entry.
    for (const char* name : {"", "bad[name", "a]b", "x=y", "line\nDriver=evil", "semi;colon", "back\\slash",
                             " padded", "padded ", "tab\there", tooLong.c_str()}) {
        AddDSN(name);
        EXPECT_EQ(SystemFile(), before) << name;
    }
    AddDSN(nullptr);
    EXPECT_EQ(SystemFile(), before);
    // The limit lies between the two lengths: 32 characters are written, 33 are not.
    AddDSN(std::string(32, 'd').c_str());
    EXPECT_NE(SystemFile().find("[" + std::string(32, 'd') + "]"), std::string::npos);
}

TEST_F(DataSources, theDriverIsAConfiguredUnixOdbcName)
{
    {
        // The inner block ends the key object before AddDSN is called. The value set here takes
        // the place of the "SQL Server" driver seen in the first test.
        CRegistry key("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
        key.SetValue("ODBCDriver", "FreeTDS", REG_SZ);
    }
    const std::string before = SystemFile();
    AddDSN("NoDriver");
    EXPECT_EQ(SystemFile(), before) << "a driver that odbcinst.ini does not hold";

    // Opened for appending, so the existing driver entry stays. Once the name is listed, the same
    // configured driver is accepted.
    std::ofstream(folder + "/odbcinst.ini", std::ios::app) << "\n[FreeTDS]\nDriver=/usr/lib/libtdsodbc.so\n";
    AddDSN("WithDriver");
    std::string entry = Odbcinst("-n WithDriver");
    EXPECT_NE(entry.find("Driver=FreeTDS"), std::string::npos) << entry;
}
