// The default records that are constants: configuration records (voice
// paths, prompt libraries, pools, groups, schedules, tones, archival
// scripts and devices, canned reports) and the records that start all
// zero.  Their values are the sets of defaults/record_defaults.tsv.
#include "dbclient/record_defaults.h"

#include "common/directories.h"
#include "common/fixed_width_text.h"
#include "dbclient/record_defaults_internal.h"
#include "dbclient/tables.h"

namespace {

// The folders of the archive and of the SQL data files.
constexpr ZAV_DIR_TYPE kArchiveFolder = 9;
// These numbers are passed to GetZavDirectory and have to agree with its folder kinds.
constexpr ZAV_DIR_TYPE kSysCatFolder = 21;
constexpr ZAV_DIR_TYPE kDatabaseFolder = 22;
constexpr ZAV_DIR_TYPE kTransactionLogFolder = 23;

// A null record is accepted and still gives 0, so the result tells a caller nothing about whether
// a record was filled.
template <class Record>
long ZeroOnly(Record* record)
{
    if (record) ZeroDefaultRecord(record);
    return 0;
}

// Zeroing has to come first, as it would otherwise wipe the defaults. The set and the node table
// must both belong to the type of Record; the compiler cannot check this, because neither
// parameter's type depends on it.
template <class Record>
long ZeroAndApply(RECORD_DEFAULT_SET set, LPKPXSQLFIELDNODE nodes, Record* record)
{
    if (!record) return 0;
    ZeroDefaultRecord(record);
    ApplyDefaults(set, nodes, record);
    return 0;
}

// A folder that does not fit its column is left out (and logged by the
// column writer) rather than cut to a path that names another folder.
template <class Record>
void SetFolderColumn(LPKPXSQLFIELDNODE nodes, Record* record, const char* column, ZAV_DIR_TYPE kind)
{
    // The folder is looked up on each call, so a new record gets the directory in force at that
    // moment.
    const CString folder = GetZavDirectory(kind);
    SetDefaultColumn(nodes, record, column, folder);
}

}  // namespace

long InitializeVoicePathFixedRecord(_VoicePathFixedRecord* record)
{
    return ZeroAndApply(RDS_VOICE_PATH, VoicePathFixedRecordTable, record);
}

long InitializePromptLibraryFixedRecord(_PromptLibraryFixedRecord* record)
{
    return ZeroAndApply(RDS_PROMPT_LIBRARY, PromptLibraryFixedRecordTable, record);
}

long InitializePoolFixedRecord(_PoolFixedRecord* record)
{
    return ZeroAndApply(RDS_POOL, PoolFixedRecordTable, record);
}

long InitializeAgeCriticalFixedRecord(_AgeCriticalFixedRecord* record)
{
    return ZeroAndApply(RDS_AGE_CRITICAL, AgeCriticalFixedRecordTable, record);
}

// The unused integer only selects this overload. Leaving it out of a call still compiles, but
// picks the form below, which gives a group without any of the default password and login rules.
long InitializeAdminGroupFixedRecord(_AdminGroupFixedRecord* record, int /*unused*/)
{
    return ZeroAndApply(RDS_ADMIN_GROUP, AdminGroupFixedRecordTable, record);
}

long InitializeAdminGroupFixedRecord(_AdminGroupFixedRecord* record) { return ZeroOnly(record); }

long InitializeRemoteVRFixedRecord(_RemoteVRFixedRecord* record)
{
    return ZeroAndApply(RDS_REMOTE_VR, RemoteVRFixedRecordTable, record);
}

long InitializeArchivalScriptFixedRecord(_ArchivalScriptFixedRecord* record)
{
    // ZeroAndApply does its own null test but cannot stop this function, so the test is needed
    // here to keep SetFolderColumn from getting a null record.
    if (!record) return 0;
    ZeroAndApply(RDS_ARCHIVAL_SCRIPT, ArchivalScriptFixedRecordTable, record);
    // Set after ZeroAndApply, which would otherwise zero the path again. The column is named by
    // text, so a misspelt name is not caught when compiling.
    SetFolderColumn(ArchivalScriptFixedRecordTable, record, "RemoveToPath", kArchiveFolder);
    return 0;
}

long InitializeArchivalDeviceFixedRecord(_ArchivalDeviceFixedRecord* record)
{
    if (!record) return 0;
    ZeroAndApply(RDS_ARCHIVAL_DEVICE, ArchivalDeviceFixedRecordTable, record);
    // Each path is stored by its own call, so one folder that is too long for its column does not
    // keep the other two from being set.
    SetFolderColumn(ArchivalDeviceFixedRecordTable, record, "SysCatPath", kSysCatFolder);
    SetFolderColumn(ArchivalDeviceFixedRecordTable, record, "DatabasePath", kDatabaseFolder);
    SetFolderColumn(ArchivalDeviceFixedRecordTable, record, "TransactionLogPath", kTransactionLogFolder);
    return 0;
}

long InitializeToneFixedRecord(_ToneFixedRecord* record)
{
    return ZeroAndApply(RDS_TONE, ToneFixedRecordTable, record);
}

long InitializeArchiveStatusFixedRecord(_ArchiveStatusFixedRecord* status, const _ArchivalScriptFixedRecord* script)
{
    if (!status) return 0;
    // Zeroed even without a script, which then leaves an empty script name and type 0.
    ZeroDefaultRecord(status);
    if (script) {
        Safestrncpy(status->ExecutedScriptName, script->Description, 30);
        status->ExecutedScriptType = script->Type;
    }
    return 0;
}

long DefaultNewScheduleRecord(_ScheduleFixedRecord* record)
{
    return ZeroAndApply(RDS_SCHEDULE, ScheduleFixedRecordTable, record);
}

// Calls ApplyDefaults directly, without zeroing, so all columns outside the set keep what the
// caller had in them. A record fresh from the stack should be cleared by the caller first.
long SetupDefaultCannedReportFixedRecord(_CannedReportFixedRecord* record)
{
    if (record) ApplyDefaults(RDS_CANNED_REPORT, CannedReportFixedRecordTable, record);
    return 0;
}

long InitializeSystemFixedRecord(_SystemFixedRecord* record) { return ZeroOnly(record); }
long InitializePurgerFixedRecord(_PurgerFixedRecord* record) { return ZeroOnly(record); }
long InitializeSiteFixedRecord(_SiteFixedRecord* record) { return ZeroOnly(record); }
long InitializePoolScriptFixedRecord(_PoolScriptFixedRecord* record) { return ZeroOnly(record); }
// A new job therefore starts with no flags: the speech-recognition check does not skip it, and
// DeleteAssociatedRecords leaves the field mapping and accession number tables alone for it.
long InitializeAudioFixedRecord(_AudioFixedRecord* record) { return ZeroOnly(record); }
long InitializeAudioExportFixedRecord(_AudioExportFixedRecord* record) { return ZeroOnly(record); }
long InitializeKeypadFixedRecord(_KeypadFixedRecord* record) { return ZeroOnly(record); }
// From here on the functions return nothing, dropping the constant 0 of ZeroOnly; a null record is
// still accepted.
void InitializeCallAlertFixedRecord(_CallAlertFixedRecord* record) { ZeroOnly(record); }
void InitializeAudioImportAccountFixedRecord(_AudioImportAccountFixedRecord* record) { ZeroOnly(record); }
void InitializeCallAlertScriptFixedRecord(_CallAlertScriptFixedRecord* record) { ZeroOnly(record); }
void InitializeArchiveStatisticsFixedRecord(_ArchiveStatisticsFixedRecord* record) { ZeroOnly(record); }
void InitializeLoadRemovableDatabaseData(_LoadRemovableDatabaseData* record) { ZeroOnly(record); }
void InitializeRISReportData(_RISReportData* record) { ZeroOnly(record); }
