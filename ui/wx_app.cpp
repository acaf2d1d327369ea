// The application base with the common resource library.  The library is
// loaded by absolute path from the program's own folder only, never through
// the search path, so no other folder can put code into the program.
#include "ui/wx_app.h"

#include "platform/message_box.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

CTMVWinApp::CTMVWinApp() = default;

CTMVWinApp::~CTMVWinApp() = default;

wxString CommonResourceLibraryPath()
{
    wxFileName path(wxStandardPaths::Get().GetExecutablePath());
    path.SetFullName("libtmvcmnctl.so");
    return path.GetFullPath();
}

int CTMVWinApp::InitializeCommonResourceDLL()
{
    auto library = std::make_unique<wxDynamicLibrary>();
    const wxString path = CommonResourceLibraryPath();
    if (!wxFileName::FileExists(path) || !library->Load(path, wxDL_NOW | wxDL_QUIET)) {
        ShowMessageBox(nullptr, "Failed to load common DLL.", "Error", MB_OK);
        return -1;
    }
    m_library = std::move(library);
    return 0;
}

int CTMVWinApp::FreeCommonResourceDLL()
{
    m_library.reset();
    return 0;
}

void* CTMVWinApp::GetCommonResDLLHandle() const
{
    return m_library && m_library->IsLoaded() ? reinterpret_cast<void*>(m_library->GetLibHandle()) : nullptr;
}
