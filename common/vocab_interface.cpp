// The vocabularies of the interface screens.
#include "common/vocab_interface.h"

#include "common/vocab.h"
#include "common/vocab_table.h"

#include <cstdio>

// Supplies texts and codes for the interface screens from three sources. The substitution captions
// are copied once into this global array, which holds empty strings until
// InitializeFieldSubstitutionStrings has run. The mapping and status getters go through the
// vocabulary table, and the encoding and client names are loaded by string id from their own
// tables.
char FieldSubstitution[ZAV_FIELD_SUBSTITUTIONS][ZAV_FIELD_SUBSTITUTION_LENGTH];

void InitializeFieldSubstitutionStrings()
{
    for (int i = 0; i < ZAV_FIELD_SUBSTITUTIONS; ++i) {
        CString caption;
        caption.LoadString(static_cast<UINT>(FieldSubstitutionDefaults[i]));
        // A caption longer than 59 characters is cut so that the terminator fits. The "%s" keeps
        // percent signs in a caption from being read as format codes.
        std::snprintf(FieldSubstitution[i], ZAV_FIELD_SUBSTITUTION_LENGTH, "%s",
                      caption.GetString());
    }
}

const char* GetRISIIdFieldMappingString(int index)
{
    static CString text;
    return LoadVocabText(VocabList::RISIIdField, index, text);
}

const char* GetRISIWorkTypeMappingString(int index)
{
    static CString text;
    return LoadVocabText(VocabList::RISIWorkType, index, text);
}

const char* GetRISIDepartmentMappingString(int index)
{
    static CString text;
    return LoadVocabText(VocabList::RISIDepartment, index, text);
}

const char* GetMISLinkStatus(int index)
{
    static CString text;
    return LoadVocabText(VocabList::MISLinkStatus, index, text);
}

namespace {

// Shared by the extension and the type so that the two cannot disagree; 3, 15 and negative numbers
// all count as not wave.
bool IsWaveMethod(int method) { return method >= 4 && method <= 14; }

} // namespace

const char* GetAudioFileExtension(int method) { return IsWaveMethod(method) ? "WAV" : "AUD"; }

int GetAudioFileType(int method) { return IsWaveMethod(method) ? 1 : 0; }

int ConvertZAVEncodingToWaveEncoding(long method, CString& name)
{
    // The range is tested on the long before the cast, so a large value cannot be narrowed into a
    // valid method number.
    const _AlgData* row = method >= 0 && method < ZAV_RECORDING_METHODS
                              ? GetVoiceAlgorithmData(static_cast<int>(method))
                              : nullptr;
    if (row == nullptr)
        return 0;
    name.LoadString(static_cast<UINT>(row->nameId));
    return 1;
}

const char* GetClientNameString(int code)
{
    static CString text;
    for (std::size_t i = 0; i < g_clientNames_count; ++i) {
        if (g_clientNames[i].code == code) {
            text.LoadString(static_cast<UINT>(g_clientNames[i].nameId));
            return text.GetString();
        }
    }
    // Unlike the vocabulary getters, an unknown code replaces the previous text: 99 without a row
    // gives "Unknown (99)".
    text.Format("Unknown (%d)", code);
    return text.GetString();
}
