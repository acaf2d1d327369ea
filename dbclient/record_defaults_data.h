// The default records kept as data: the rows generated from the tables in
// defaults/ (the column values of each default set, the twelve keypad
// layouts, the eight starting reports) and the one routine that writes a
// column's value, given as text, into a fixed record through the column's
// field node.  The default functions of record_defaults.h are built on these.
#pragma once

#include "dbclient/export.h"
#include "dbclient/schema_model.h"

#include <cstddef>
#include <cstdint>

// The default sets of defaults/record_defaults.tsv.
enum RECORD_DEFAULT_SET : int32_t {
    RDS_VOICE_PATH,
    RDS_PROMPT_LIBRARY,
    RDS_POOL,
    RDS_AGE_CRITICAL,
    RDS_ADMIN_GROUP,
    RDS_REMOTE_VR,
    RDS_ARCHIVAL_SCRIPT,
    RDS_ARCHIVAL_DEVICE,
    RDS_MASTER_T1E1_BOARD,
    RDS_MASTER_T1E1_CHANNEL,
    RDS_TONE,
    RDS_SCHEDULE,
    RDS_CANNED_REPORT,
    RDS_VOICE_USER_BIO,
    RDS_VOICE_USER_PROFILE,
    RDS_PROFILE_NO_PRIVILEGES,
    RDS_VOICE_USER_MASK,
    RDS_BOARD,
    RDS_MASTER_BOARD,
    RDS_CHANNEL,
    RDS_MASTER_CHANNEL,
    RDS_MSI_BOARD,
    RDS_MASTER_MSI_BOARD,
    RDS_MSI_CHANNEL,
    RDS_MASTER_MSI_CHANNEL,
    RDS_SET_COUNT
};

struct RecordDefaultValue {
    RECORD_DEFAULT_SET set;
    const char* column;
    const char* value;
};
extern ZAVDB_API const RecordDefaultValue g_recordDefaults[];
extern ZAVDB_API const std::size_t g_recordDefaults_count;

// The layouts of defaults/keypad_layout_names.tsv, in the column order of
// defaults/keypad_layouts.tsv.
enum KEYPAD_LAYOUT_ENUM : int32_t {
    KPL_DEFAULT_DICTATOR,
    KPL_DEFAULT_TRANSCRIPTIONIST,
    KPL_DEFAULT_EDITOR,
    KPL_DEFAULT_REVIEWER,
    KPL_RT5200_DICTATOR,
    KPL_RT5200_TRANSCRIPTIONIST,
    KPL_RT5200_EDITOR,
    KPL_RT5200_REVIEWER,
    KPL_LANIER_DICTATOR,
    KPL_LANIER_EDITOR,
    KPL_LANIER_REVIEWER,
    KPL_DEFAULT_VALIDATE,
    KPL_LAYOUT_COUNT
};

struct KeypadLayoutName {
    KEYPAD_LAYOUT_ENUM layout;
    const char* name;
    int32_t type;  // the role: 0 dictator, 1 transcriptionist, 2 reviewer, 3 editor, 4 validate
};
extern ZAVDB_API const KeypadLayoutName g_keypadLayoutNames[];
extern ZAVDB_API const std::size_t g_keypadLayoutNames_count;

// One key: its column and its code in each layout.
struct KeypadLayoutKey {
    const char* column;
    int16_t code[KPL_LAYOUT_COUNT];
};
extern ZAVDB_API const KeypadLayoutKey g_keypadLayoutKeys[];
extern ZAVDB_API const std::size_t g_keypadLayoutKeys_count;

struct DefaultReportRow {
    int32_t number;
    const char* name;
    int32_t databaseMask;
    const char* tokens;  // column tokens in display order, separated by ","
};
extern ZAVDB_API const DefaultReportRow g_defaultReports[];
extern ZAVDB_API const std::size_t g_defaultReports_count;

// Writes value into the column named column of a record laid out by nodes
// (recordSize bytes).  Texts must fit the column with their terminating
// zero; numbers are decimal in the "C" locale and must fit the column's
// type (a tinyint takes -128 to 255, a smallint -32768 to 65535).  1 when
// written; 0, with the record unchanged and a log line, for an unknown
// column, a value that does not fit, or a date or image column.
ZAVDB_API int SetRecordColumnFromText(LPKPXSQLFIELDNODE nodes, void* record, std::size_t recordSize,
                                      const char* column, const char* value);

// The same for an integer column, from a number.
ZAVDB_API int SetRecordColumnFromInteger(LPKPXSQLFIELDNODE nodes, void* record, std::size_t recordSize,
                                         const char* column, long long value);

// Writes every value of the set into the record; the number of values that
// could not be written (0 when all were).
ZAVDB_API int ApplyRecordDefaultSet(RECORD_DEFAULT_SET set, LPKPXSQLFIELDNODE nodes, void* record,
                                    std::size_t recordSize);
