// The generated schema: the table arrays, the field-node tables, the records
// they describe and the table classes built on them.
#include "common/tmv_string.h"
#include "dbclient/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

// Checks the schema's static arrays against fixed numbers and against one another, then checks the
// table classes that take their names, field counts and definitions from those arrays.
// CountColumns walks a node array up to the entry whose name is null, so every count it gives
// depends on that terminator. The Schema tests go through g_kpxSchemaNodeTables or a few picked
// columns, while the TableClasses tests build objects and compare metadata and WHERE text. Nothing
// here needs a server, and no test leaves state behind for another.
int CountColumns(LPKPXSQLFIELDNODE nodes)
{
    int n = 0;
    while (nodes[n].name)
        ++n;
    return n;
}

// The name and pointer arrays hold 79 entries and a null at index 79, so a loop may stop by count
// or by null. There are 85 node arrays for 79 indexes, and the two job tables share one, so at
// least seven arrays belong to no indexed table.
TEST(Schema, CountsAndTerminators)
{
    EXPECT_EQ(DB_TABLE_COUNT, 79);
    EXPECT_EQ(ZAV_SCHEMA_NODE_TABLES, 85);
    EXPECT_EQ(GlobalTableNames[79], nullptr);
    EXPECT_EQ(GlobalTablePointers[79], nullptr);
    int columns = 0;
    std::set<LPKPXSQLFIELDNODE> distinct;
    for (const KpxSchemaNodeTable& t : g_kpxSchemaNodeTables) {
        SCOPED_TRACE(t.name);
        // This is an ASSERT because the next two lines index the array with t.columns; with a
        // wrong count they would test an ordinary column or read past the end.
        ASSERT_EQ(CountColumns(t.nodes), t.columns);
        EXPECT_EQ(t.nodes[t.columns].type, KPX_FT_END);
        EXPECT_EQ(t.nodes[t.columns].foreignTable, -1);
        columns += t.columns;
        distinct.insert(t.nodes);
    }
    EXPECT_EQ(columns, 1665);
    // The set holds array addresses, so two entries that pointed at one array would make it
    // smaller than 85.
    EXPECT_EQ(distinct.size(), 85u);
    // Every indexed table's nodes are among them; the two job tables share theirs.
    for (int i = 0; i < DB_TABLE_COUNT; ++i)
        EXPECT_TRUE(distinct.count(GlobalTablePointers[i])) << i;
    EXPECT_EQ(GlobalTablePointers[DB_Aud_Online], GlobalTablePointers[DB_Aud_Purged]);
    EXPECT_EQ(GlobalTablePointers[DB_Aud_Online], AudioFixedRecordTable);
}

TEST(Schema, NamesAndDisplayNames)
{
    struct Case {
        int index;
        const char* qualified;
        const char* display;
        int columns;
    } cases[] = {
        {0, "SonvOnline.dbo.Aud_Online", "Online", 57},
        {1, "SonvOffline.dbo.Aud_Purged", "Purged", 57},
        {7, "SonvUserConfig.dbo.Report", "Report", 45},
        {13, "SonvUserConfig.dbo.VoiceUserProfile", "Profile", 259},
        {28, "SonvUserConfig.dbo.AdminGroup", "Administration Group", 57},
        {30, "SonvUserConfig.dbo.Tone", "Tone", 18},
        {48, "SonvSystemConfig.dbo.DialogicT1E1Board", "DialogicT1E1Board", 61},
        {54, "SonvOnline.dbo.UpTime", "UpTime Record", 3},
        {77, "SonvOffline.dbo.AccessAudit", "AccessAuditFixedRecordTable", 19},
        {78, "SonvUserConfig.dbo.EnvironmentData", "EnvironmentDataFixedRecordTable", 19},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GlobalTableNames[c.index], c.qualified);
        EXPECT_STREQ(DisplayTableNames[c.index], c.display);
        EXPECT_EQ(CountColumns(GlobalTablePointers[c.index]), c.columns) << c.index;
    }
    // insert gives second == false for a name already present, so a repeated qualified name fails.
    // Display names need only be non-null here.
    std::set<std::string> seen;
    for (int i = 0; i < DB_TABLE_COUNT; ++i) {
        ASSERT_NE(DisplayTableNames[i], nullptr);
        EXPECT_TRUE(seen.insert(GlobalTableNames[i]).second) << GlobalTableNames[i];
    }
}

// Every column lies inside its record, only the one declared pair shares
// bytes, and the record sizes the library relies on hold.
TEST(Schema, RecordsHoldTheirColumns)
{
    for (const KpxSchemaNodeTable& t : g_kpxSchemaNodeTables) {
        SCOPED_TRACE(t.name);
        // owner[b] is the index of the last column that claimed byte b, or -1 while no column has.
        // Padding bytes stay at -1.
        std::vector<int> owner(size_t(t.recordSize), -1);
        for (int c = 0; c < t.columns; ++c) {
            const tagKPXSQLFIELDNODE& n = t.nodes[c];
            ASSERT_GE(n.offset, 0);
            // The bound must stop the test before the byte loop, since owner has exactly
            // recordSize elements. A column may end at the record's end: offset 8 with length 4
            // fits a record of 12.
            ASSERT_LE(n.offset + n.length, t.recordSize) << n.name;
            for (int b = n.offset; b < n.offset + n.length; ++b) {
                if (owner[size_t(b)] >= 0) {
                    EXPECT_STREQ(t.name, "DialogicT1E1BoardFixedRecordTable") << n.name;
                }
                owner[size_t(b)] = c;
            }
        }
    }
    // The sizes are compared with literals and not with t.recordSize, so a change that moves the
    // struct and its node table together still shows up.
    EXPECT_EQ(sizeof(_ReportFixedRecord), 4044u);
    EXPECT_EQ(sizeof(_SiteFixedRecord), 540u);
    EXPECT_EQ(sizeof(_VoiceUserBioFixedRecord), 2416u);
    EXPECT_EQ(sizeof(_VoiceUserProfileFixedRecord), 2208u);
    EXPECT_EQ(sizeof(_AdminGroupFixedRecord), 668u);
    EXPECT_EQ(sizeof(_VoicePathFixedRecord), 600u);
    EXPECT_EQ(sizeof(_JobTransferStatusFixedRecord), 208u);
    EXPECT_EQ(sizeof(_DialogicT1E1BoardFixedRecord), 192u);
    EXPECT_EQ(sizeof(_AudioSearchFixedRecord), 24u);
    // The stated overlap: RDebOn and RDebOff are one slot.
    EXPECT_EQ(offsetof(_DialogicT1E1BoardFixedRecord, RDebOn), offsetof(_DialogicT1E1BoardFixedRecord, RDebOff));
    // A column placed before one that precedes it in the list.
    EXPECT_EQ(AudioFixedRecordTable[39].offset, 516);
    EXPECT_STREQ(AudioFixedRecordTable[39].name, "OriginalJobId");
    // The node and the struct member state the same position separately, and both must say 516.
    EXPECT_EQ(offsetof(_AudioFixedRecord, OriginalJobId), 516u);
}

TEST(Schema, IrregularColumns)
{
    // Smallints in one-byte slots and a tinyint in a four-byte slot keep
    // their type; the node's length says how much the record holds.
    struct Case {
        LPKPXSQLFIELDNODE nodes;
        const char* column;
        int type;
        int length;
    } cases[] = {
        {ReportFixedRecordTable, "SortType", KPX_FT_SMALLINT, 1},
        {CustomerSettingsFixedRecordTable, "KorIPC", KPX_FT_SMALLINT, 1},
        {ScheduleFixedRecordTable, "NumberOfTimesRun", KPX_FT_TINYINT, 4},
    };
    for (const Case& c : cases) {
        int i = 0;
        // The null test has to come first, because strcmp must not get the terminator's null name.
        // A column that isn't found leaves i at the terminator, which the ASSERT below catches
        // before type and length are compared.
        while (c.nodes[i].name && std::strcmp(c.nodes[i].name, c.column) != 0)
            ++i;
        ASSERT_NE(c.nodes[i].name, nullptr) << c.column;
        EXPECT_EQ(c.nodes[i].type, c.type) << c.column;
        EXPECT_EQ(c.nodes[i].length, c.length) << c.column;
    }
    // Attribute 0x01 without 0x40: created NULL-able all the same.
    int nullBelowOneOnly = 0;
    for (const KpxSchemaNodeTable& t : g_kpxSchemaNodeTables)
        for (int c = 0; c < t.columns; ++c) {
            int32_t a = t.nodes[c].attributes;
            // Attributes 0x01 pass this filter, while 0x41 does not because the nullable bit is
            // set too.
            if ((a & KPX_FA_NULL_BELOW_ONE) && !(a & KPX_FA_NULLABLE)) {
                ++nullBelowOneOnly;
                EXPECT_TRUE(KpxCreatedNullable(a));
            }
        }
    // The exact number also shows that the check inside the loop ran; with no such column it would
    // pass without testing anything.
    EXPECT_EQ(nullBelowOneOnly, 74);
    EXPECT_FALSE(KpxCreatedNullable(0));
}

TEST(Schema, ForeignReferences)
{
    // VoiceUserBio.Site refers to Site.Id, IdFieldMatch.SiteNumber to Site.UniqueId.
    EXPECT_STREQ(VoiceUserBioFixedRecordTable[8].name, "Site");
    // foreignTable is an index into the global table arrays and foreignColumn an index into that
    // table's nodes, so 1 means Site.Id and 0 means Site.UniqueId.
    EXPECT_EQ(VoiceUserBioFixedRecordTable[8].foreignTable, DB_Site);
    EXPECT_EQ(VoiceUserBioFixedRecordTable[8].foreignColumn, 1);
    EXPECT_EQ(IdFieldMatchFixedRecordTable[5].foreignTable, DB_Site);
    EXPECT_EQ(IdFieldMatchFixedRecordTable[5].foreignColumn, 0);
    EXPECT_EQ(IdFieldMatchFixedRecordTable[4].foreignTable, -1);
    // Every reference names an existing column.
    for (const KpxSchemaNodeTable& t : g_kpxSchemaNodeTables)
        for (int c = 0; c < t.columns; ++c) {
            const tagKPXSQLFIELDNODE& n = t.nodes[c];
            if (n.foreignTable < 0) {
                // A column without a reference carries -1 in both fields; a half-filled pair
                // fails.
                EXPECT_EQ(n.foreignColumn, -1);
                continue;
            }
            // The index is checked before it is used: GlobalTablePointers[79] is null, and
            // CountColumns would read through it.
            ASSERT_LT(n.foreignTable, DB_TABLE_COUNT);
            EXPECT_LT(n.foreignColumn, CountColumns(GlobalTablePointers[n.foreignTable])) << t.name << "." << n.name;
        }
}

TEST(Schema, SearchNodesUseTheJobTableNames)
{
    // from[i] is the job table column whose name search column i uses, so search column 1 takes
    // the name of job column 20.
    const int from[] = {0, 20, 19, 9};
    for (int i = 0; i < 4; ++i) {
        // EXPECT_EQ on two char pointers compares addresses, so the search nodes must point at the
        // same string and not merely at equal text.
        EXPECT_EQ(AudioSearchFixedRecordTable[i].name, AudioFixedRecordTable[from[i]].name);
        EXPECT_EQ(AudioSearchFixedRecordTable[i].attributes, 0);
        EXPECT_EQ(AudioSearchFixedRecordTable[i].foreignTable, -1);
    }
    EXPECT_EQ(AudioSearchFixedRecordTable[4].name, nullptr);
    EXPECT_EQ(AudioSearchFixedRecordTable[4].type, KPX_FT_END);
    EXPECT_EQ(AudioSearchFixedRecordTable[3].offset, 8);
}

TEST(TableClasses, PresetWithTheirTable)
{
    // Equal sizes mean that the derived class adds no data members to CKPXSQLTable. A member added
    // later stops the build here.
    static_assert(sizeof(CSiteTable) == sizeof(CKPXSQLTable));
    static_assert(sizeof(CAud_OnlineTable) == sizeof(CKPXSQLTable));
    CSiteTable site;
    EXPECT_STREQ(site.GetTableName(), "SonvUserConfig.dbo.Site");
    EXPECT_EQ(site.GetFieldCount(), 45);
    EXPECT_EQ(site.GetTableDef(), SiteFixedRecordTable);
    EXPECT_EQ(site.GetFieldReferencesFKTableIndex(SiteCol::Id), -1);
    CVoiceUserBioTable users(SQLTABLE_OT_JOIN, "Archive");
    EXPECT_EQ(users.GetObjectType(), SQLTABLE_OT_JOIN);
    EXPECT_STREQ(users.GetDatabaseName(), "Archive");
    EXPECT_EQ(users.GetFieldReferencesFKColumnIndex(VoiceUserBioCol::Site), 1);
    CUptimeTable upTime;
    EXPECT_STREQ(upTime.GetTableName(), "SonvOnline.dbo.UpTime");
    CTranscriptionDownloadTable downloads;
    EXPECT_STREQ(downloads.GetTableName(), "SonvOnline.dbo.TranscribeDownload");
    CAud_PurgedTable purged;
    CAud_OnlineTable online;
    EXPECT_EQ(purged.GetTableDef(), online.GetTableDef());
    EXPECT_EQ(online.GetTableInformation()->identityColumn, -1);
    TServer servers;
    EXPECT_STREQ(servers.GetTableName(), "Commander..Server");
    EXPECT_EQ(servers.GetFieldCount(), 12);
    // Tables without a class are reached by index.
    CKPXSQLTable trend(DB_TrendSnapshot);
    EXPECT_STREQ(trend.GetTableName(), "SonvAudit.dbo.TrendSnapshot");
    // 79 is one past the last index, where the name and pointer arrays hold null. The object is
    // expected to end up with no table at all.
    CKPXSQLTable none(DB_TABLE_ENUM(79));
    EXPECT_EQ(none.GetTableCount(), 0);
    // Arrays of table objects; a single object freed through a base pointer.
    std::unique_ptr<CReportTable[]> many(new CReportTable[3]);
    EXPECT_EQ(many[2].GetFieldCount(), 45);
    // Deleting a CKeypadTable through a CKPXSQLTable pointer needs a virtual destructor in the
    // base class; without one the behaviour is undefined.
    std::unique_ptr<CKPXSQLTable> one(new CKeypadTable);
    EXPECT_EQ(one->GetFieldCount(), 52);
}

TEST(TableClasses, OnlineJobWhereHelpers)
{
    CAud_OnlineTable jobs;
    // And() on an empty clause must leave it empty, so a caller can write And() before each
    // condition without knowing whether it is the first.
    jobs.And();
    EXPECT_FALSE(jobs.HasAWhereClause());
    EXPECT_EQ(jobs.AddJobIndexToWhere(2), 1);
    EXPECT_STREQ(jobs.GetWhereClause(), " WHERE  CurrentAudioTableIndex = 2  ");
    jobs.And();
    jobs.AddJobIndexToWhere(3);
    // The comparison is exact, blanks included. The first condition ends in two blanks and the one
    // joined by AND ends in one.
    EXPECT_STREQ(jobs.GetWhereClause(), " WHERE  CurrentAudioTableIndex = 2   AND  CurrentAudioTableIndex = 3 ");
    // Assignment leaves the target's clauses as they were.
    CAud_OnlineTable other;
    other = jobs;
    EXPECT_FALSE(other.HasAWhereClause());
    CSiteTable a, b;
    b.SetWhere(" WHERE x ");
    // This is the opposite direction: the source has no clause, and the target keeps the one it
    // had.
    b = a;
    EXPECT_STREQ(b.GetWhereClause(), " WHERE x ");
}

TEST(TableClasses, IntCodesOneAndSevenWriteAlike)
{
    // Aud_Online.JobId is code 1, Bookmarks.JobId code 7.
    ASSERT_EQ(AudioFixedRecordTable[0].type, KPX_FT_INT);
    ASSERT_EQ(BookmarksFixedRecordTable[0].type, KPX_FT_INT2);
    CAud_OnlineTable jobs;
    CBookmarksTable marks;
    // Numeric values are handed over by address, as an int32_t for both type codes, while the text
    // value further down is passed as the string itself.
    const int32_t id = 1042;
    jobs.AddToWhere(0, AudioCol::JobId, ">=", &id);
    marks.AddToWhere(0, BookmarksCol::JobId, ">=", &id);
    EXPECT_STREQ(jobs.GetWhereClause(), marks.GetWhereClause());
    EXPECT_STREQ(jobs.GetWhereClause(), " WHERE  JobId >= 1042  ");
    CSiteTable site;
    site.AddToWhere(0, SiteCol::Name, "=", "O'Neil");
    // The quote inside the value is doubled, so O'Neil stays one SQL literal.
    EXPECT_STREQ(site.GetWhereClause(), " WHERE  Name = 'O''Neil'  ");
    // The field count is one past the last column index, and AddToWhere answers 0 for it instead
    // of 1.
    EXPECT_EQ(site.AddToWhere(0, site.GetFieldCount(), "=", "x"), 0);
}

}  // namespace

namespace {

// Every caption a column names is in ZAVCommon's string table.
TEST(Schema, ColumnLabelsAreStrings)
{
    int labelled = 0;
    for (const KpxSchemaNodeTable& t : g_kpxSchemaNodeTables)
        for (int c = 0; c < t.columns; ++c) {
            const int32_t label = t.nodes[c].label;
            // Label 0 means that the column has no caption, so it is neither looked up nor
            // counted.
            if (!label)
                continue;
            ++labelled;
            CTMVString text;
            EXPECT_TRUE(text.LoadResString(label, 1)) << t.name << "." << t.nodes[c].name << " " << label;
        }
    // The total shows that the lookups really ran; if the labels were all 0, the loop would pass
    // without loading one string.
    EXPECT_EQ(labelled, 491);
    EXPECT_STREQ(CTMVString(25688, 1), "Unique Id");
    EXPECT_STREQ(CTMVString(25884, 1), "Docketry Rights");
}

}  // namespace
