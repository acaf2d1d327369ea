// CTMVWinApp: an application base that loads the common resource library
// from the program's own folder.
#pragma once

#include "platform/export.h"

#include <wx/app.h>
#include <wx/dynlib.h>

#include <memory>

class ZAV_API CTMVWinApp : public wxApp {
public:
    CTMVWinApp();
    ~CTMVWinApp() override;
    void* GetCommonResDLLHandle() const;

protected:
    // 0 when loaded; -1, after a message box, when it is missing.
    int InitializeCommonResourceDLL();
    int FreeCommonResourceDLL();

private:
    std::unique_ptr<wxDynamicLibrary> m_library;
};

// The file name of the common resource library in the program's folder.
ZAV_API wxString CommonResourceLibraryPath();
