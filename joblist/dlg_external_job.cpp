// The external job dialog's window.
#include "joblist/dlg_external_job.h"

#include "joblist/job_edit_decision.h"
#include "joblist/quillet_sites.h"
#include "joblist/report_list_store.h"
#include "ui/sonvale_security.h"
#include "ui/wx_edit_control.h"
#include "ui/wx_small_controls.h"
#include "ui/wx_text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// The current time as the dialog shows its dates.
CString Now()
{
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char text[32];
    // Gives text such as "07/04/2024 15:30", 16 characters and the terminator, well within the
    // buffer.
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M", &t);
    return text;
}

// The controls that only matter for a signed-off job. OnInitDialog disables them and OnSignedOff
// switches them, both through this one list, so a control added here follows in both places.
constexpr int kTransControls[] = {IDC_EJ_DATE_TRANS_END, IDC_EJ_DATE_TRANS_START, IDC_EJ_TRANS_ID,
                                  IDC_EJ_TRANS_SITE};

}  // namespace

// Keeps its own copy of the context, so a temporary passed as the default argument may go away.
// The four dates start from one clock reading and reach the edits through DoDataExchange.
CDlgExternalJob::CDlgExternalJob(int32_t reportSite, wxWindow* parent, const JobDialogContext& context)
    : CXDialog(IDD_EXTERNAL_JOB, parent), m_reportSite(reportSite), m_context(context)
{
    const CString now = Now();
    m_input.dateCreated = now;
    m_input.dateClosed = now;
    m_input.dateTransStart = now;
    m_input.dateTransEnd = now;
}

// Null when no control has the id or when it is not a text control; OnCreate relies on that to
// skip a slot.
wxTextCtrl* CDlgExternalJob::Edit(int id) const { return dynamic_cast<wxTextCtrl*>(FindWindow(id)); }

void CDlgExternalJob::BuildTemplate()
{
    SetTitle("External Job");
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    // The boxes sort their entries themselves, so a selection index says nothing about the
    // position in the list that filled them. OnCreate reads the site from the entry's data
    // instead.
    const long sorted = wxCB_READONLY | wxCB_DROPDOWN | wxCB_SORT;
    // A label needs an id of its own only if its text is changed later, as OnInitDialog does with
    // the field captions.
    auto label = [this](wxFlexGridSizer* grid, const char* text, int id = wxID_ANY) {
        grid->Add(new wxStaticText(this, id, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    auto edit = [this](wxFlexGridSizer* grid, int id, int limit) {
        auto* e = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(160, -1));
        // A limit of 0 leaves the length unrestricted.
        if (limit > 0) e->SetMaxLength(unsigned(limit));
        grid->Add(e, 1, wxEXPAND);
    };
    // A site box and its plain edits below it, each with its label.
    struct Labelled {
        const char* text;
        int id;
    };
    // Adds one label and one control per row to a two-column grid and returns the site box, which
    // the caller keeps as a member for filling and reading.
    auto siteWithEdits = [&](wxFlexGridSizer* grid, Labelled site, std::initializer_list<Labelled> edits) {
        label(grid, site.text);
        auto* combo = new CKPXComboBox(this, site.id, sorted);
        combo->SetMinSize(wxSize(180, -1));
        grid->Add(combo, 1, wxEXPAND);
        for (const Labelled& e : edits) {
            label(grid, e.text);
            edit(grid, e.id, 0);
        }
        return combo;
    };

    auto* left = new wxFlexGridSizer(2, 4, 8);
    m_pDictatorSite = siteWithEdits(left, {"D.Site:", IDC_EJ_DICTATOR_SITE},
                                    {{"D.User Id:", IDC_EJ_DICTATOR_ID},
                                     {"Date D. Created:", IDC_EJ_DATE_CREATED},
                                     {"Date D. Closed:", IDC_EJ_DATE_CLOSED},
                                     {"Length (sec):", IDC_EJ_LENGTH}});
    // The ids are formed by adding n, so the six edit ids and the six label ids must each stay
    // consecutive: n = 5 gives edit 1124 and label 1135, captioned "Field 6:".
    for (int n = 0; n < 6; ++n) {
        char caption[16];
        std::snprintf(caption, sizeof caption, "Field %d:", n + 1);
        label(left, caption, IDC_EJ_FIELD1_LABEL + n);
        edit(left, IDC_EJ_FIELD1 + n, JOB_EDIT_ID_CHARS);
    }
    columns->Add(left, 0, wxALL, 8);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxCheckBox(this, IDC_EJ_SIGNED_OFF, "Enter Job as Signed Off"), 0, wxBOTTOM, 8);
    auto* trans = new wxFlexGridSizer(2, 4, 8);
    m_pTransSite = siteWithEdits(trans, {"T.Site:", IDC_EJ_TRANS_SITE},
                                 {{"T.UserId:", IDC_EJ_TRANS_ID},
                                  {"Date T.Start:", IDC_EJ_DATE_TRANS_START},
                                  {"Date T.End:", IDC_EJ_DATE_TRANS_END}});
    right->Add(trans);
    columns->Add(right, 0, wxALL, 8);
    all->Add(columns, 1, wxEXPAND);

    // No OK button: "&Create" and "Ca&ncel".
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* create = new wxButton(this, IDC_EJ_CREATE, "&Create");
    buttons->Add(create, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, IDC_EJ_CANCEL, "Ca&ncel"));
    all->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(all);

    // Command events travel up from the child controls, so the dialog can catch them here by id.
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSignedOff(); }, IDC_EJ_SIGNED_OFF);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCreate(); }, IDC_EJ_CREATE);
    // This button does not use IDCANCEL as its id, so it is tied to that result explicitly.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialog(IDCANCEL); }, IDC_EJ_CANCEL);
}

BOOL CDlgExternalJob::OnInitDialog()
{
    // The site row of the report, zeroed when none is read.
    if (ReadSiteRecord(m_context.pool, m_reportSite, &m_site) != 0) std::memset(&m_site, 0, sizeof m_site);
    std::vector<SiteComboEntry> sites = LoadSiteComboEntries(m_site, m_context.pool);
    // Changes the entries in place before they are added, so both boxes show the prefix.
    for (SiteComboEntry& e : sites) e.text = CString("Site ") + e.text;
    AddSiteComboEntries(m_pDictatorSite, sites);
    AddSiteComboEntries(m_pTransSite, sites);
    for (int n = 0; n < 6; ++n) {
        char name[21] = {};
        // A field keeps its "Field n:" caption when there is no rights object, the lookup fails or
        // the name found is empty.
        if (m_context.rights && m_context.rights->GetFieldSubst(n, name) && name[0] != '\0')
            FindWindow(IDC_EJ_FIELD1_LABEL + n)->SetLabel(WxText(name));
    }
    // They start disabled and are enabled by OnSignedOff once the box is ticked.
    for (int id : kTransControls) FindWindow(id)->Disable();
    CXDialog::OnInitDialog();
    // The layout is computed again because the captions and the box entries have changed since
    // BuildTemplate.
    Layout();
    Fit();
    return TRUE;
}

// Moves the texts and the check box between the controls and m_input, in the direction pDX gives.
// The two site boxes are not part of it; OnCreate reads them itself.
void CDlgExternalJob::DoDataExchange(CDataExchange* pDX)
{
    // The user ids and the id fields are written into the new job as typed.
    DDX_TextStoredAsTyped(pDX, IDC_EJ_DICTATOR_ID, m_input.dictatorUserId);
    DDX_Text(pDX, IDC_EJ_DATE_CREATED, m_input.dateCreated);
    DDX_Text(pDX, IDC_EJ_DATE_CLOSED, m_input.dateClosed);
    DDX_Text(pDX, IDC_EJ_LENGTH, m_input.length);
    for (int n = 0; n < 6; ++n) {
        DDX_TextStoredAsTyped(pDX, IDC_EJ_FIELD1 + n, m_input.fields[size_t(n)]);
        // Each length check directly follows the exchange of its own field, because a failed check
        // refers to the control exchanged last.
        DDV_MaxChars(pDX, m_input.fields[size_t(n)], JOB_EDIT_ID_CHARS);
    }
    DDX_Check(pDX, IDC_EJ_SIGNED_OFF, m_input.signedOff);
    DDX_TextStoredAsTyped(pDX, IDC_EJ_TRANS_ID, m_input.transUserId);
    DDX_Text(pDX, IDC_EJ_DATE_TRANS_START, m_input.dateTransStart);
    DDX_Text(pDX, IDC_EJ_DATE_TRANS_END, m_input.dateTransEnd);
}

void CDlgExternalJob::OnSignedOff()
{
    // Brings the new state of the check box into m_input.signedOff. If the exchange fails, the
    // controls stay as they were.
    if (!UpdateData(TRUE)) return;
    // Only switches the controls; texts already entered there are kept when the box is unticked.
    for (int id : kTransControls) FindWindow(id)->Enable(m_input.signedOff != 0);
}

// Collects the input, lets CreateExternalJob do the work and then acts on m_result. Unless the
// result asks to close, the dialog stays open with its entries, ready for another attempt.
void CDlgExternalJob::OnCreate()
{
    if (!UpdateData(TRUE)) return;
    // The flag is kept beside the number because a site of 0 alone could not be told from no
    // selection.
    m_input.dictatorSiteSelected = m_pDictatorSite->GetSelection() != wxNOT_FOUND;
    m_input.dictatorSite = m_input.dictatorSiteSelected ? int32_t(m_pDictatorSite->GetCurData()) : 0;
    m_input.transSiteSelected = m_pTransSite->GetSelection() != wxNOT_FOUND;
    m_input.transSite = m_input.transSiteSelected ? int32_t(m_pTransSite->GetCurData()) : 0;
    // Owns the wrappers while edits holds plain pointers to them, so it must live until
    // CreateExternalJob has returned.
    std::vector<std::unique_ptr<CWxEditControl>> owned;
    ExternalJobControls edits{};
    // Fills one slot for one control. A slot whose id has no text control stays as initialized.
    auto wrap = [&](int slot, int id) {
        if (wxTextCtrl* t = Edit(id)) {
            owned.push_back(std::make_unique<CWxEditControl>(t));
            edits[size_t(slot)] = owned.back().get();
        }
    };
    wrap(EJC_DICTATOR_ID, IDC_EJ_DICTATOR_ID);
    // The field slots are addressed by offset like the ids, so both sequences must keep the same
    // order.
    for (int n = 0; n < 6; ++n) wrap(EJC_FIELD1 + n, IDC_EJ_FIELD1 + n);
    wrap(EJC_DATE_CREATED, IDC_EJ_DATE_CREATED);
    wrap(EJC_DATE_CLOSED, IDC_EJ_DATE_CLOSED);
    wrap(EJC_LENGTH, IDC_EJ_LENGTH);
    wrap(EJC_TRANS_ID, IDC_EJ_TRANS_ID);
    wrap(EJC_DATE_TRANS_START, IDC_EJ_DATE_TRANS_START);
    wrap(EJC_DATE_TRANS_END, IDC_EJ_DATE_TRANS_END);
    CreateExternalJob(m_input, m_context.rpc, edits, m_result);
    if (m_result.close) {
        EndDialog(IDOK);
        return;
    }
    // The job may exist although its answer was lost: the list shows it.
    if (m_result.mayExist && m_context.refreshJobList) m_context.refreshJobList();
}

// Returns what EndDialog was given: IDOK after a result that closes the dialog, IDCANCEL from the
// cancel button. The detailed result goes away with the dialog.
int RunExternalJobDialog(int32_t reportSite, wxWindow* parent, const JobDialogContext& context)
{
    CDlgExternalJob dlg(reportSite, parent, context);
    return dlg.DoModal();
}
