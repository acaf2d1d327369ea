// The DJT validation queue without a window: the waiting jobs of the sites
// the user's site may see, with the names of their sending system and job
// transfer script, the dialog's title, and the removal of one shown row.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cstring.h"

class CDBPool;

// One waiting job; the four numbers together name its queue row.
struct DJTValidationRow {
    uint32_t sourceJobId = 0;
    uint32_t systemPointer = 0;
    uint32_t scriptPointer = 0;
    uint32_t targetJobId = 0;
    CString systemName;  // empty when the system's row is gone
    CString scriptName;  // empty when the script's row is gone
};

// The waiting rows (Status 0) for a user's site: visibility 2 every site,
// 0 its own, 1 the sites listed for it (its own site only when none is
// listed).  Rows keep the server's order.
std::vector<DJTValidationRow> LoadDJTValidationQueue(CDBPool* pool, int32_t userSite, int visibility);

// "1 job currently waiting for DJT validation", else "%d jobs ...".
CString DJTValidationTitle(int count);

// Deletes the waiting queue row `row` names, and no other (another sending
// system may use the same source job number).  1 when the statement ran.
int RemoveDJTValidationRow(CDBPool* pool, const DJTValidationRow& row);
