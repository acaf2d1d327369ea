// The default records compared column by column with the default tables as
// they are written in dbclient/defaults/: every named column holds its
// value, every other byte is zero (or, for the functions that do not zero,
// what the record held before), and the columns the code fills (folders,
// the master channel's note, the keypads' names) hold what the system says.
#include "dbclient/record_defaults.h"
#include "dbclient/record_defaults_data.h"
#include "dbclient/tables.h"
#include "dbrecords/defaults_support.h"
#include "ui/list_ctrl_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using dbrecords::ReadTable;

namespace {

// Walks the column table up to the entry whose name is null, so a table without that end entry
// would be read past its end. An unknown column gives a null pointer, which callers must check
// before use.
LPKPXSQLFIELDNODE FindNode(LPKPXSQLFIELDNODE nodes, const std::string& column)
{
    for (LPKPXSQLFIELDNODE n = nodes; n->name; ++n)
        if (column == n->name) return n;
    return nullptr;
}

// The values of one default set as the table file writes them.
std::map<std::string, std::string> SetValues(const std::string& set)
{
    // Only rows of exactly three fields count: set, column and value. If a column occurs twice in
    // a set, the later row wins. An unknown set gives an empty map, not an error, so the caller
    // has to test for that.
    std::map<std::string, std::string> values;
    for (const auto& row : ReadTable("dbclient/defaults/record_defaults.tsv"))
        if (row.size() == 3 && row[0] == set) values[row[1]] = row[2];
    return values;
}

// Asserts that the column holds value, read by the column's type.
void ExpectColumn(const unsigned char* record, LPKPXSQLFIELDNODE node, const std::string& value)
{
    const unsigned char* at = record + node->offset;
    switch (node->type) {
    case KPX_FT_CHAR:
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(at)), value) << node->name;
        // The rest of the column after the text must be zero as well. Leftover filler behind the
        // terminator would not show in the string comparison above.
        for (int i = static_cast<int>(value.size()); i < node->length; ++i)
            EXPECT_EQ(at[i], 0) << node->name << " byte " << i;
        break;
    case KPX_FT_INT:
    case KPX_FT_INT2:
    case KPX_FT_IDENTITY: {
        int32_t v;
        // Copied out byte by byte, because the record lies in a plain byte buffer and a column's
        // address need not suit a direct read of its type.
        std::memcpy(&v, at, 4);
        // Read as a 64-bit number and then narrowed, so a value written unsigned is accepted too:
        // 4294967295 compares as -1, where std::stoi would throw.
        EXPECT_EQ(v, static_cast<int32_t>(std::stoll(value))) << node->name;
        break;
    }
    case KPX_FT_TINYINT:
        // Narrowed to an unsigned byte, so a -1 in the table stands for 255 in the record.
        EXPECT_EQ(at[0], static_cast<uint8_t>(std::stoi(value))) << node->name;
        break;
    case KPX_FT_SMALLINT: {
        int16_t v;
        std::memcpy(&v, at, 2);
        EXPECT_EQ(v, static_cast<int16_t>(std::stoi(value))) << node->name;
        break;
    }
    case KPX_FT_FLOAT: {
        double v;
        std::memcpy(&v, at, 8);
        // An exact comparison is meant: the text in the table must convert to the very same
        // double.
        EXPECT_EQ(v, std::strtod(value.c_str(), nullptr)) << node->name;
        break;
    }
    default:
        // A column of another type fails the test here, so that it cannot pass unchecked.
        ADD_FAILURE() << node->name << " has a type no default is given to";
    }
}

// How a default function treats the bytes it does not name.
enum class Background { Zeroed, Kept, Copied };

// One default function with what is needed to check it: the set's name in the table file, the
// column table and size of its record, and what the unnamed bytes should hold. The record type is
// hidden behind void pointers so that all cases fit in one list; source matters only to the
// functions that copy.
struct DefaultCase {
    const char* set;
    LPKPXSQLFIELDNODE nodes;
    std::size_t size;
    Background background;
    std::vector<std::string> codeColumns;  // filled by the code, checked elsewhere
    std::function<void(void* record, const void* source)> make;
};

// Wraps a function that returns nothing. R is deduced from the function pointer, so the record
// size and the cast in the lambda cannot disagree with the function.
template <class R>
DefaultCase Case(const char* set, LPKPXSQLFIELDNODE nodes, Background b, void (*f)(R*),
                 std::vector<std::string> codeColumns = {})
{
    return {set, nodes, sizeof(R), b, std::move(codeColumns),
            [f](void* r, const void*) { f(static_cast<R*>(r)); }};
}

// The overload for functions that return a status. The status is checked inside the wrapper, so
// the test loop need not know which kind it is calling.
template <class R>
DefaultCase Case(const char* set, LPKPXSQLFIELDNODE nodes, Background b, long (*f)(R*),
                 std::vector<std::string> codeColumns = {})
{
    return {set, nodes, sizeof(R), b, std::move(codeColumns),
            [f](void* r, const void*) { EXPECT_EQ(f(static_cast<R*>(r)), 0); }};
}

// For functions that build a master record from another record. Bytes they do not name are then
// expected to equal the source.
template <class R>
DefaultCase MasterCase(const char* set, LPKPXSQLFIELDNODE nodes, void (*f)(R*, const R*),
                       std::vector<std::string> codeColumns = {})
{
    return {set, nodes, sizeof(R), Background::Copied, std::move(codeColumns),
            [f](void* r, const void* s) { f(static_cast<R*>(r), static_cast<const R*>(s)); }};
}

// Binds a second argument of 7 to get the one-argument form that Case needs. Without that argument
// the same function clears the record, which zeroOnlyDefaultsClearTheWholeRecord checks.
long AdminGroupWithRules(_AdminGroupFixedRecord* r) { return InitializeAdminGroupFixedRecord(r, 7); }

// The list that the byte-by-byte test runs through. A new entry needs rows under the same set name
// in the table file, or the test stops at the empty set. Columns computed by the code and absent
// from the file belong in the last list; otherwise their bytes are taken for unnamed ones. The
// user and the profile are written out in full because their functions take more than the record.
std::vector<DefaultCase> Cases()
{
    return {
        Case("RDS_VOICE_PATH", VoicePathFixedRecordTable, Background::Zeroed, &InitializeVoicePathFixedRecord),
        Case("RDS_PROMPT_LIBRARY", PromptLibraryFixedRecordTable, Background::Zeroed,
             &InitializePromptLibraryFixedRecord),
        Case("RDS_POOL", PoolFixedRecordTable, Background::Zeroed, &InitializePoolFixedRecord),
        Case("RDS_AGE_CRITICAL", AgeCriticalFixedRecordTable, Background::Zeroed, &InitializeAgeCriticalFixedRecord),
        Case("RDS_ADMIN_GROUP", AdminGroupFixedRecordTable, Background::Zeroed, &AdminGroupWithRules),
        Case("RDS_REMOTE_VR", RemoteVRFixedRecordTable, Background::Zeroed, &InitializeRemoteVRFixedRecord),
        Case("RDS_ARCHIVAL_SCRIPT", ArchivalScriptFixedRecordTable, Background::Zeroed,
             &InitializeArchivalScriptFixedRecord, {"RemoveToPath"}),
        Case("RDS_ARCHIVAL_DEVICE", ArchivalDeviceFixedRecordTable, Background::Zeroed,
             &InitializeArchivalDeviceFixedRecord, {"SysCatPath", "DatabasePath", "TransactionLogPath"}),
        Case("RDS_MASTER_T1E1_BOARD", DialogicT1E1BoardFixedRecordTable, Background::Zeroed, &SetupMasterT1E1Board),
        Case("RDS_MASTER_T1E1_CHANNEL", DialogicT1E1ChannelOptionsFixedRecordTable, Background::Zeroed,
             &SetupMasterT1E1Channel),
        Case("RDS_TONE", ToneFixedRecordTable, Background::Zeroed, &InitializeToneFixedRecord),
        Case("RDS_SCHEDULE", ScheduleFixedRecordTable, Background::Zeroed, &DefaultNewScheduleRecord),
        Case("RDS_CANNED_REPORT", CannedReportFixedRecordTable, Background::Kept,
             &SetupDefaultCannedReportFixedRecord),
        Case("RDS_VOICE_USER_MASK", VoiceUserMaskFixedRecordTable, Background::Kept, &SetupDefaultVoiceUserMask),
        Case("RDS_BOARD", BoardFixedRecordTable, Background::Kept, &SetupDefaultBoard),
        MasterCase("RDS_MASTER_BOARD", BoardFixedRecordTable, &SetupMasterBoard),
        MasterCase("RDS_MASTER_CHANNEL", ChannelFixedRecordTable, &SetupMasterChannel, {"Notes"}),
        Case("RDS_MSI_BOARD", MSIBoardFixedRecordTable, Background::Zeroed, &SetupDefaultMSIBoard),
        MasterCase("RDS_MASTER_MSI_BOARD", MSIBoardFixedRecordTable, &SetupMasterMSIBoard),
        Case("RDS_MSI_CHANNEL", MSIChannelFixedRecordTable, Background::Zeroed, &SetupDefaultMSIChannel),
        MasterCase("RDS_MASTER_MSI_CHANNEL", MSIChannelFixedRecordTable, &SetupMasterMSIChannel, {"Notes"}),
        // Without a pool the user takes its site and profile from the
        // arguments, and the profile's looked-up columns are checked by
        // the tests against the server.
        {"RDS_VOICE_USER_BIO", VoiceUserBioFixedRecordTable, sizeof(_VoiceUserBioFixedRecord), Background::Zeroed,
         {"Site", "Profile1"},
         [](void* r, const void*) {
             // Site 3 and profile 4 are arbitrary: both columns are listed as filled by the code,
             // so their bytes are not compared.
             EXPECT_EQ(InitializeVoiceUserBioFixedRecord(nullptr, static_cast<_VoiceUserBioFixedRecord*>(r), 3, 4), 0);
         }},
        {"RDS_VOICE_USER_PROFILE", VoiceUserProfileFixedRecordTable, sizeof(_VoiceUserProfileFixedRecord),
         Background::Zeroed,
         {"DicKeypad", "TrnKeypad", "RevKeypad", "EdiKeypad", "ValKeypad", "GeneralPromptLibrary", "VoicePath",
          "SitePointer"},
         [](void* r, const void*) {
             SetupKPXDefaultVoiceUserProfileRecord(nullptr, static_cast<_VoiceUserProfileFixedRecord*>(r), 1);
         }},
    };
}

// A short installation root for the folder columns, restored afterwards.
class InstallationRoot {
public:
    // Changes the environment of the whole process, so two of these must not overlap in different
    // threads. Within one thread they undo each other in reverse order.
    explicit InstallationRoot(const char* root)
    {
        // The old value is copied into a string, because the pointer from getenv may no longer be
        // valid after setenv.
        if (const char* old = std::getenv("ORVANTA_ROOT")) old_ = old, hadOld_ = true;
        setenv("ORVANTA_ROOT", root, 1);
    }
    ~InstallationRoot()
    {
        // A variable that was not set before is removed again; setting it to an empty text would
        // leave a different state behind.
        if (hadOld_) setenv("ORVANTA_ROOT", old_.c_str(), 1);
        else unsetenv("ORVANTA_ROOT");
    }

private:
    std::string old_;
    // Tells a variable that was unset from one that was set but empty, which old_ alone cannot do.
    bool hadOld_ = false;
};

}  // namespace

// Checks each default function in two passes: first the named columns against the table file, then
// each byte that no column covers, including the padding between members. A value written to a
// wrong place therefore fails even if its column happens to look right.
TEST(RecordDefaults, everyDefaultHoldsItsTableValuesAndNothingElse)
{
    // A short root, so that the folder paths fit their columns.
    InstallationRoot root("/o");
    for (const DefaultCase& c : Cases()) {
        SCOPED_TRACE(c.set);
        const auto values = SetValues(c.set);
        // Without this, a misspelt set name would leave no column to compare.
        ASSERT_FALSE(values.empty());
        // The record gets 8 bytes more than its size. They keep the filler 0xAB unless a function
        // writes too far.
        std::vector<unsigned char> source(c.size), record(c.size + 8, 0xAB);
        // The source bytes run from 17 to 113 (0x11 + 96), so none is 0 or 0xAB: a copied byte
        // cannot be mistaken for a cleared or an untouched one. The pattern repeats only after 97
        // bytes, so a copy shifted by a few bytes shows too.
        for (std::size_t i = 0; i < c.size; ++i) source[i] = static_cast<unsigned char>(0x11 + i % 97);
        c.make(record.data(), source.data());

        // One mark for each byte of the record, set where a column accounts for it; the loop over
        // the unmarked bytes relies on it being complete.
        std::vector<bool> named(c.size, false);
        for (const auto& [column, value] : values) {
            LPKPXSQLFIELDNODE node = FindNode(c.nodes, column);
            ASSERT_NE(node, nullptr) << column;
            ExpectColumn(record.data(), node, value);
            for (int i = 0; i < node->length; ++i) named[node->offset + i] = true;
        }
        for (const std::string& column : c.codeColumns) {
            LPKPXSQLFIELDNODE node = FindNode(c.nodes, column);
            ASSERT_NE(node, nullptr) << column;
            // These columns are only taken out of the byte check; their contents are not looked at
            // here.
            for (int i = 0; i < node->length; ++i) named[node->offset + i] = true;
        }
        for (std::size_t i = 0; i < c.size; ++i) {
            if (named[i]) continue;
            // Three expectations for an unnamed byte: 0 where the function clears first, the
            // filler 0xAB where it leaves the record alone, and the source's byte at the same
            // place where it copies.
            const unsigned char expected =
                c.background == Background::Zeroed ? 0 : c.background == Background::Kept ? 0xAB : source[i];
            ASSERT_EQ(record[i], expected) << "byte " << i;
        }
        // Nothing is written past the record.
        for (std::size_t i = c.size; i < record.size(); ++i) ASSERT_EQ(record[i], 0xAB) << "byte " << i;
    }
}

// The test above finds columns through the offsets of the column tables, so an offset that is
// wrong there could agree with itself. Reading through the struct's members checks the offsets
// independently.
TEST(RecordDefaults, valuesLandInTheRecordsNamedMembers)
{
    _ToneFixedRecord tone;
    InitializeToneFixedRecord(&tone);
    EXPECT_EQ(tone.Mode, 2);
    EXPECT_EQ(tone.Ontime, 100);
    EXPECT_EQ(tone.Ontdev, -100);
    EXPECT_EQ(tone.ActionOnExtraction, 2);

    _BoardFixedRecord board;
    SetupDefaultBoard(&board);
    EXPECT_STREQ(board.FlashChr, "&");
    EXPECT_EQ(board.MinOffHkTm, 250);
    EXPECT_EQ(board.SystemPointer, -1);
    EXPECT_EQ(board.LogicalBoardNumber, -1);
    EXPECT_STREQ(board.DeviceName, "dxxxB0");

    _ScheduleFixedRecord schedule;
    DefaultNewScheduleRecord(&schedule);
    EXPECT_EQ(schedule.DailyOccursOnceAt, 1200);
    EXPECT_EQ(schedule.DailyEndingTime, 2359);

    _VoiceUserMaskFixedRecord mask;
    std::memset(&mask, 0, sizeof mask);
    // The mask function does not clear the record, so a key set beforehand has to survive it.
    mask.ProfileUniqueId = 41;
    SetupDefaultVoiceUserMask(&mask);
    EXPECT_EQ(mask.ProfileUniqueId, 41);
    EXPECT_STREQ(mask.RevMaskUserId, "*");
    EXPECT_STREQ(mask.EditMaskUserId, "");
    EXPECT_STREQ(mask.ValMaskF3, "*");
    EXPECT_STREQ(mask.TranMaskF2, "");
    EXPECT_EQ(mask.ValSoftSelectionPrompt, 255);

    _PromptLibraryFixedRecord library;
    InitializePromptLibraryFixedRecord(&library);
    EXPECT_STREQ(library.TCLGrammarFile, "ENGLISH.TCL");
    EXPECT_EQ(library.NextBuildNumber, 1);
}

TEST(RecordDefaults, zeroOnlyDefaultsClearTheWholeRecord)
{
    // The size is a written number, not sizeof, so that it also pins the record's layout: a longer
    // record would clear guard bytes, and a shorter one would leave filler inside the range.
    struct ZeroCase {
        const char* name;
        std::size_t size;
        std::function<void(void*)> make;
    };
    // The two T1E1 defaults belong here because they are all zero; their master versions have
    // values and are in Cases. ArchiveStatus is given no script, so it has no description to take
    // over.
    const std::vector<ZeroCase> cases = {
        {"System", 68, [](void* r) { InitializeSystemFixedRecord(static_cast<_SystemFixedRecord*>(r)); }},
        {"Purger", 664, [](void* r) { InitializePurgerFixedRecord(static_cast<_PurgerFixedRecord*>(r)); }},
        {"Site", 540, [](void* r) { InitializeSiteFixedRecord(static_cast<_SiteFixedRecord*>(r)); }},
        {"PoolScript", 128, [](void* r) { InitializePoolScriptFixedRecord(static_cast<_PoolScriptFixedRecord*>(r)); }},
        {"Audio", 632, [](void* r) { InitializeAudioFixedRecord(static_cast<_AudioFixedRecord*>(r)); }},
        {"AudioExport", 720, [](void* r) { InitializeAudioExportFixedRecord(static_cast<_AudioExportFixedRecord*>(r)); }},
        {"Keypad", 152, [](void* r) { InitializeKeypadFixedRecord(static_cast<_KeypadFixedRecord*>(r)); }},
        {"CallAlert", 144, [](void* r) { InitializeCallAlertFixedRecord(static_cast<_CallAlertFixedRecord*>(r)); }},
        {"AudioImportAccount", 92,
         [](void* r) { InitializeAudioImportAccountFixedRecord(static_cast<_AudioImportAccountFixedRecord*>(r)); }},
        {"CallAlertScript", 608,
         [](void* r) { InitializeCallAlertScriptFixedRecord(static_cast<_CallAlertScriptFixedRecord*>(r)); }},
        {"ArchiveStatistics", 680,
         [](void* r) { InitializeArchiveStatisticsFixedRecord(static_cast<_ArchiveStatisticsFixedRecord*>(r)); }},
        {"LoadRemovableDatabase", 296,
         [](void* r) { InitializeLoadRemovableDatabaseData(static_cast<_LoadRemovableDatabaseData*>(r)); }},
        {"RISReport", 328, [](void* r) { InitializeRISReportData(static_cast<_RISReportData*>(r)); }},
        {"T1E1Board", 192, [](void* r) { SetupDefaultT1E1Board(static_cast<_DialogicT1E1BoardFixedRecord*>(r)); }},
        {"T1E1Channel", 24,
         [](void* r) { SetupDefaultT1E1Channel(static_cast<_DialogicT1E1ChannelOptionsFixedRecord*>(r)); }},
        {"AdminGroup", 668, [](void* r) { InitializeAdminGroupFixedRecord(static_cast<_AdminGroupFixedRecord*>(r)); }},
        {"ArchiveStatus", 212,
         [](void* r) { InitializeArchiveStatusFixedRecord(static_cast<_ArchiveStatusFixedRecord*>(r), nullptr); }},
    };
    for (const ZeroCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> record(c.size + 8, 0xAB);
        c.make(record.data());
        for (std::size_t i = 0; i < c.size; ++i) ASSERT_EQ(record[i], 0) << "byte " << i;
        // The 8 bytes behind the record must still hold the filler.
        for (std::size_t i = c.size; i < record.size(); ++i) ASSERT_EQ(record[i], 0xAB) << "byte " << i;
    }
}

TEST(RecordDefaults, foldersAreTheInstallationsAndAFolderTooLongIsLeftEmpty)
{
    {
        // Each root lives in a block of its own, so the old value is restored before the next
        // block sets another.
        InstallationRoot root("/o");
        _ArchivalScriptFixedRecord script;
        InitializeArchivalScriptFixedRecord(&script);
        EXPECT_STREQ(script.RemoveToPath, "/o/ARCHIVE");
        _ArchivalDeviceFixedRecord device;
        InitializeArchivalDeviceFixedRecord(&device);
        EXPECT_STREQ(device.SysCatPath, "/o/SQL60/Data");
        EXPECT_STREQ(device.DatabasePath, "/o/SQL60/Data");
        EXPECT_STREQ(device.TransactionLogPath, "/o/SQL60/Data");
        EXPECT_STREQ(device.DatabaseName, "SonvArchive");
    }
    {
        // 20 characters of root: the data folders (30-character columns) no
        // longer fit, the archive folder (60) still does.
        InstallationRoot root("/srv/orvanta-install");
        // The root has 20 characters and "/SQL60/Data" has 11, which makes 31, one more than the
        // column takes. With "/ARCHIVE" it comes to 28.
        _ArchivalDeviceFixedRecord device;
        InitializeArchivalDeviceFixedRecord(&device);
        // A path that does not fit is left out whole, not cut: a shortened path could name a
        // different folder.
        EXPECT_STREQ(device.SysCatPath, "");
        EXPECT_STREQ(device.DatabasePath, "");
        EXPECT_STREQ(device.TransactionLogPath, "");
        // The columns from the table are filled all the same; only the folders stay empty.
        EXPECT_EQ(device.DatabaseSize, 100);
        _ArchivalScriptFixedRecord script;
        InitializeArchivalScriptFixedRecord(&script);
        EXPECT_STREQ(script.RemoveToPath, "/srv/orvanta-install/ARCHIVE");
    }
    {
        // The root is 61 characters long, and 69 with "/ARCHIVE", which is too much for the 60 of
        // RemoveToPath as well.
        const std::string longRoot = "/" + std::string(60, 'r');
        InstallationRoot root(longRoot.c_str());
        _ArchivalScriptFixedRecord script;
        InitializeArchivalScriptFixedRecord(&script);
        EXPECT_STREQ(script.RemoveToPath, "");
        EXPECT_EQ(script.AgeValue, 4);
    }
}

TEST(RecordDefaults, masterRecordsCopyTheirSourceAndNameTheMasterChannel)
{
    _BoardFixedRecord source;
    SetupDefaultBoard(&source);
    source.MinIPD = 33;
    // Given a name of its own so that the empty DeviceName in the master shows a deliberate
    // clearing and not a copy.
    std::strcpy(source.DeviceName, "dxxxB3");
    // The target is followed by guard bytes: the copy is the record's own 96.
    struct {
        _BoardFixedRecord board;
        unsigned char guard[8];
    } target;
    // The guard and the record get the same filler, so a copy longer than the record would change
    // the guard bytes checked below.
    std::memset(&target, 0xCD, sizeof target);
    SetupMasterBoard(&target.board, &source);
    // The copy comes first and the master's own values go over it: MinIPD keeps the source's 33,
    // while the device name, the board number and the master mark are replaced.
    EXPECT_EQ(target.board.MinIPD, 33);
    EXPECT_EQ(target.board.IsMaster, 1);
    EXPECT_STREQ(target.board.DeviceName, "");
    EXPECT_EQ(target.board.PhysicalBoardNumber, -1);
    for (unsigned char g : target.guard) EXPECT_EQ(g, 0xCD);

    _ChannelFixedRecord channelSource;
    std::memset(&channelSource, 0, sizeof channelSource);
    channelSource.ChannelNumber = 7;
    channelSource.RingCnt = 4;
    _ChannelFixedRecord channel;
    SetupMasterChannel(&channel, &channelSource);
    // The number 7 belongs to the source channel and is reset, while RingCnt 4 is carried over.
    EXPECT_EQ(channel.ChannelNumber, 0);
    EXPECT_EQ(channel.RingCnt, 4);
    EXPECT_STREQ(channel.Notes, "Master Channel");

    _MSIChannelFixedRecord msiSource;
    SetupDefaultMSIChannel(&msiSource);
    _MSIChannelFixedRecord msi;
    SetupMasterMSIChannel(&msi, &msiSource);
    EXPECT_STREQ(msi.Notes, "Master Channel");
    EXPECT_EQ(msi.IsMaster, 1);
}

TEST(RecordDefaults, archiveStatusTakesTheScriptsDescriptionCutTo30)
{
    _ArchivalScriptFixedRecord script;
    std::memset(&script, 0, sizeof script);
    // The record was cleared first, and 30 characters are then written. The capital in front marks
    // the start of the text, so a copy beginning one character late would be noticed.
    std::memset(script.Description, 'd', 30);
    script.Description[0] = 'D';
    script.Type = 3;
    _ArchiveStatusFixedRecord status;
    // A nonzero filler, so the StatusCode of 0 below must have been written by the function.
    std::memset(&status, 0x77, sizeof status);
    InitializeArchiveStatusFixedRecord(&status, &script);
    EXPECT_EQ(std::string(status.ExecutedScriptName), std::string("D") + std::string(29, 'd'));
    EXPECT_EQ(status.ExecutedScriptType, 3);
    EXPECT_EQ(status.StatusCode, 0);
}

TEST(RecordDefaults, columnWriterRefusesWhatDoesNotFit)
{
    struct Refusal {
        const char* column;
        const char* value;
    };
    // Each pair must be refused outright. 256 is one above the largest tinyint, and 4294967296 is
    // two to the 32nd, which would turn into 0 if it were simply cut to 32 bits. Trailing letters
    // and an empty text are no numbers either.
    const Refusal refusals[] = {
        {"Name", "a name longer than the twenty-five characters"},  // char(25)
        {"Type", "256"},                                            // tinyint
        {"Ontime", "4294967296"},                                   // int
        {"Ontime", "12abc"},
        {"Ontime", ""},
        {"NoSuchColumn", "1"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.column + std::string("=") + r.value);
        _ToneFixedRecord tone;
        std::memset(&tone, 0x5A, sizeof tone);
        // A refusal returns 0 and leaves the whole record alone, so the value has to be checked
        // before the first byte is written.
        EXPECT_EQ(SetRecordColumnFromText(ToneFixedRecordTable, &tone, sizeof tone, r.column, r.value), 0);
        for (std::size_t i = 0; i < sizeof tone; ++i)
            ASSERT_EQ(reinterpret_cast<unsigned char*>(&tone)[i], 0x5A) << "byte " << i;
    }
    _KeypadFixedRecord keypad;
    EXPECT_EQ(SetRecordColumnFromInteger(KeypadFixedRecordTable, &keypad, sizeof keypad, "Key_1", 65536), 0);
    // A value that fits returns 1, negative ones included.
    EXPECT_EQ(SetRecordColumnFromInteger(KeypadFixedRecordTable, &keypad, sizeof keypad, "Key_1", -2), 1);
    EXPECT_EQ(keypad.Key_1, -2);
    // A column beyond the given record size is never written.
    _ToneFixedRecord small;
    std::memset(&small, 0, sizeof small);
    // The size passed in is the limit, not the size of the type: with 40 bytes given, Mode lies
    // outside and is refused, although the variable really has room for it.
    EXPECT_EQ(SetRecordColumnFromText(ToneFixedRecordTable, &small, 40, "Mode", "2"), 0);
    EXPECT_EQ(small.Mode, 0);
}

TEST(KeypadLayouts, everyLayoutHoldsTheCodesOfItsTableColumn)
{
    const auto keys = ReadTable("dbclient/defaults/keypad_layouts.tsv");
    ASSERT_EQ(keys.size(), 48u);
    // The column name only labels failures; it does not select anything. The type is the role
    // number the function must store: 0 dictator, 1 transcriptionist, 2 reviewer, 3 editor, 4
    // validate.
    struct Layout {
        const char* column;
        void (*fill)(_KeypadFixedRecord*);
        const char* name;
        int type;
    };
    // Columns of the layout table: D T E R RD RT RE RR LD LE LR V.
    const Layout layouts[] = {
        {"D", &GetKPXDefaultDictatorKeypadRecord, "<Default>", 0},
        {"T", &GetKPXDefaultTranscriptionistKeypadRecord, "<Default>", 1},
        {"E", &GetKPXDefaultEditorKeypadRecord, "<Default>", 3},
        {"R", &GetKPXDefaultReviewerKeypadRecord, "<Default>", 2},
        {"RD", &GetRT5200DefaultDictatorKeypadRecord, "RT5200", 0},
        {"RT", &GetRT5200DefaultTranscriptionistKeypadRecord, "RT5200", 1},
        {"RE", &GetRT5200DefaultEditorKeypadRecord, "RT5200", 3},
        {"RR", &GetRT5200DefaultReviewerKeypadRecord, "RT5200", 2},
        {"LD", &GetLanierDefaultDictatorKeypadRecord, "Lanier", 0},
        {"LE", &GetLanierDefaultEditorKeypadRecord, "Lanier", 3},
        {"LR", &GetLanierDefaultReviewerKeypadRecord, "Lanier", 2},
        {"V", &GetKPXDefaultValidateKeypadRecord, "<Default>", 4},
    };
    for (std::size_t l = 0; l < std::size(layouts); ++l) {
        SCOPED_TRACE(layouts[l].column);
        _KeypadFixedRecord keypad;
        // Key codes a layout function forgets to write would keep this filler and fail the
        // comparison.
        std::memset(&keypad, 0xEE, sizeof keypad);
        // The layout functions fill the name, type and keys but must leave the row's key and its
        // site alone, so both are set beforehand and checked afterwards.
        keypad.UniqueId = 1234;
        keypad.P_Site = 56;
        layouts[l].fill(&keypad);
        EXPECT_STREQ(keypad.Name, layouts[l].name);
        EXPECT_EQ(keypad.Type, layouts[l].type);
        EXPECT_EQ(keypad.UniqueId, 1234);
        EXPECT_EQ(keypad.P_Site, 56);
        for (const auto& key : keys) {
            LPKPXSQLFIELDNODE node = FindNode(KeypadFixedRecordTable, key[0]);
            ASSERT_NE(node, nullptr) << key[0];
            // Field 0 of a row is the key's column name and the codes follow, so layout l is at 1
            // + l: the dictator's at 1, the validate layout's at 12. The array above must
            // therefore stay in the order of the file's columns, and each row needs 13 fields.
            ExpectColumn(reinterpret_cast<unsigned char*>(&keypad), node, key[1 + l]);
        }
    }
    // A few codes straight from the layout tables of the system.
    _KeypadFixedRecord k;
    // The codes checked below are written out by hand, so they do not depend on how the layout
    // file is read.
    GetRT5200DefaultTranscriptionistKeypadRecord(&k);
    EXPECT_EQ(k.Key_2, 21);
    EXPECT_EQ(k.Key_SS, 56);
    GetLanierDefaultDictatorKeypadRecord(&k);
    EXPECT_EQ(k.Key_S4, 48);
    EXPECT_EQ(k.Key_0, 45);
}

TEST(KeypadLayouts, roleChoosesTheDefaultLayoutAndAnUnknownRoleChangesNothing)
{
    _KeypadFixedRecord reviewer, editor, expected;
    // Both records start out zeroed because the layout functions leave some members alone;
    // otherwise memcmp would compare whatever those members happened to hold.
    std::memset(&reviewer, 0, sizeof reviewer);
    std::memset(&expected, 0, sizeof expected);
    InitializeKPXDefaultKeypadFixedRecord(&reviewer, 2);
    GetKPXDefaultReviewerKeypadRecord(&expected);
    EXPECT_EQ(std::memcmp(&reviewer, &expected, sizeof expected), 0);
    EXPECT_EQ(reviewer.Key_8, 59);
    InitializeKPXDefaultKeypadFixedRecord(&editor, 3);
    // Key_8 tells the two roles apart: 59 for the reviewer, 60 for the editor.
    EXPECT_EQ(editor.Key_8, 60);
    EXPECT_EQ(editor.Key_A8, 77);

    _KeypadFixedRecord untouched, before;
    std::memset(&untouched, 0x3C, sizeof untouched);
    before = untouched;
    // 5 is one above the highest role and -1 one below the lowest. Neither may change a byte, so a
    // caller gets no default layout for a wrong role.
    InitializeKPXDefaultKeypadFixedRecord(&untouched, 5);
    InitializeKPXDefaultKeypadFixedRecord(&untouched, -1);
    EXPECT_EQ(std::memcmp(&untouched, &before, sizeof before), 0);
}

TEST(DefaultReports, eightReportsWithTheColumnTablesWidths)
{
    const auto rows = ReadTable("dbclient/defaults/default_reports.tsv");
    // The loop below reads rows[i] for each default report, so the file must have at least that
    // many rows.
    ASSERT_EQ(rows.size(), 8u);
    std::map<int, int> widths;
    // Widths come from the list control's column table, not from the report file. A change of
    // width there must therefore reach the default reports too.
    for (std::size_t i = 0; i < QuilletAllList_count; ++i) widths[QuilletAllList[i].nToken] = QuilletAllList[i].nWidth;

    _ReportFixedRecord reports[kDefaultReportCount];
    std::memset(reports, 0x44, sizeof reports);
    SetupDefaultReports(reports);
    for (int i = 0; i < kDefaultReportCount; ++i) {
        SCOPED_TRACE(rows[i][1]);
        EXPECT_STREQ(reports[i].Name, rows[i][1].c_str());
        EXPECT_EQ(reports[i].DatabaseMask, std::stoi(rows[i][2]));
        EXPECT_EQ(reports[i].SelectRowCount, 250);
        // Rebuilds the text a report should hold: each token from the file is followed by its
        // width, so a list of two tokens becomes four numbers separated by commas.
        std::string expected;
        std::size_t start = 0;
        const std::string& tokens = rows[i][3];
        while (start <= tokens.size()) {
            const std::size_t comma = tokens.find(',', start);
            // For the last token comma is npos, and the large count makes substr take the rest of
            // the text. An empty list would make std::stoi throw, so each report needs at least
            // one token.
            const int token = std::stoi(tokens.substr(start, comma - start));
            // Indexing the map with an unknown token would quietly add a width of 0, so its
            // presence is checked first.
            ASSERT_TRUE(widths.count(token)) << token;
            if (!expected.empty()) expected += ",";
            expected += std::to_string(token) + "," + std::to_string(widths[token]);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        EXPECT_EQ(std::string(reports[i].DisplayInformation), expected);
    }
    // Report 3: fourteen pairs, 28 numbers, starting with token 0 and its width.
    const std::string signedOff = reports[2].DisplayInformation;
    EXPECT_STREQ(reports[2].Name, "All Signed Off");
    // 28 numbers have 27 commas between them, with none at either end.
    EXPECT_EQ(std::count(signedOff.begin(), signedOff.end(), ','), 27);
    // Searching backwards from position 0 can only match at the very start, so this is a test of
    // how the text begins.
    EXPECT_EQ(signedOff.rfind("0," + std::to_string(widths[0]) + ",", 0), 0u);
    EXPECT_EQ(signedOff.find(' '), std::string::npos);
}
