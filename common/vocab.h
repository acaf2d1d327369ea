// The display texts of the small enumerations that the server, its services
// and the client programs share, the recording-method table, the client
// program tables, and a few helpers of the administration screens.
//
// Each text getter keeps one text of its own and returns its characters; the
// text stays valid until the next call of the same getter.  An index outside
// the getter's list leaves that text as it is, so such a call returns the
// previous result (the empty text before any valid call).  The texts are for
// one thread at a time.
#pragma once

#include "common/vocab_records.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wave_format.h"

#include <cstddef>

constexpr int ZAV_RECORDING_METHODS = 22;
constexpr int ZAV_RECORDING_METHOD_UNKNOWN = 16;
constexpr int ZAV_CLIENT_PROGRAMS = 28;

// The recording methods, indexed by method number.
extern "C++" ZAV_API const _AlgData VoiceAlgorithmData[ZAV_RECORDING_METHODS];
extern ZAV_API const std::size_t VoiceAlgorithmData_count;

// The client programs by application index: short name (also the name of the
// program's registry key), display name and window title.
extern "C++" ZAV_API const char* const AppNames[ZAV_CLIENT_PROGRAMS];
extern "C++" ZAV_API const char* const FullAppNames[ZAV_CLIENT_PROGRAMS];
extern "C++" ZAV_API const char* const AppTitles[ZAV_CLIENT_PROGRAMS];
extern ZAV_API const std::size_t AppNames_count;
extern ZAV_API const std::size_t FullAppNames_count;
extern ZAV_API const std::size_t AppTitles_count;

ZAV_API const char* GetKeypadTypeName(int index);
ZAV_API const char* GetSchedulerRunningTypeName(int index);
ZAV_API const char* GetSchedulerTypeName(int index);
ZAV_API const char* GetTTString(int index);
ZAV_API const char* GetVoicePathTypeName(int index);
ZAV_API const char* GetPoolScriptTypeName(int index);
ZAV_API const char* GetPoolTypeName(int index);
ZAV_API const char* GetToneTypeName(int index);
ZAV_API const char* GetToneActionString(int index);
ZAV_API const char* GetOrvantaProtocolTypeNamesString(int index);
ZAV_API const char* GetOrvantaProtocolTypeString(int index);
ZAV_API const char* GetSQLProtocolTypeString(int index);
ZAV_API const char* GetSQLServerProtocolString(int index);
ZAV_API const char* GetSQLProtocolDllNameString(int index);
ZAV_API const char* GetDatabaseName(int index);
ZAV_API const char* GetDatabaseBackupName(int index);
ZAV_API const char* GetDatabaseDumpDeviceNames(int index);
ZAV_API const char* GetRelatedDocumentTypeString(int index);
ZAV_API const char* GetAudioBoardManufacturersString(int index);
ZAV_API const char* GetUserPermissionsPasswordTypesString(int index);
ZAV_API const char* GetSyncObjectStatusStrings(int index);
ZAV_API const char* GetSyncObjectTypeStringsString(int index);
ZAV_API const char* GetThreadTypeString(int index);
ZAV_API const char* GetLockedObjectStringsString(int index);
ZAV_API const char* GetSystemErrorPromptsString(int index);
ZAV_API const char* GetSystemErrorPromptDescriptionsString(int index);
ZAV_API const char* GetArchivalDateString(int index);
ZAV_API const char* GetArchivalTypeString(int index);
ZAV_API const char* GetArchivalRemovalTypeString(int index);
ZAV_API const char* GetVarnSiteTypeMappingString(int index);
ZAV_API const char* GetVarnMRNTypeMappingString(int index);
ZAV_API const char* GetVarnFieldTypeMappingString(int index);
ZAV_API const char* GetStrollaFieldTypeMappingString(int index);
ZAV_API const char* GetJobTransferTypeString(int index);
ZAV_API const char* GetJobTransferMethodString(int index);
// "target [method]".
ZAV_API const char* GetJobTransferTypeName(int index);

ZAV_API const char* GetAppNamesString(int index);
ZAV_API const char* GetFullAppNamesString(int index);
ZAV_API const char* GetAppTitlesString(int index);

// Recording methods 0 to 21.
ZAV_API const char* GetRecordingMethodName(int method);
ZAV_API const char* GetOldRecordingMethodName(int method);
ZAV_API const char* GetImportingTokenRecordingMethodString(int method);
// Trims the token in place, then answers the first method whose importing
// token equals it exactly (an empty token gives the unknown method), or -1.
ZAV_API int GetImportingTokenRecordingMethodIndexFromString(CString& token);
// The row's values; -1 outside 0 to 21.  The sampling rate answers the bits
// per sample, as callers have always had it.
ZAV_API long GetRecordingMethodFormatTag(int method);
ZAV_API long GetRecordingMethodBitsPerSample(int method);
ZAV_API long GetRecordingMethodSamplingRate(int method);
ZAV_API long GetRecordingMethodBytesPerSecond(int method);
// The row of a method, of a display name, or of a wave format (tag,
// channels, samples per second and bits per sample); null when none.
ZAV_API const _AlgData* GetVoiceAlgorithmData(int method);
ZAV_API const _AlgData* GetVoiceAlgorithmData(const char* displayName);
ZAV_API const _AlgData* GetVoiceAlgorithmData(const WAVEFORMATEX* format);

// The index of a SQL client network library name (any case), or 3.
ZAV_API int GetSQLProtocolDllNameIndex(const char* name);
ZAV_API int ValidSQLProtocolsIndex(int index);

// Fills a new job transfer's defaults for a target type.
ZAV_API void GetKPXDefaultOutdialRecord(_JobTransferFixedRecord* record, int type);

// Disk figures of a folder: total and free bytes and the used fraction.
// Answers 0, -215 when the folder cannot be reached or -217 when its figures
// cannot be read (error then holds the system's code).
ZAV_API int PokeDrive(const char* path, double* total, double* free, double* used, int* error);

// The statistics of a voice path as display texts.
ZAV_API void GetVoicePathStatsDisplayStrings(const _VoicePathStats* stats, CString& first,
                                             CString& second, CString& ratio,
                                             CString& thirdHours, CString& fourthHours,
                                             unsigned long divisor);
