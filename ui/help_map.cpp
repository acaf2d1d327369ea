// The help map and the help-opening hook.
#include "ui/help_map.h"

#include <mutex>

namespace {
// Guards both the file path and the opener, which may be set and used from different threads.
std::mutex g_helpLock;
CString g_helpFile;
HelpOpener g_opener;
}

int CHelpListArray::Add(const HelpList& row)
{
    m_rows.push_back(row);
    return GetSize() - 1;
}

int MapHelpId(const CHelpListArray& map, int templateId)
{
    for (int i = 0; i < map.GetSize(); ++i)
        if (map[i].nTemplateId == templateId)
            return map[i].nHelpContext;
    return templateId;
}

HelpKeyAction DecideHelpKey(bool isF1, bool isToolkitHelpKey, bool shiftHeld)
{
    if (shiftHeld)
        return HelpKeyAction::PassOn;
    // Tested before the toolkit's key, so a press that counts as both opens help instead of being
    // swallowed.
    if (isF1)
        return HelpKeyAction::OpenHelp;
    if (isToolkitHelpKey)
        return HelpKeyAction::Swallow;
    return HelpKeyAction::PassOn;
}

int CommandHelpContext(int requestedContext, int windowHelpId)
{
    return requestedContext != 0 ? requestedContext : windowHelpId;
}

void SetHelpFilePath(const char* path)
{
    std::lock_guard<std::mutex> guard(g_helpLock);
    g_helpFile = path ? path : "";
}

HelpOpener SetHelpOpener(HelpOpener opener)
{
    std::lock_guard<std::mutex> guard(g_helpLock);
    // The previous opener goes back to the caller, who can install it again later.
    HelpOpener previous = std::move(g_opener);
    g_opener = std::move(opener);
    return previous;
}

int OpenHelpContext(int context, HWND owner)
{
    HelpOpener opener;
    CString file;
    {
        // Only the copying happens under the lock. The opener runs after its release, so it may
        // call the setters here without a deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> guard(g_helpLock);
        opener = g_opener;
        file = g_helpFile;
    }
    // Calling an empty std::function would throw.
    if (!opener)
        return 0;
    return opener(file, context, owner);
}
