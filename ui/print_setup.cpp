// The application's printer settings and its page setup dialog.
#include "ui/print_setup.h"

#include <wx/printdlg.h>

namespace {
// Only the user-interface thread prints and sets up.
CPrintSetup* g_application = nullptr;
}

CPrintSetup::~CPrintSetup()
{
    if (g_application == this)
        g_application = nullptr;
}

const wxPrintData& CPrintSetup::GetPrintData() const
{
    if (!m_data)
        m_data = std::make_unique<wxPrintData>();
    return *m_data;
}

bool CPrintSetup::ShowDialog(wxWindow* parent)
{
    wxPageSetupDialogData data(GetPrintData());
    wxPageSetupDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    *m_data = dialog.GetPageSetupDialogData().GetPrintData();
    return true;
}

void CPrintSetup::SetApplication(CPrintSetup* setup)
{
    g_application = setup;
}

CPrintSetup* CPrintSetup::Application()
{
    return g_application;
}
