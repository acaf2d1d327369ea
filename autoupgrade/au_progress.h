// The progress window of a download, as the package code sees it: a line
// of text, a bar of so many steps, and whether Cancel was pressed.  The
// window itself (UpgradeProgressDlg) lives in au_progress_dlg.cpp; where no
// window can be shown (no toolkit application, or not its thread) there is
// no progress object and a download cannot be cancelled.
#pragma once

#include <memory>

#include "platform/cstring.h"

namespace patchwell {

class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    // Shows the window centred with the line and a bar of 0 .. range.
    virtual void Begin(const CString& line, int range) = 0;
    // After a block: reads Cancel, steps the bar and repaints; false when
    // Cancel was pressed.
    virtual bool Step() = 0;
};

// A window on the toolkit's thread, or null.
std::unique_ptr<DownloadProgress> MakeProgressWindow();

}  // namespace patchwell
