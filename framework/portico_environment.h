// The client environment record sent to the server after a connection:
// 10336 bytes, zero but for the fields below at their offsets.
#pragma once

#include <vector>

#include "common/system_info.h"
#include "common/timestamp.h"
#include "framework/portico_export.h"
#include "platform/cstring.h"

constexpr size_t kEnvironmentRecordSize = 10336;

struct EnvironmentRecordFields {
    CString computer;             // at 4, at most 30 characters
    double totalMemory = 0;       // at 40
    double availableMemory = 0;   // at 48
    double diskTotal = 0;         // at 56
    double diskFree = 0;          // at 64
    OSDataBlock os{};             // 72, 76, 80, 84; text at 88; 218 and 220
    int registrationClientType = 0;  // at 228
    CString user;                 // at 258, at most 60 characters
    _qdTIMESTAMP_STRUCT localTime{};  // at 320
};

PORTICO_API std::vector<unsigned char> BuildEnvironmentRecord(const EnvironmentRecordFields& fields);
