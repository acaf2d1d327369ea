// The vocabulary data as the table generator lays it out: one row per entry
// of each small enumeration, and the text getters' shared look-up.
#pragma once

#include "platform/cstring.h"
#include "platform/wintypes.h"

#include <cstddef>

// The enumerations whose display texts the vocabulary getters give.
enum class VocabList : int32_t {
    KeypadType,
    SchedulerRunningType,
    TargetTimeUnit,
    VoicePathType,
    PoolScriptType,
    PoolType,
    ToneType,
    ToneAction,
    ProtocolTypeName,
    ProtocolType,
    SQLProtocolType,
    SQLServerProtocol,
    SQLProtocolDllName,
    DatabaseName,
    DatabaseBackupName,
    DatabaseDumpDevice,
    RelatedDocumentType,
    AudioBoardManufacturer,
    PasswordType,
    SyncObjectStatus,
    SystemErrorPrompt,
    SystemErrorPromptDescription,
    ArchivalDate,
    ArchivalType,
    ArchivalRemovalType,
    VarnSiteType,
    VarnMRNType,
    VarnFieldType,
    StrollaFieldType,
    SchedulerType,
    JobTransferTarget,
    JobTransferMethod,
    LockedObject,
    SyncObjectType,
    ThreadType,
    OldRecordingMethodName,
    ImportingToken,
    RISIIdField,
    RISIWorkType,
    RISIDepartment,
    MISLinkStatus,
};

// One entry: its text is the string of stringId, or the fixed text when the
// id is 0.
struct VocabEntry {
    VocabList list;
    int32_t index;
    int32_t stringId;
    const char* text;
};

extern const VocabEntry g_vocabEntries[];
extern const std::size_t g_vocabEntries_count;

// A registration code of a client program and its display name's string id.
struct ClientNameEntry {
    int32_t code;
    int32_t nameId;
};

extern const ClientNameEntry g_clientNames[];
extern const std::size_t g_clientNames_count;

// The entry of a list at an index, or null outside the list.
const VocabEntry* FindVocabEntry(VocabList list, int index);
// The number of entries of a list.
int VocabListSize(VocabList list);
// The text of an entry.
CString VocabEntryText(const VocabEntry& entry);
// Loads the list's entry at index into buffer when the index lies in the
// list; an index outside leaves the buffer as it is.  Returns the buffer's
// characters.
const char* LoadVocabText(VocabList list, int index, CString& buffer);
