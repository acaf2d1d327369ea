// Helpers of the administration screens: a new job transfer's defaults, the
// disk figures of a folder and the voice-path statistics as texts.
#include "common/vocab.h"

#include "platform/file_api.h"
#include "platform/last_error.h"
#include "platform/system_info.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

template <std::size_t N>
void CopyText(char (&field)[N], const char* text)
{
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

void SetIdentityFieldMaps(_JobTransferFixedRecord* r)
{
    r->FieldMap1 = 0;
    r->FieldMap2 = 1;
    r->FieldMap3 = 2;
    r->FieldMap4 = 3;
    r->FieldMap5 = 4;
    r->FieldMap6 = 5;
}

} // namespace

void GetKPXDefaultOutdialRecord(_JobTransferFixedRecord* r, int type)
{
    if (r == nullptr)
        return;
    std::memset(r, 0, sizeof *r);
    CopyText(r->Name, "New Job Transfer");
    r->RedialRetries = 3;
    r->HandshakeRetries = 3;
    r->HandshakeResetRetries = 3;
    r->HandshakeTimeout = 15;
    r->IdFieldDelay = 1;
    r->LogonDelay = 1;
    r->RedialDelay = 30;
    r->RecordDelay = 1;
    r->JobsSessionWhat = 0;
    r->JobsSessionTotal = 0;
    r->AnswerDelay = 1;
    r->HeaderSilenceTimeout = 1;
    r->HeaderPlayTimeout = 1;
    SetIdentityFieldMaps(r);
    switch (type) {
    case 1:
        CopyText(r->LogonString, "1#");
        CopyText(r->RecordString, "d");
        r->RecordDelay = 2;
        CopyText(r->NextJobString, "8");
        break;
    case 2:
        CopyText(r->LogonString, "*c98#");
        CopyText(r->LogonResponseTones, "2");
        CopyText(r->NextJobString, "8");
        CopyText(r->NextJobResponseTones, "2");
        CopyText(r->IdFieldString, "!D#!1#!2#!3#");
        break;
    case 3:
        r->HandshakeRetries = 0;
        CopyText(r->LogonString, "#,");
        break;
    case 5:
        r->SecondsPerTape = 1800;
        r->AnswerDelay = 3;
        break;
    case 7:
    case 8:
    case 9:
        CopyText(r->TargetDJTAccountSiteString, "1");
        SetIdentityFieldMaps(r);
        r->DJTBlockDelay = 150;
        break;
    default:
        break;
    }
}

int PokeDrive(const char* path, double* total, double* free, double* used, int* error)
{
    const bool given = path && *path;
    if (given && AccessNative(path, F_OK) != 0)
        return -215; // "Your user account cannot access this drive: "
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    // The figures are asked of the folder itself; a Windows share has no
    // drive letter to be mapped to here, so a share that is not mounted
    // fails like any folder without figures.
    if (!GetDiskFreeSpace(given ? path : ".", &sectorsPerCluster,
                          &bytesPerSector, &freeClusters, &totalClusters)) {
        if (error)
            *error = static_cast<int>(GetLastError());
        return -217; // "GetDiskFreeSpace failed: "
    }
    const double cluster = static_cast<double>(sectorsPerCluster) * bytesPerSector;
    const double freeBytes = static_cast<double>(freeClusters) * cluster;
    const double totalBytes = static_cast<double>(totalClusters) * cluster;
    if (free)
        *free = freeBytes;
    if (total)
        *total = totalBytes;
    if (used) {
        // An empty file system is none used rather than a division by zero.
        const float totalF = static_cast<float>(totalBytes);
        *used = totalF > 0 ? static_cast<float>((totalF - static_cast<float>(freeBytes)) / totalF)
                           : 0.0;
    }
    return 0;
}

void GetVoicePathStatsDisplayStrings(const _VoicePathStats* stats, CString& a, CString& b,
                                     CString& c, CString& d, CString& e, unsigned long divisor)
{
    if (stats == nullptr)
        return;
    if (stats->flag != 0)
        a.Format("*%0.2f", stats->first);
    else
        a.Format("%0.2f", stats->first);
    b.Format("%0.2f", stats->second);
    if (stats->third > 0)
        c.Format("%0.2f%%", stats->fourth / stats->third * 100);
    else
        c = "??%";
    // A divisor of 0 would divide by zero; it counts as 1.
    const double div = divisor ? static_cast<double>(divisor) : 1.0;
    d.Format("%0.2f", stats->third / div / 3600);
    e.Format("%0.2f", stats->fourth / div / 3600);
}
