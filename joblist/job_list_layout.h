// The column layout of a saved report's job list window: when the window
// closes, the widths it shows go back into the report's display list, and
// only that column of the report row is written, only when it changed, only
// while the report is locked on the server, and only over the layout the
// window read: a layout changed meanwhile (by the report sheet or another
// user) is kept.
#pragma once

#include "platform/cstring.h"

#include <cstdint>

class CDBPool;
class CListCtrlDisplay;
class CServerRpcConnection;

enum JobListLayoutResult {
    JOB_LAYOUT_SAVED = 1,
    JOB_LAYOUT_UNCHANGED = 0,
    JOB_LAYOUT_LOCKED = -1,    // another user holds the report: shown, nothing saved
    JOB_LAYOUT_TOO_LONG = -2,  // the layout does not fit its column: logged, the old one stays
    JOB_LAYOUT_FAILED = -3,    // the update failed: shown
    JOB_LAYOUT_KEPT_NEWER = 2, // the row's layout changed meanwhile: kept, nothing said
};

// Width in average characters of a column `pixels` wide, rounded up.
int ColumnWidthInCharacters(int pixels, int averageCharWidth);

// Writes the display's layout into the report row `reportId` when it
// differs from `savedLayout` (the layout the row held when the window read
// it), and only while the row still holds `savedLayout`.  The report is
// locked on the server for the update and unlocked afterwards.
int SaveJobListLayout(CServerRpcConnection* rpc, CDBPool* pool, int32_t reportId, const CListCtrlDisplay& display,
                      const char* savedLayout);
