// The vocabulary getters: their texts, the bound on every index and the
// one text each getter keeps.
#include "common/vocab.h"
#include "common/vocab_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Checks the vocabulary getters, the lists behind them and the tables of client program names. A
// getter keeps one text: a valid index replaces it, and an index outside the list leaves it as it
// was. What a call returns can therefore depend on the call before it, and the tests of the bounds
// make a valid call first or start a new process. The getters share one signature, so rows of
// GetterCase can drive them all from a loop. The list tests go below the getters and look entries
// up directly.
struct GetterCase {
    const char* (*getter)(int);
    int index;
    const char* expected;
};

TEST(VocabGetters, giveTheTextOfEachEntry)
{
    // The rows are samples, many of them the first or last entry of a list. Two indices may share
    // a text, as 5 and 14 of the scheduler types do, so a text does not always lead back to one
    // index. The comparison is exact, down to spelling and spaces.
    const GetterCase cases[] = {
        {GetKeypadTypeName, 0, "Dictation"},
        {GetKeypadTypeName, 4, "Validate"},
        {GetSchedulerRunningTypeName, 0, "No"},
        {GetSchedulerRunningTypeName, 2, "Done"},
        {GetTTString, 4, "Month(s) [31 days/m]"},
        {GetVoicePathTypeName, 2, "Round Robin"},
        {GetPoolScriptTypeName, 2, "Sequence"},
        {GetPoolTypeName, 0, "First In First Out"},
        {GetPoolTypeName, 4, "Special Assigned"},
        {GetToneTypeName, 3, "Dual Frequency Cadence Tone"},
        {GetOrvantaProtocolTypeNamesString, 4, "HTTPS"},
        {GetOrvantaProtocolTypeString, 1, "ncacn_ip_tcp"},
        {GetOrvantaProtocolTypeString, 4, "ncacn_https"},
        {GetSQLProtocolTypeString, 2, "IPX/SPX"},
        {GetSQLServerProtocolString, 0, "Named Pipes"},
        {GetSQLProtocolDllNameString, 1, "DBMSSOCN"},
        {GetDatabaseName, 4, "SonvSystemConfig"},
        {GetDatabaseBackupName, 2, "Master"},
        {GetDatabaseDumpDeviceNames, 2, "SonvMasterDump"},
        {GetRelatedDocumentTypeString, 0, "CSR_CORRECTED_DOC"},
        {GetAudioBoardManufacturersString, 1, "Rhetorex"},
        {GetUserPermissionsPasswordTypesString, 2, "Use Orvanta Voice Account"},
        {GetSyncObjectStatusStrings, 0, "WAITING"},
        {GetSystemErrorPromptsString, 0, "GENERROR.VOX"},
        {GetSystemErrorPromptDescriptionsString, 0, "An error has occured on the Orvanta Voice system."},
        {GetArchivalDateString, 1, "Date SignedOff"},
        {GetArchivalTypeString, 1, "Delete"},
        {GetArchivalRemovalTypeString, 2, "Extend as Neccessary"},
        {GetVarnSiteTypeMappingString, 0, "Dictators"},
        {GetVarnSiteTypeMappingString, 6, "Field 6"},
        {GetVarnMRNTypeMappingString, 0, "Field 1"},
        {GetVarnFieldTypeMappingString, 8, "Last Name"},
        {GetStrollaFieldTypeMappingString, 4, "Visit Id"},
        {GetStrollaFieldTypeMappingString, 5, "Work Type"},
        {GetSchedulerTypeName, 0, "None"},
        {GetSchedulerTypeName, 5, "Archiver"},
        {GetSchedulerTypeName, 14, "Archiver"},
        {GetSchedulerTypeName, 13, "File Based Job Distribution"},
        {GetSchedulerTypeName, 18, "Directory Monitoring"},
        {GetSchedulerTypeName, 19, "ZAT Reconciliation"},
        {GetJobTransferTypeString, 7, "Send to Corvela"},
        {GetJobTransferMethodString, 7, "Digital"},
        {GetLockedObjectStringsString, 15, "Outdial (Job Xfer)"},
        {GetLockedObjectStringsString, 41, "ZASUsersToDelete"},
        {GetSyncObjectTypeStringsString, 21, "Pool Script List Entry (Sequential)"},
        {GetThreadTypeString, 0, "No Type"},
        {GetThreadTypeString, 27, "Directory Monitoring"},
        {GetAppNamesString, 2, "Docketry"},
        {GetFullAppNamesString, 19, "Ferrane"},
        {GetAppTitlesString, 26, "Orvanta ZAV Mimetra"},
    };
    for (const GetterCase& c : cases)
        EXPECT_STREQ(c.getter(c.index), c.expected) << "index " << c.index;
}

TEST(VocabGetters, indexOutsideTheListKeepsThePreviousText)
{
    // The valid call has to come first, because it sets the text that the next two must return.
    // The list has five entries, 0 to 4, so 5 is the first index past its end.
    EXPECT_STREQ(GetPoolTypeName(2), "Priority");
    EXPECT_STREQ(GetPoolTypeName(5), "Priority");
    EXPECT_STREQ(GetPoolTypeName(-1), "Priority");
    EXPECT_STREQ(GetJobTransferTypeName(8), "RAS connect ONLY/No transfer [RAS]");
    // For this getter 8 is valid and 10 is already outside, so the text of 8 stays.
    EXPECT_STREQ(GetJobTransferTypeName(10), "RAS connect ONLY/No transfer [RAS]");
}

// A getter's first call: a new run of this program, where no getter has been
// asked yet, however often and in whatever order this program runs its tests.
TEST(VocabGetters, indexOutsideTheListBeforeAnyValidCallGivesEmptyText)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through stderr, which EXPECT_EXIT compares with the expected text. Index 4
    // is just past the four tone actions, so the first text is empty. Each text is printed by its
    // own call: a getter keeps a single text, so three calls within one fprintf would have no
    // fixed order and could overwrite each other's result.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "texts: '%s'", GetToneActionString(4));
            std::fprintf(stderr, " '%s'", GetToneActionString(0));
            std::fprintf(stderr, " '%s'\n", GetToneActionString(3));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "texts: '' 'Ignore' 'Get Next Job'\n");
}

// These lists were once read without a bound; an index past them must not
// reach beyond the table.
TEST(VocabGetters, listsOnceUncheckedAreBoundedNow)
{
    // Each row holds the last valid index of its list, so index + 1 in the loop is the first one
    // outside.
    const GetterCase last[] = {
        {GetAudioBoardManufacturersString, 1, "Rhetorex"},
        {GetUserPermissionsPasswordTypesString, 2, "Use Orvanta Voice Account"},
        {GetSyncObjectStatusStrings, 3, "Released"},
        {GetSyncObjectTypeStringsString, 21, "Pool Script List Entry (Sequential)"},
        {GetThreadTypeString, 27, "Directory Monitoring"},
        {GetAppNamesString, 27, "Tovrin"},
    };
    for (const GetterCase& c : last) {
        // This call stores the last text. The three calls after it are one past the end, far past
        // it and negative, and each must return that same text.
        EXPECT_STREQ(c.getter(c.index), c.expected);
        EXPECT_STREQ(c.getter(c.index + 1), c.expected);
        EXPECT_STREQ(c.getter(100000), c.expected);
        EXPECT_STREQ(c.getter(-1), c.expected);
    }
}

TEST(VocabGetters, eachGetterKeepsItsOwnText)
{
    // Both pointers are held across the other getter's call. If the two shared a buffer, the first
    // would now read "Single Frequency Tone".
    const char* keypad = GetKeypadTypeName(1);
    const char* tone = GetToneTypeName(0);
    EXPECT_STREQ(keypad, "Transcription");
    EXPECT_STREQ(tone, "Single Frequency Tone");
    // The casts make this a comparison of addresses, not of characters.
    EXPECT_NE(static_cast<const void*>(keypad), static_cast<const void*>(tone));
}

TEST(VocabTable, everyListRunsFromZeroWithoutGaps)
{
    // The expected number of entries in each list. A list that grows or shrinks needs its number
    // changed here too.
    const struct {
        VocabList list;
        int size;
    } lists[] = {
        {VocabList::KeypadType, 5},         {VocabList::SchedulerRunningType, 3},
        {VocabList::TargetTimeUnit, 5},     {VocabList::VoicePathType, 3},
        {VocabList::PoolScriptType, 3},     {VocabList::PoolType, 5},
        {VocabList::ToneType, 4},           {VocabList::ToneAction, 4},
        {VocabList::ProtocolTypeName, 5},   {VocabList::ProtocolType, 5},
        {VocabList::SQLProtocolType, 3},    {VocabList::SQLServerProtocol, 3},
        {VocabList::SQLProtocolDllName, 3}, {VocabList::DatabaseName, 5},
        {VocabList::DatabaseBackupName, 5}, {VocabList::DatabaseDumpDevice, 5},
        {VocabList::RelatedDocumentType, 3}, {VocabList::AudioBoardManufacturer, 2},
        {VocabList::PasswordType, 3},       {VocabList::SyncObjectStatus, 4},
        {VocabList::SystemErrorPrompt, 1},  {VocabList::SystemErrorPromptDescription, 1},
        {VocabList::ArchivalDate, 3},       {VocabList::ArchivalType, 2},
        {VocabList::ArchivalRemovalType, 3}, {VocabList::VarnSiteType, 7},
        {VocabList::VarnMRNType, 6},        {VocabList::VarnFieldType, 9},
        {VocabList::StrollaFieldType, 6},   {VocabList::SchedulerType, 20},
        {VocabList::JobTransferTarget, 10}, {VocabList::JobTransferMethod, 10},
        {VocabList::LockedObject, 42},      {VocabList::SyncObjectType, 22},
        {VocabList::ThreadType, 28},        {VocabList::OldRecordingMethodName, 22},
        {VocabList::ImportingToken, 22},    {VocabList::RISIIdField, 31},
        {VocabList::RISIWorkType, 7},       {VocabList::RISIDepartment, 8},
        {VocabList::MISLinkStatus, 5},
    };
    for (const auto& l : lists) {
        EXPECT_EQ(VocabListSize(l.list), l.size) << static_cast<int>(l.list);
        // Together with the size check this shows that each index from 0 to size - 1 has an entry;
        // a hole in the numbering would give a null pointer.
        for (int i = 0; i < l.size; ++i) {
            const VocabEntry* e = FindVocabEntry(l.list, i);
            // An ASSERT and not an EXPECT, because the entry is dereferenced right after it.
            ASSERT_NE(e, nullptr) << static_cast<int>(l.list) << " index " << i;
            // Every string id is in the string table.
            if (e->stringId != 0) {
                // Entries with id 0 are left out of this lookup; for the others an empty text
                // counts as missing from the string table.
                EXPECT_FALSE(VocabEntryText(*e).IsEmpty()) << e->stringId;
            }
        }
    }
}

TEST(ClientPrograms, tablesHold28RowsOfOneForm)
{
    // The counts are asserted first, because the loop reads all three tables at the same indices,
    // 0 to 27.
    ASSERT_EQ(AppNames_count, 28u);
    ASSERT_EQ(FullAppNames_count, 28u);
    ASSERT_EQ(AppTitles_count, 28u);
    std::set<std::string> shortNames;
    for (int i = 0; i < 28; ++i) {
        const std::string shortName = AppNames[i];
        EXPECT_FALSE(shortName.empty());
        // The short name is a registry key name.
        EXPECT_EQ(shortName.find_first_of("\\/ "), std::string::npos) << shortName;
        // insert reports false for a name that is already in the set, so two programs with the
        // same short name fail here.
        EXPECT_TRUE(shortNames.insert(shortName).second) << shortName;
        // The maker's name and the product abbreviation, then the program's
        // name (the server's display name holds the abbreviation already).
        const std::string full = FullAppNames[i];
        // rfind with position 0 can match only at the start, so this asks whether the name begins
        // with "ZAV ". "Docketry" does not and becomes "Orvanta ZAV Docketry"; a name that does
        // gets just "Orvanta " in front, which keeps the abbreviation from appearing twice.
        const std::string prefix = full.rfind("ZAV ", 0) == 0 ? "Orvanta " : "Orvanta ZAV ";
        EXPECT_EQ(std::string(AppTitles[i]), prefix + full);
    }
    // Fixed rows pin the order. The loop would still pass if two programs changed places in all
    // three tables at once.
    EXPECT_STREQ(AppNames[2], "Docketry");
    EXPECT_STREQ(AppTitles[2], "Orvanta ZAV Docketry");
    EXPECT_STREQ(AppNames[19], "Ferrane");
    EXPECT_STREQ(AppNames[25], "Brisa");
    EXPECT_STREQ(FullAppNames[26], "Mimetra");
}

TEST(SqlProtocols, libraryNameIndexIgnoresCase)
{
    // Case is ignored, but the whole name has to match: "DBMSSOC" lacks the final N of "DBMSSOCN"
    // and is not found. An unknown, empty or null name gives 3, one past the last valid index.
    const struct {
        const char* name;
        int index;
    } cases[] = {{"DBNMPNTW", 0}, {"dbmssocn", 1}, {"DbMsSpXn", 2}, {"DBMSSOC", 3}, {"", 3},
                 {nullptr, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSQLProtocolDllNameIndex(c.name), c.index) << (c.name ? c.name : "null");
    // The valid indices are 0 to 2, so the 3 that stands for a name not found is refused, as is a
    // negative index. A caller can pass the result of the name lookup straight into this check.
    EXPECT_EQ(ValidSQLProtocolsIndex(0), 1);
    EXPECT_EQ(ValidSQLProtocolsIndex(2), 1);
    EXPECT_EQ(ValidSQLProtocolsIndex(3), 0);
    EXPECT_EQ(ValidSQLProtocolsIndex(-1), 0);
}

} // namespace
