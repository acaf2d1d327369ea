// The text getters of the small enumerations and of the client programs.
// Every getter bounds its index: one outside its list keeps the previous
// text, also for the lists whose callers were once trusted to stay inside.
#include "common/vocab.h"

#include "common/vocab_table.h"

// Turns an enumeration or program index into display text. Each expansion of the macro defines one
// function with a static CString of its own, which LoadVocabText refills from the shared entry
// table. Pointers from two different getters can therefore be held side by side, while a second
// call of one getter may overwrite its first result. The client program getters work the same way
// but read plain arrays. The last two functions answer with numbers instead, and take their limits
// from the size of the list.
#define ZAV_VOCAB_GETTER(name, list)                                    \
    const char* name(int index)                                         \
    {                                                                   \
        static CString text;                                            \
        return LoadVocabText(VocabList::list, index, text);             \
    }

// The second argument is pasted behind VocabList::, so it must be an enumerator there. It need not
// resemble the function's name: GetTTString reads TargetTimeUnit.
ZAV_VOCAB_GETTER(GetKeypadTypeName, KeypadType)
ZAV_VOCAB_GETTER(GetSchedulerRunningTypeName, SchedulerRunningType)
ZAV_VOCAB_GETTER(GetSchedulerTypeName, SchedulerType)
ZAV_VOCAB_GETTER(GetTTString, TargetTimeUnit)
ZAV_VOCAB_GETTER(GetVoicePathTypeName, VoicePathType)
ZAV_VOCAB_GETTER(GetPoolScriptTypeName, PoolScriptType)
ZAV_VOCAB_GETTER(GetPoolTypeName, PoolType)
ZAV_VOCAB_GETTER(GetToneTypeName, ToneType)
ZAV_VOCAB_GETTER(GetToneActionString, ToneAction)
ZAV_VOCAB_GETTER(GetOrvantaProtocolTypeNamesString, ProtocolTypeName)
ZAV_VOCAB_GETTER(GetOrvantaProtocolTypeString, ProtocolType)
ZAV_VOCAB_GETTER(GetSQLProtocolTypeString, SQLProtocolType)
ZAV_VOCAB_GETTER(GetSQLServerProtocolString, SQLServerProtocol)
ZAV_VOCAB_GETTER(GetSQLProtocolDllNameString, SQLProtocolDllName)
ZAV_VOCAB_GETTER(GetDatabaseName, DatabaseName)
ZAV_VOCAB_GETTER(GetDatabaseBackupName, DatabaseBackupName)
ZAV_VOCAB_GETTER(GetDatabaseDumpDeviceNames, DatabaseDumpDevice)
ZAV_VOCAB_GETTER(GetRelatedDocumentTypeString, RelatedDocumentType)
ZAV_VOCAB_GETTER(GetAudioBoardManufacturersString, AudioBoardManufacturer)
ZAV_VOCAB_GETTER(GetUserPermissionsPasswordTypesString, PasswordType)
ZAV_VOCAB_GETTER(GetSyncObjectStatusStrings, SyncObjectStatus)
ZAV_VOCAB_GETTER(GetSyncObjectTypeStringsString, SyncObjectType)
ZAV_VOCAB_GETTER(GetThreadTypeString, ThreadType)
ZAV_VOCAB_GETTER(GetLockedObjectStringsString, LockedObject)
ZAV_VOCAB_GETTER(GetSystemErrorPromptsString, SystemErrorPrompt)
ZAV_VOCAB_GETTER(GetSystemErrorPromptDescriptionsString, SystemErrorPromptDescription)
ZAV_VOCAB_GETTER(GetArchivalDateString, ArchivalDate)
ZAV_VOCAB_GETTER(GetArchivalTypeString, ArchivalType)
ZAV_VOCAB_GETTER(GetArchivalRemovalTypeString, ArchivalRemovalType)
ZAV_VOCAB_GETTER(GetVarnSiteTypeMappingString, VarnSiteType)
ZAV_VOCAB_GETTER(GetVarnMRNTypeMappingString, VarnMRNType)
ZAV_VOCAB_GETTER(GetVarnFieldTypeMappingString, VarnFieldType)
ZAV_VOCAB_GETTER(GetStrollaFieldTypeMappingString, StrollaFieldType)
ZAV_VOCAB_GETTER(GetJobTransferTypeString, JobTransferTarget)
ZAV_VOCAB_GETTER(GetJobTransferMethodString, JobTransferMethod)

const char* GetJobTransferTypeName(int index)
{
    static CString text;
    const VocabEntry* target = FindVocabEntry(VocabList::JobTransferTarget, index);
    const VocabEntry* method = FindVocabEntry(VocabList::JobTransferMethod, index);
    // Both lists must have the index. One that only a single list knows leaves the previous text
    // whole rather than half replaced.
    if (target && method) {
        // The two texts are held in locals because Format receives bare character pointers, which
        // must stay valid until it returns.
        const CString targetText = VocabEntryText(*target);
        const CString methodText = VocabEntryText(*method);
        text.Format("%s [%s]", targetText.GetString(), methodText.GetString());
    }
    return text.GetString();
}

namespace {

const char* LoadProgramText(const char* const* table, int index, CString& text)
{
    // With 28 programs the indexes 0 to 27 load a text; -1 and 28 skip the assignment, so the
    // arrays are not read beyond their ends.
    if (index >= 0 && index < ZAV_CLIENT_PROGRAMS)
        text = table[index];
    return text.GetString();
}

} // namespace

const char* GetAppNamesString(int index)
{
    static CString text;
    return LoadProgramText(AppNames, index, text);
}

const char* GetFullAppNamesString(int index)
{
    static CString text;
    return LoadProgramText(FullAppNames, index, text);
}

const char* GetAppTitlesString(int index)
{
    static CString text;
    return LoadProgramText(AppTitles, index, text);
}

// Finds the name by comparing it, without regard to case, with the resolved text of each entry. A
// null name skips the loop and gets the same answer as an unknown one, the list's size, so a
// caller must rule that value out before using the result as an index.
int GetSQLProtocolDllNameIndex(const char* name)
{
    const int count = VocabListSize(VocabList::SQLProtocolDllName);
    for (int i = 0; name != nullptr && i < count; ++i) {
        const VocabEntry* entry = FindVocabEntry(VocabList::SQLProtocolDllName, i);
        if (entry && CompareNoCase1252(VocabEntryText(*entry), name) == 0)
            return i;
    }
    return count;
}

int ValidSQLProtocolsIndex(int index)
{
    // Comparing with the entry count relies on the list being numbered from 0 without gaps. In a
    // list of three entries, 0 to 2 give 1, while -1 and 3 give 0.
    return index >= 0 && index < VocabListSize(VocabList::SQLProtocolType) ? 1 : 0;
}
