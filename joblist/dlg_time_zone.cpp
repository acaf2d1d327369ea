// The time zone dialog.
#include "joblist/dlg_time_zone.h"

#include "joblist/time_zone_texts.h"
#include "joblist/job_dialog_buttons.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/button.h>

namespace {
// A button's position in this array is its mode number: IDC_TZ_LOCAL stands at index 2, so mode 2
// is the local zone. BuildTemplate creates the buttons in this order, DoDataExchange turns the
// mode into a checked button and back, and OnOK hands the mode with both spans to TimeZoneResult.
// The order here, the labels and the modes must therefore change together.
constexpr int kRadioIds[] = {IDC_TZ_GMT, IDC_TZ_SERVER, IDC_TZ_LOCAL, IDC_TZ_RELATIVE, IDC_TZ_OTHER};
}

CDlgTimeZone::CDlgTimeZone(wxWindow* parent, int mode) : CXDialog(IDD_SELECT_TIME_ZONE, parent), m_nMode(mode)
{
    // One moment serves both the bias and the name, so the two agree even around a clock change.
    // The span is built from seconds: a bias of 300 minutes becomes 18000, or five hours.
    const time_t now = time(nullptr);
    const long bias = LocalZoneBiasMinutes(now);
    m_spanLocal = CTimeSpan(int64_t(bias) * 60);
    m_strLocal = LocalZoneText(bias, LocalZoneName(now));
}

void CDlgTimeZone::BuildTemplate()
{
    SetTitle("Select Time Zone");
    auto* all = new wxBoxSizer(wxVERTICAL);
    const char* labels[] = {"&GMT", "&Server time zone", "&Local time zone", "&Relative time", "&Other"};
    auto* grid = new wxFlexGridSizer(2, 4, 12);
    for (int i = 0; i < 5; ++i) {
        // Only the first button opens a group; the next four join it, so checking one clears the
        // others.
        auto* radio = new wxRadioButton(this, kRadioIds[i], labels[i], wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        grid->Add(radio);
        // The grid has two columns, so each button needs exactly one companion cell. The spacer
        // fills it where there is nothing to show.
        if (i == 1) grid->Add(new wxStaticText(this, IDC_TZ_SERVER_TEXT, wxString()));
        else if (i == 2) grid->Add(new wxStaticText(this, IDC_TZ_LOCAL_TEXT, wxString()));
        else if (i == 4) grid->Add(new wxButton(this, IDC_TZ_SELECT, "Sele&ct..."));
        else grid->AddSpacer(0);
    }
    all->Add(grid, 0, wxALL, 8);
    all->Add(new wxCheckBox(this, IDC_TZ_SHOW_IN_TITLE, "&Display time zone in title bar"), 0, wxALL, 8);
    all->Add(JobDialogButtons(this), 0, wxEXPAND | wxALL, 8);
    SetSizer(all);
    FindWindow(IDC_TZ_OTHER)->Disable();
    FindWindow(IDC_TZ_SELECT)->Disable();
}

BOOL CDlgTimeZone::OnInitDialog()
{
    // The text is made before the base class call so that it is ready when the members are moved
    // to the controls.
    m_strServer = ServerZoneText(m_spanServer);
    return CXDialog::OnInitDialog();
}

void CDlgTimeZone::DoDataExchange(CDataExchange* pDX)
{
    if (pDX->m_bSaveAndValidate) {
        // If no button is checked, the mode keeps its former value.
        for (int i = 0; i < 5; ++i)
            if (auto* r = dynamic_cast<wxRadioButton*>(FindWindow(kRadioIds[i])); r && r->GetValue()) m_nMode = i;
    } else if (m_nMode >= 0 && m_nMode < 5) {
        if (auto* r = dynamic_cast<wxRadioButton*>(FindWindow(kRadioIds[m_nMode]))) r->SetValue(true);
    }
    DDX_Check(pDX, IDC_TZ_SHOW_IN_TITLE, m_bShowInTitle);
    DDX_Text(pDX, IDC_TZ_LOCAL_TEXT, m_strLocal);
    DDX_Text(pDX, IDC_TZ_SERVER_TEXT, m_strServer);
}

void CDlgTimeZone::OnOK()
{
    if (!UpdateData(TRUE)) return;
    m_spanResult = TimeZoneResult(m_nMode, m_spanServer, m_spanLocal);
    EndDialog(IDOK);
}
