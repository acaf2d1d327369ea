// Context help decisions that need no window: the process-wide help map
// (dialog template id to help context), the F1 key rule, the context of a
// help command, and the hook that opens the help book.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <functional>
#include <vector>

struct HelpList {
    int32_t nTemplateId;
    int32_t nHelpContext;
};

// The class library's growable array, as far as the help map needs it.
class ZAV_API CHelpListArray {
public:
    int Add(const HelpList& row);
    int GetSize() const { return static_cast<int>(m_rows.size()); }
    int GetCount() const { return GetSize(); }
    const HelpList& GetAt(int index) const { return m_rows.at(static_cast<size_t>(index)); }
    const HelpList& operator[](int index) const { return GetAt(index); }
    void RemoveAll() { m_rows.clear(); }

private:
    std::vector<HelpList> m_rows;
};

// The help context of a dialog: the first row with the template id wins; no
// row leaves the template id itself.
ZAV_API int MapHelpId(const CHelpListArray& map, int templateId);

// What a key press does in a dialog with context help.
enum class HelpKeyAction { PassOn, OpenHelp, Swallow };
// F1 without Shift opens help; the toolkit's own help key without Shift is
// swallowed so that help does not open twice; Shift+F1 and every other key
// go on to the toolkit (Shift+F1 is its context-sensitive help mode).
ZAV_API HelpKeyAction DecideHelpKey(bool isF1, bool isToolkitHelpKey, bool shiftHeld);
// The context of a help command: the given one, else the window's help id;
// 0 means nothing to open.
ZAV_API int CommandHelpContext(int requestedContext, int windowHelpId);

// The application's help file (the path of its HTML help book).
ZAV_API void SetHelpFilePath(const char* path);

// Opens the help book at a context, owned by a window (a toolkit window
// pointer as HWND).  The window layer installs the opener that shows the
// book; tests install one that records.  Returns 1 when help was opened.
using HelpOpener = std::function<int(const CString& helpFile, int context, HWND owner)>;
ZAV_API HelpOpener SetHelpOpener(HelpOpener opener);
ZAV_API int OpenHelpContext(int context, HWND owner);
