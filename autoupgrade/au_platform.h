// Patchwell's ties to the process it is loaded into.  Patchwell carries its
// own copies of the shared code, but message boxes and the string chain
// are the process's: when the program has the common library loaded, its
// presenter shows the boxes and its chain (language pack first) gives the
// texts; a program without it gets Patchwell's own texts and a box written
// to standard error that answers the default button.
#pragma once

#include <initializer_list>

#include "platform/cstring.h"
#include "platform/wintypes.h"

namespace patchwell {

enum StringId : int {
    kIdsProgressTitle = 17001,
    kIdsNewerSoftware = 17100,
    kIdsInformation = 17101,
    kIdsCannotSave = 17102,
    kIdsError = 17103,
    kIdsDownloading = 17104,
    kIdsCopyFailed = 17105,
    kIdsWarning = 17106,
    kIdsCancel = 17107,
    kIdsUntrusted = 17108,
    kIdsDownloadFailed = 17109,
};

// The text of an id: the process's chain, else Patchwell's table.
CString LoadText(int id);
// The text of an id with its "%s" and "%d" filled in order.
CString FormatText(int id, std::initializer_list<CString> args);
CString Number(long value);
// A message box of the process; returns the button pressed.
int Box(const char* text, const char* caption, UINT style);
// Tells the user, once a run of the program, that files of an upgrade were
// not installed because they cannot be trusted.
void TellUntrustedOnce();
// Tells the user, once a run of the program, that files of an upgrade were
// not installed because their download failed.
void TellDownloadFailedOnce();
// Registers Patchwell's table in the process's chain (when it has one).
void JoinProcessChain();

}  // namespace patchwell
