// The schema generator refuses data that would describe a wrong record:
// each case plants one fault into a small, otherwise sound schema.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Runs tools/schemagen.py as a child process on a schema of two small tables and judges it by exit
// status, printed text and generated files. The fixture writes the table list and the Owner nodes
// before each test, and Generate adds the Thing nodes and starts the script. The test data starts
// from kSound, which the tests edit by searching for exact text, so its tabs and numbers can't
// change without the edits changing too.
const char* const kTables =
    "0\tThing\tSonvOnline\tThingFixedRecordTable\t4\tCThingTable\t\"Thing\"\n"
    "1\tOwner\tSonvUserConfig\tOwnerFixedRecordTable\t2\t-\t\"Owner\"\n";

// A nodes line opens a table and states its column count. The rows below give number, name, type
// code, length, offset, attributes and reference, with - for no reference.
const char* const kOwner =
    "nodes\tOwnerFixedRecordTable\t2\t_OwnerFixedRecord\t-\tgenerated\n"
    "0\tUniqueId\t6\t4\t0\t0\t-\t0\n"
    "1\tName\t0\t21\t4\t0\t-\t0\n";

// The four columns fill bytes 0 to 15 of a stated record size of 40, which leaves room behind the
// last one.
const char* const kSound =
    "nodes\tThingFixedRecordTable\t4\t_ThingFixedRecord\t40\tgenerated\n"
    "0\tUniqueId\t6\t4\t0\t0\t-\t0\n"
    "1\tOwner\t7\t4\t4\t0x01\tOwner.UniqueId\t0\n"
    "2\tOn\t7\t4\t8\t0\t-\t0\n"
    "3\tOff\t7\t4\t12\t0\t-\t0\n";

struct GenRun {
    int status;
    std::string output;
};

class SchemaGen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("schemagen_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        Write("tables.tsv", kTables);
        Write("nodes_owner.tsv", kOwner);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& name, const std::string& text)
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the generator reads it. Opening it also truncates, so a second Generate
        // in one test replaces the earlier data.
        std::ofstream(dir_ / name) << text;
    }

    GenRun Generate(const std::string& things)
    {
        Write("nodes_things.tsv", things);
        // The status stays -1 until the program has run, so it can't be mistaken for one of the
        // expected values 0 and 1.
        GenRun run{-1, {}};
        run.status = RunProgram({ZAV_PYTHON, ZAV_TEST_SOURCE_DIR "/tools/schemagen.py", "--out-dir",
                                 (dir_ / "out").string(), (dir_ / "tables.tsv").string(),
                                 (dir_ / "nodes_owner.tsv").string(), (dir_ / "nodes_things.tsv").string()},
                                60000, &run.output);
        return run;
    }

    fs::path dir_;
};

TEST_F(SchemaGen, SoundSchemaIsGenerated)
{
    GenRun run = Generate(kSound);
    EXPECT_EQ(run.status, 0) << run.output;
    // Six columns are the four of Thing and the two of Owner.
    EXPECT_NE(run.output.find("2 tables, 2 field-node tables, 6 columns"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(dir_ / "out" / "schema_records.h"));
    std::ifstream nodes(dir_ / "out" / "schema_nodes.cpp");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. istreambuf_iterator keeps blanks and newlines, which the searched text relies
    // on.
    std::string text((std::istreambuf_iterator<char>(nodes)), std::istreambuf_iterator<char>());
    // The reference is resolved to table 1, column 0.
    EXPECT_NE(text.find("{\"Owner\", 0, 7, 0x01, 4, 4, 1, 0}"), std::string::npos) << text;
}

TEST_F(SchemaGen, PlantedFaultsAreRefused)
{
    auto with = [](const std::string& from, const std::string& to) {
        std::string s = kSound;
        size_t at = s.find(from);
        // ASSERT can't be used here, because it returns void and the lambda returns a string.
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    // Each fault follows from the layout in kSound. On takes bytes 8 to 11, so Off at 10 shares
    // two of them; Off at 12 ends at 16, so a record of 14 is too short. Type 6 is the identity
    // that UniqueId already has, and type 9 is a two-byte smallint given four bytes.
    struct Case {
        const char* what;
        std::string data;
        const char* message;
    } cases[] = {
        {"overlap", with("3\tOff\t7\t4\t12", "3\tOff\t7\t4\t10"), "Off at 10 overlaps On"},
        {"gap in numbers", with("3\tOff", "4\tOff"), "a gap in column numbers"},
        {"bad reference", with("Owner.UniqueId", "Owner.Id"), "unresolved reference Owner.Id"},
        {"unknown table", with("Owner.UniqueId", "Nobody.UniqueId"), "unresolved reference Nobody.UniqueId"},
        {"stated count", with("\t4\t_ThingFixedRecord", "\t5\t_ThingFixedRecord"), "the stated count is 5"},
        {"past the end", with("\t40\tgenerated", "\t14\tgenerated"), "past the record's end 14"},
        {"second identity", with("2\tOn\t7", "2\tOn\t6"), "a second identity"},
        {"duplicate name", with("3\tOff", "3\tOn"), "duplicate name On"},
        {"width", with("2\tOn\t7\t4", "2\tOn\t9\t4"), "4 bytes for a smallint of 2"},
        {"undeclared overlap of equal slots", with("3\tOff\t7\t4\t12", "3\tOff\t7\t4\t8"), "Off at 8 overlaps On"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenRun run = Generate(c.data);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The message must also name the input file that holds the fault, since three files are
        // passed.
        EXPECT_NE(run.output.find("nodes_things.tsv:"), std::string::npos) << run.output;
    }
}

// One enum class of column indexes a field-node table, named after its
// record; two records whose names give one enumeration are refused unless
// their columns agree.
TEST_F(SchemaGen, ColumnEnumerationsIndexTheNodes)
{
    GenRun run = Generate(kSound);
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream in(dir_ / "out" / "schema_columns.h");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("enum class ThingCol : int32_t {\n    UniqueId = 0,\n    Owner = 1,\n    On = 2,\n"
                        "    Off = 3,\n};\nconstexpr bool IsSchemaColumn(ThingCol) { return true; }\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("enum class OwnerCol : int32_t {\n    UniqueId = 0,\n    Name = 1,\n};"), std::string::npos)
        << text;

    const std::string taken = std::string(kSound) +
                              "nodes\tOtherFixedRecordTable\t1\t_Owner\t-\tgenerated\n"
                              "0\tCode\t1\t4\t0\t0\t-\t0\n";
    run = Generate(taken);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("nodes_things.tsv:6: OtherFixedRecordTable: its column enumeration OwnerCol is that "
                              "of OwnerFixedRecordTable"),
              std::string::npos)
        << run.output;
}

TEST_F(SchemaGen, DeclaredOverlapIsKept)
{
    std::string data = kSound;
    // The 12 passed to replace is the length of the searched text, tabs counted as one character
    // each, and not the column's offset.
    data.replace(data.find("3\tOff\t7\t4\t12"), 12, "3\tOff\t7\t4\t8");
    data.insert(data.find('\n') + 1, "overlap\tOn\tOff\n");
    GenRun run = Generate(data);
    EXPECT_EQ(run.status, 0) << run.output;
    // A declared overlap that does not occur is refused too.
    std::string stale = kSound;
    // Here Off is still at 12, behind On's last byte 11, so the declared pair shares nothing.
    stale.insert(stale.find('\n') + 1, "overlap\tOn\tOff\n");
    run = Generate(stale);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("does not occur"), std::string::npos) << run.output;
}

}  // namespace
