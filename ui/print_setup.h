// The application's printer settings: what File > Print Setup chose (the
// printer, the paper, the orientation), kept for the whole run, and the
// settings that every print dialog of the printer object starts from.  The
// program holds one and makes it the application's; without one, prints
// start from the toolkit's defaults.
#pragma once

#include "platform/export.h"

#include <wx/cmndata.h>

#include <memory>

class wxWindow;

class ZAV_API CPrintSetup {
public:
    CPrintSetup() = default;
    // Stops being the application's when it is.
    ~CPrintSetup();
    CPrintSetup(const CPrintSetup&) = delete;
    CPrintSetup& operator=(const CPrintSetup&) = delete;

    // Shows the toolkit's page setup on these settings; OK keeps its
    // choices.  True on OK.
    bool ShowDialog(wxWindow* parent);
    const wxPrintData& GetPrintData() const;

    // The settings of the application (null when it holds none).
    static void SetApplication(CPrintSetup* setup);
    static CPrintSetup* Application();

private:
    // Made at first use: the toolkit's own print settings exist only once
    // it is running, and the program holds its setup from before that.
    mutable std::unique_ptr<wxPrintData> m_data;
};
