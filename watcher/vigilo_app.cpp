// The watcher's application object (see vigilo_app.h).
#include "watcher/vigilo_app.h"

#include "watcherui/vigilo_dlg.h"

namespace vigilo {

VigiloOptions CVigiloApp::s_options;

bool CVigiloApp::OnInit()
{
    {
        CVigiloDlg dialog(s_options);
        m_exit = dialog.ShowModal();
    }
    // OnRun gives the exit code; there is no main loop after the dialog.
    return true;
}

}  // namespace vigilo

wxIMPLEMENT_APP_NO_MAIN(vigilo::CVigiloApp);
