// The recording methods: their names, importing tokens and wave formats.
#include "common/vocab.h"

#include "common/vocab_table.h"

namespace {

// Answers questions about recording methods from VoiceAlgorithmData, where the method number is
// the row index. The functions that index that array by method test the number here first.
// Searches by display name or wave format walk the rows in order and return a pointer into the
// constant array, which the caller does not own. Old names and importing tokens come from the
// vocabulary table instead.
bool IsMethod(int method) { return method >= 0 && method < ZAV_RECORDING_METHODS; }

} // namespace

const _AlgData* GetVoiceAlgorithmData(int method)
{
    return IsMethod(method) ? &VoiceAlgorithmData[method] : nullptr;
}

const _AlgData* GetVoiceAlgorithmData(const char* displayName)
{
    if (displayName == nullptr)
        return nullptr;
    // Display names live in the string table, so each row's name is loaded before the comparison,
    // which must match exactly.
    for (const _AlgData& row : VoiceAlgorithmData) {
        CString name;
        name.LoadString(static_cast<UINT>(row.nameId));
        if (name == displayName)
            return &row;
    }
    return nullptr;
}

const _AlgData* GetVoiceAlgorithmData(const WAVEFORMATEX* format)
{
    if (format == nullptr)
        return nullptr;
    for (const _AlgData& row : VoiceAlgorithmData) {
        // All four values must agree. If several rows share them, the lowest method number wins;
        // the byte rate is not compared.
        if (row.formatTag == format->wFormatTag && row.channels == format->nChannels &&
            row.samplesPerSec == format->nSamplesPerSec &&
            row.bitsPerSample == format->wBitsPerSample)
            return &row;
    }
    return nullptr;
}

const char* GetRecordingMethodName(int method)
{
    static CString text;
    if (IsMethod(method))
        text.LoadString(static_cast<UINT>(VoiceAlgorithmData[method].nameId));
    return text.GetString();
}

const char* GetOldRecordingMethodName(int method)
{
    static CString text;
    return LoadVocabText(VocabList::OldRecordingMethodName, method, text);
}

const char* GetImportingTokenRecordingMethodString(int method)
{
    static CString text;
    return LoadVocabText(VocabList::ImportingToken, method, text);
}

int GetImportingTokenRecordingMethodIndexFromString(CString& token)
{
    token.Trim();
    for (int method = 0; method < ZAV_RECORDING_METHODS; ++method) {
        const VocabEntry* entry = FindVocabEntry(VocabList::ImportingToken, method);
        // The comparison uses the entry's fixed text directly and does not load a string by id,
        // unlike GetImportingTokenRecordingMethodString.
        if (entry && token == entry->text)
            return method;
    }
    return -1;
}

long GetRecordingMethodFormatTag(int method)
{
    // The 16-bit tag is widened before it is returned, so even 65535 stays distinct from -1.
    return IsMethod(method) ? VoiceAlgorithmData[method].formatTag : -1;
}

long GetRecordingMethodBitsPerSample(int method)
{
    return IsMethod(method) ? VoiceAlgorithmData[method].bitsPerSample : -1;
}

long GetRecordingMethodSamplingRate(int method)
{
    // Callers have always been given the bits per sample here.
    return GetRecordingMethodBitsPerSample(method);
}

long GetRecordingMethodBytesPerSecond(int method)
{
    // Without the cast, -1 would be converted to the field's unsigned type and come out as
    // 4294967295 where long has 64 bits.
    return IsMethod(method) ? static_cast<long>(VoiceAlgorithmData[method].avgBytesPerSec) : -1;
}
