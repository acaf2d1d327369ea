// The growing lists of the job procedures (locked jobs, locked objects, the
// jobs of an accession number) fetched whole: ask with room for a number of
// rows; when the server answers -41 with the count it needs, ask again with
// room for that count and five more.  The retries are bounded and so is
// the room they allocate, so that a server answering ever larger counts
// can neither loop the caller nor exhaust its memory.
#pragma once

#include <cstddef>
#include <vector>

#include "common/records.h"
#include "platform/export.h"
#include "platform/wintypes.h"

class CServerRpcConnection;

// The most calls one fetch makes, and the most bytes of rows it allocates.
constexpr int ZAV_GROWING_LIST_MAX_CALLS = 8;
constexpr size_t ZAV_GROWING_LIST_MAX_BYTES = size_t(8) << 20;
// The rows asked for first, as the job list asks.
constexpr DWORD ZAV_LOCKED_LIST_FIRST_ROWS = 20;
constexpr DWORD ZAV_RIS_JOBS_FIRST_ROWS = 10;

// The rows the server holds into *rows; 0, the procedure's status, or -41
// when the server still wanted more room after the last call or more room
// than the cap allows (*rows is then empty).
ZAV_API long RetrieveAllLockedJobs(CServerRpcConnection& c, std::vector<_ExportableLockedJobsInfo>* rows);
ZAV_API long RetrieveAllLockedObjects(CServerRpcConnection& c, std::vector<_ExportableLockedObjectInfo>* rows);
// The jobs of accession number `accession`; *status is the RIS status of
// the last call (in/out, as RISIGetJobNumber's risStatus).
ZAV_API long RISIGetAllJobNumbers(CServerRpcConnection& c, const char* accession, std::vector<_RISIJobIdList>* rows,
                                  LONG* status);
