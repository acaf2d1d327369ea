// The job edit dialog's window.
#include "joblist/dlg_job_edit.h"

#include "joblist/job_dialog_buttons.h"
#include "joblist/job_dialog_texts.h"
#include "joblist/job_flags_dlg.h"
#include "joblist/quillet_sites.h"
#include "joblist/report_list_store.h"
#include "ui/sonvale_security.h"
#include "ui/wx_date_time_dialogs.h"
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
#include <memory>

// Lets a user enter changes to jobs and turns them into a change record with two masks.
// BuildTemplate makes the controls, OnInitDialog fills the site boxes and field names, and
// DoDataExchange moves the entries to and from m_input. OnOK adds the site selections and passes
// the input to DecideJobEdit, whose answer decides whether the dialog closes. The date rows are
// driven by parallel tables indexed by the same date number, so their order must agree.
const int g_jobEditDateIds[JED_COUNT] = {IDC_JE_DATE_DICT_CLOSED,     IDC_JE_DATE_DICT_CREATED,
                                         IDC_JE_DATE_PURGED,          IDC_JE_DATE_TRANS_COMPLETED,
                                         IDC_JE_DATE_TRANS_BEGIN,     IDC_JE_DATE_SOURCE_CLOSED,
                                         IDC_JE_TARGET_TIME};
// Entry d is the "..." button beside edit g_jobEditDateIds[d]; index 2, for instance, is the purge
// date in the ids, the buttons and the labels.
const int g_jobEditDatePickIds[JED_COUNT] = {IDC_JE_PICK_DICT_CLOSED,     IDC_JE_PICK_DICT_CREATED,
                                             IDC_JE_PICK_PURGED,          IDC_JE_PICK_TRANS_COMPLETED,
                                             IDC_JE_PICK_TRANS_BEGIN,     IDC_JE_PICK_SOURCE_CLOSED,
                                             IDC_JE_PICK_TARGET_TIME};

namespace {

const char* const kDateLabels[JED_COUNT] = {"Date D. Closed:",    "Date D. Created:", "Date Purged:",
                                            "Date T. Completed:", "Date T. Began:",   "Src Date D. Closed:",
                                            "Target Time:"};

wxTextCtrl* NewEdit(wxWindow* parent, int id, int limit, int width = 160)
{
    auto* edit = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(width, -1));
    // A limit of 0 leaves the edit without a length restriction.
    if (limit > 0) edit->SetMaxLength(unsigned(limit));
    return edit;
}

}  // namespace

CDlgJobEdit::CDlgJobEdit(_AudioFixedRecord& change, uint32_t& mask, uint32_t& mask2, long bias, bool transLocked,
                         int32_t reportSite, wxWindow* parent, const JobDialogContext& context)
    : CXDialog(IDD_JOB_EDIT, parent),
      m_change(change),
      m_mask(mask),
      m_mask2(mask2),
      m_bias(bias),
      m_transLocked(transLocked),
      m_reportSite(reportSite),
      m_context(context)
{
    // Both masks start empty, so nothing is marked as changed until OnOK has stored a decision.
    m_mask = 0;
    m_mask2 = 0;
}

// Null when the id is unknown or belongs to another kind of control. The wrapping in OnOK tests
// for this; the other callers use ids that BuildTemplate has created as text controls.
wxTextCtrl* CDlgJobEdit::Edit(int id) const { return dynamic_cast<wxTextCtrl*>(FindWindow(id)); }

void CDlgJobEdit::BuildTemplate()
{
    SetTitle("Edit");
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    // Left: the users and the id fields.
    auto* left = new wxFlexGridSizer(3, 4, 8);
    auto label = [this](wxFlexGridSizer* grid, const char* text, int id = wxID_ANY) {
        grid->Add(new wxStaticText(this, id, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    const long sorted = wxCB_READONLY | wxCB_DROPDOWN | wxCB_SORT;
    label(left, "Dictator Site:");
    m_pDictatorSite = new CKPXComboBox(this, IDC_JE_DICTATOR_SITE, sorted);
    m_pDictatorSite->SetMinSize(wxSize(160, -1));
    left->Add(m_pDictatorSite, 1, wxEXPAND);
    // The grid has three columns and fills them in order. A row without a third control needs this
    // empty cell, or the next label would slip up into it.
    left->AddSpacer(0);
    label(left, "Dictator UserId:");
    left->Add(NewEdit(this, IDC_JE_DICTATOR_ID, 0), 1, wxEXPAND);
    left->AddSpacer(0);
    label(left, "Transcriptionist Site:");
    m_pTransSite = new CKPXComboBox(this, IDC_JE_TRANS_SITE, sorted);
    left->Add(m_pTransSite, 1, wxEXPAND);
    left->AddSpacer(0);
    label(left, "Transcriptionist UserId:");
    left->Add(NewEdit(this, IDC_JE_TRANS_ID, 0), 1, wxEXPAND);
    left->AddSpacer(0);
    // Edit, label and check box ids are all formed by adding n, so each group of six must be
    // consecutive.
    for (int n = 0; n < 6; ++n) {
        char caption[16];
        std::snprintf(caption, sizeof caption, "Field %d:", n + 1);
        label(left, caption, IDC_JE_FIELD1_LABEL + n);
        left->Add(NewEdit(this, IDC_JE_FIELD1 + n, JOB_EDIT_ID_CHARS), 1, wxEXPAND);
        left->Add(new wxCheckBox(this, IDC_JE_CLEAR_FIELD1 + n, "Clear Field"), 0, wxALIGN_CENTER_VERTICAL);
    }
    columns->Add(left, 0, wxALL, 8);

    // Right: the dates, the numbers and the flags.
    auto* right = new wxFlexGridSizer(3, 4, 8);
    // One row per date: label, edit and picker button, taken from the three tables at the same
    // index.
    for (int d = 0; d < JED_COUNT; ++d) {
        label(right, kDateLabels[d]);
        right->Add(NewEdit(this, g_jobEditDateIds[d], 0, 140), 1, wxEXPAND);
        right->Add(new wxButton(this, g_jobEditDatePickIds[d], "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
    }
    label(right, "Priority:");
    right->Add(NewEdit(this, IDC_JE_PRIORITY, 0, 140), 1, wxEXPAND);
    right->AddSpacer(0);
    label(right, "Back Ref. Job Id:");
    right->Add(NewEdit(this, IDC_JE_BACK_REF, JOB_EDIT_BACK_REF_CHARS, 140), 1, wxEXPAND);
    right->AddSpacer(0);
    label(right, "Length:");
    right->Add(NewEdit(this, IDC_JE_LENGTH, 0, 140), 1, wxEXPAND);
    // The unit box takes the third cell of the length row, so no spacer is needed there.
    m_pUnit = new CKPXComboBox(this, IDC_JE_LENGTH_UNIT, sorted);
    right->Add(m_pUnit, 0, wxEXPAND);
    label(right, "Edit Flags:");
    // Read-only for the user; its text changes through OnPickFlags and OnClearFlags.
    auto* flags = new wxTextCtrl(this, IDC_JE_FLAGS, wxString(), wxDefaultPosition, wxSize(140, -1), wxTE_READONLY);
    right->Add(flags, 1, wxEXPAND);
    right->Add(new wxButton(this, IDC_JE_PICK_FLAGS, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
    // An empty cell on either side puts the check box in the middle column, below the flags.
    right->AddSpacer(0);
    right->Add(new wxCheckBox(this, IDC_JE_CLEAR_FLAGS, "Clear Flags"));
    right->AddSpacer(0);
    columns->Add(right, 0, wxALL, 8);

    all->Add(columns, 1, wxEXPAND);
    all->Add(JobDialogButtons(this), 0, wxEXPAND | wxALL, 8);
    SetSizer(all);

    // The handlers capture n by value, because they run long after the loop variable is gone.
    for (int n = 0; n < 6; ++n) {
        Bind(
            wxEVT_TEXT,
            [this, n](wxCommandEvent& e) {
                // Typing into a field takes back its "Clear Field".
                if (!m_reentry)
                    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(IDC_JE_CLEAR_FIELD1 + n))) box->SetValue(false);
                // Passes the event on, so that other handlers for the text change still see it.
                e.Skip();
            },
            IDC_JE_FIELD1 + n);
        Bind(
            wxEVT_CHECKBOX, [this, n](wxCommandEvent&) { OnClearField(n); }, IDC_JE_CLEAR_FIELD1 + n);
    }
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnClearFlags(); }, IDC_JE_CLEAR_FLAGS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPickFlags(); }, IDC_JE_PICK_FLAGS);
    for (int d = 0; d < JED_COUNT; ++d)
        Bind(wxEVT_BUTTON, [this, d](wxCommandEvent&) { OnPickDate(d); }, g_jobEditDatePickIds[d]);
}

BOOL CDlgJobEdit::OnInitDialog()
{
    CXDialog::OnInitDialog();
    m_pUnit->Append(WxText(JobDialogText(IDS_UNIT_LINES)));
    m_pUnit->Append(WxText(JobDialogText(IDS_UNIT_SECONDS)));
    // DDX_CBIndex exchanges the unit as a position in this box. The box is created as sorted, so
    // positions follow the displayed order and not the order of the Append calls.
    m_pUnit->SetSelection(0);
    // With the transcription side locked, its user id and site cannot be edited. OnOK ignores the
    // site as well, and DecideJobEdit is told of the lock.
    if (m_transLocked) {
        FindWindow(IDC_JE_TRANS_ID)->Disable();
        m_pTransSite->Disable();
    }
    for (int n = 0; n < 6; ++n) {
        char name[21] = {};
        // The "Field n:" caption stays when there is no rights object, no name is found or the
        // name is empty.
        if (m_context.rights && m_context.rights->GetFieldSubst(n, name) && name[0] != '\0')
            FindWindow(IDC_JE_FIELD1_LABEL + n)->SetLabel(WxText(name));
    }
    // A failed read leaves the row zeroed; the site list is then what the
    // filler finds for it.
    if (ReadSiteRecord(m_context.pool, m_reportSite, &m_site) != 0) std::memset(&m_site, 0, sizeof m_site);
    // One list serves both boxes, so the site is looked up once.
    const std::vector<SiteComboEntry> sites = LoadSiteComboEntries(m_site, m_context.pool);
    AddSiteComboEntries(m_pDictatorSite, sites);
    AddSiteComboEntries(m_pTransSite, sites);
    // Names and site entries may need more room than the template gave them, so the window is laid
    // out and sized again.
    Layout();
    Fit();
    return TRUE;
}

void CDlgJobEdit::DoDataExchange(CDataExchange* pDX)
{
    // The user ids and the id fields are written into the jobs as typed.
    DDX_TextStoredAsTyped(pDX, IDC_JE_DICTATOR_ID, m_input.dictatorUserId);
    DDX_TextStoredAsTyped(pDX, IDC_JE_TRANS_ID, m_input.transUserId);
    for (int n = 0; n < 6; ++n) {
        DDX_TextStoredAsTyped(pDX, IDC_JE_FIELD1 + n, m_input.fields[size_t(n)]);
        // Checks the field just exchanged, so it has to stay right behind that call. The edit's
        // own limit restricts typing; this checks the text as it is taken over.
        DDV_MaxChars(pDX, m_input.fields[size_t(n)], JOB_EDIT_ID_CHARS);
        DDX_Check(pDX, IDC_JE_CLEAR_FIELD1 + n, m_input.clearField[size_t(n)]);
    }
    for (int d = 0; d < JED_COUNT; ++d) DDX_Text(pDX, g_jobEditDateIds[d], m_input.dates[size_t(d)]);
    DDX_Text(pDX, IDC_JE_PRIORITY, m_input.priority);
    DDX_Text(pDX, IDC_JE_BACK_REF, m_input.backRefJobId);
    DDV_MaxChars(pDX, m_input.backRefJobId, JOB_EDIT_BACK_REF_CHARS);
    DDX_Text(pDX, IDC_JE_LENGTH, m_input.length);
    // The unit is the only box exchanged here; the site selections are read in OnOK.
    DDX_CBIndex(pDX, IDC_JE_LENGTH_UNIT, m_input.lengthUnit);
    DDX_Text(pDX, IDC_JE_FLAGS, m_input.flags);
    DDX_Check(pDX, IDC_JE_CLEAR_FLAGS, m_input.clearFlags);
}

// Ticking the box empties the field at once. Unticking it returns early and does not bring the old
// text back.
void CDlgJobEdit::OnClearField(int n)
{
    auto* box = dynamic_cast<wxCheckBox*>(FindWindow(IDC_JE_CLEAR_FIELD1 + n));
    if (!box || !box->GetValue()) return;
    // SetValue sends a text event, and the handler bound in BuildTemplate would take it for typing
    // and remove the tick just set. The flag holds that handler off until the field is empty.
    m_reentry = 1;
    Edit(IDC_JE_FIELD1 + n)->SetValue(wxString());
    m_input.fields[size_t(n)] = "";
    m_reentry = 0;
}

void CDlgJobEdit::OnClearFlags()
{
    auto* box = dynamic_cast<wxCheckBox*>(FindWindow(IDC_JE_CLEAR_FLAGS));
    if (!box || !box->GetValue()) return;
    m_input.flags = "";
    // ChangeValue sends no text event, so no guard is needed here.
    Edit(IDC_JE_FLAGS)->ChangeValue(wxString());
}

void CDlgJobEdit::OnPickFlags()
{
    CJobFlagsDlg dlg(this);
    // The picker starts from the flags now shown. Cancelling it leaves both the text and the check
    // box untouched.
    dlg.m_strFlags = TextFromWx(Edit(IDC_JE_FLAGS)->GetValue());
    if (dlg.DoModal() != IDOK) return;
    // New flags and "Clear Flags" exclude each other, so the tick is taken back. Setting the box
    // from code sends no event, so OnClearFlags does not run.
    dynamic_cast<wxCheckBox*>(FindWindow(IDC_JE_CLEAR_FLAGS))->SetValue(false);
    m_input.flags = dlg.m_strFlags;
    Edit(IDC_JE_FLAGS)->ChangeValue(WxText(dlg.m_strFlags));
}

void CDlgJobEdit::OnPickDate(int date)
{
    // The number indexes g_jobEditDateIds, so anything outside 0 to JED_COUNT - 1 is ignored.
    if (date < 0 || date >= JED_COUNT) return;
    CBasicDateTimeSelector selector(nullptr);
    if (selector.DoModal() != IDOK) return;
    // Only the control is changed; the date reaches m_input with the next UpdateData(TRUE).
    Edit(g_jobEditDateIds[date])->ChangeValue(WxText(selector.m_strResult));
}

// Gathers the whole input, has DecideJobEdit judge it and stores the outcome. A refused edit keeps
// the dialog open so that the entries can be corrected.
void CDlgJobEdit::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // The flag separates "no site chosen" from a site number of 0.
    m_input.dictatorSiteSelected = m_pDictatorSite->GetSelection() != wxNOT_FOUND;
    m_input.dictatorSite = m_input.dictatorSiteSelected ? int32_t(m_pDictatorSite->GetCurData()) : 0;
    // A locked transcription side counts as not selected, whatever the disabled box shows, and its
    // site is then passed as 0.
    m_input.transSiteSelected = !m_transLocked && m_pTransSite->GetSelection() != wxNOT_FOUND;
    m_input.transSite = m_input.transSiteSelected ? int32_t(m_pTransSite->GetCurData()) : 0;
    // Keeps the wrappers alive while edits points to them; it must not be destroyed before
    // DecideJobEdit returns.
    std::vector<std::unique_ptr<CWxEditControl>> owned;
    JobEditControls edits{};
    auto wrap = [&](int slot, int id) {
        if (wxTextCtrl* t = Edit(id)) {
            owned.push_back(std::make_unique<CWxEditControl>(t));
            edits[size_t(slot)] = owned.back().get();
        }
    };
    wrap(JEC_DICTATOR_ID, IDC_JE_DICTATOR_ID);
    wrap(JEC_TRANS_ID, IDC_JE_TRANS_ID);
    for (int n = 0; n < 6; ++n) wrap(JEC_FIELD1 + n, IDC_JE_FIELD1 + n);
    wrap(JEC_PRIORITY, IDC_JE_PRIORITY);
    // Relies on the date slots following JEC_DATE1 in the same order as the id table.
    for (int d = 0; d < JED_COUNT; ++d) wrap(JEC_DATE1 + d, g_jobEditDateIds[d]);
    wrap(JEC_LENGTH, IDC_JE_LENGTH);
    wrap(JEC_BACK_REF, IDC_JE_BACK_REF);
    JobEditResult result;
    const bool accepted = DecideJobEdit(m_input, m_bias, m_transLocked, edits, result);
    // Each attempt replaces what the one before left.
    m_change = result.change;
    m_mask = result.mask;
    m_mask2 = result.mask2;
    // The masks are stored above even when the edit is refused, so they count only if the dialog
    // ends with IDOK.
    if (accepted) EndDialog(IDOK);
}

int RunJobEditDialog(_AudioFixedRecord& change, uint32_t& mask, uint32_t& mask2, long bias, bool transLocked,
                     int32_t reportSite, wxWindow* parent, const JobDialogContext& context)
{
    CDlgJobEdit dlg(change, mask, mask2, bias, transLocked, reportSite, parent, context);
    const int r = dlg.DoModal();
    // A refused OK followed by Cancel can leave masks from that attempt, so both are cleared here.
    // The change record is not reset; with a result other than IDOK its contents mean nothing.
    if (r != IDOK) {
        mask = 0;
        mask2 = 0;
    }
    return r;
}
