// CVigiloApp: the watcher as a window program.  It parses the command line,
// runs CVigiloDlg modally as its main window and ends when the dialog ends,
// with the run's exit code.
#pragma once

#include <wx/app.h>

#include "watcher/vigilo_upgrade.h"

namespace vigilo {

class CVigiloApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override { return m_exit; }

    static VigiloOptions s_options;  // set by main before the toolkit starts

private:
    int m_exit = kExitDone;
};

}  // namespace vigilo
