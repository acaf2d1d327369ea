// The report sheet's users-and-dates and id-field pages: controls filled
// from the record when first shown; the checks and writes are those of
// report_sheet_rules.
#include "joblist/report_page_criteria.h"

#include "joblist/job_flags_dlg.h"
#include "joblist/report_sheet.h"
#include "joblist/site_selection.h"
#include "joblist/site_selection_dlg.h"
#include "ui/wx_date_time_dialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// One line of the users-and-dates page: its caption and the control ids of its edit and its "..."
// button.
struct Row {
    const char* caption;
    int edit;
    int button;  // 0: none
};
// A row's position in these tables is also its index in m_values and in the control arrays. Row 1
// here, "Trans. Site:", is filled from m_values.sites[1], and its button 1156 calls PickSites(1).
// Reordering a table without the matching value arrays would put captions on the wrong criteria.
const Row kSiteRows[4] = {{"Dictator Site:", 1053, 1193},
                          {"Trans. Site:", 1056, 1156},
                          {"Proxy Dictator Site:", 1054, 1154},
                          {"Proxy Transcriptionist Site:", 1055, 1155}};
const Row kUserRows[4] = {
    {"Dictator Id:", 1166, 0}, {"Trans. Id:", 1181, 0}, {"Proxy Dictator Id:", 1177, 0}, {"Proxy Trans. Id:", 1178, 0}};
const Row kDateRows[7] = {{"D/T Dictation Created:", 1167, 1168},     {"D/T Dictation Closed:", 1169, 1170},
                          {"D/T Transcription Began:", 1171, 1172},   {"D/T Trancription Completed:", 1173, 1174},
                          {"D/T Purged:", 1175, 1176},                {"D/T Source Closed:", 1179, 1182},
                          {"Target Time:", 1183, 1190}};

// Fills two cells of the grid, caption and edit. In a three-column grid the caller must add a
// third cell, a button or a spacer, before the next row; otherwise the next caption slides into
// the button column. Typing is capped at REPORT_CRITERION_MAX until the caller sets another limit.
wxTextCtrl* AddRow(wxWindow* parent, wxFlexGridSizer* grid, const char* caption, int id, long style = 0)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(190, -1), style);
    edit->SetMaxLength(REPORT_CRITERION_MAX);
    grid->Add(edit, 1, wxEXPAND);
    return edit;
}

// Record text is taken as UTF-8 on its way to the controls, and FromWx turns it back into UTF-8.
// Both directions must use the same encoding, or text outside ASCII would change just by showing
// the page and leaving it.
wxString Wx(const CString& s)
{
    return wxString::FromUTF8(s.GetString());
}

CString FromWx(const wxTextCtrl* edit)
{
    return CString(edit->GetValue().utf8_str().data());
}

}  // namespace

CNewReportUsersAndDatesPage::CNewReportUsersAndDatesPage() : CXPropertyPage("Users and Dates") {}

void CNewReportUsersAndDatesPage::BuildTemplate()
{
    // Sites and users on the left, dates on the right; every site and date
    // has its "..." button.
    auto* grid = new wxFlexGridSizer(3, 4, 6);
    auto* dates = new wxFlexGridSizer(3, 4, 6);
    for (int i = 0; i < 4; ++i) {
        m_pSites[i] = AddRow(this, grid, kSiteRows[i].caption, kSiteRows[i].edit, wxTE_READONLY);
        // Zero lifts the limit set by AddRow. The edit is read-only and shows a formatted
        // description of the sites, whose length is not that of the stored criterion.
        m_pSites[i]->SetMaxLength(0);
        auto* pick = new wxButton(this, kSiteRows[i].button, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        // The index is captured by value because the handler runs long after the loop variable is
        // gone.
        pick->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { PickSites(i); });
        grid->Add(pick);
        m_pUsers[i] = AddRow(this, grid, kUserRows[i].caption, kUserRows[i].edit);
        grid->AddSpacer(0);
    }
    for (int i = 0; i < 7; ++i) {
        m_pDates[i] = AddRow(this, dates, kDateRows[i].caption, kDateRows[i].edit);
        auto* pick = new wxButton(this, kDateRows[i].button, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        pick->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { PickDateRange(i); });
        dates->Add(pick);
    }
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    all->Add(grid, 0, wxALL, 8);
    all->Add(dates, 0, wxALL, 8);
    SetSizer(all);
}

// Copies the report record into m_values and from there into the controls. Later edits stay in the
// page until OnKillActive writes them back to the record.
BOOL CNewReportUsersAndDatesPage::OnInitDialog()
{
    CNewReportSheet* sheet = ReportSheetOf(this);
    ReadUsersAndDates(*sheet->GetReport(), &m_values);
    for (int i = 0; i < 4; ++i) {
        // Each site criterion exists in two forms: m_values.sites holds the selection itself,
        // m_siteTexts the readable text made from it with the site pool. Only the readable form
        // goes into the edit, so the selection can't be read back from the control.
        m_siteTexts[i] = FormatSiteSelectionText(sheet->GetEnvironment().pool, m_values.sites[i]);
        m_pSites[i]->ChangeValue(Wx(m_siteTexts[i]));
        m_pUsers[i]->ChangeValue(Wx(m_values.users[i]));
    }
    for (int i = 0; i < 7; ++i)
        m_pDates[i]->ChangeValue(Wx(m_values.dates[i]));
    CXPropertyPage::OnInitDialog();
    m_bInitialized = 1;
    return TRUE;
}

// The dialog works on a copy, so Cancel leaves both the selection and its shown text as they were.
// On OK the two are replaced together, which keeps the edit in step with m_values.
void CNewReportUsersAndDatesPage::PickSites(int index)
{
    CNewReportSheet* sheet = ReportSheetOf(this);
    CString copy = m_values.sites[index];
    CSiteSelectionDlg dlg(sheet->GetEnvironment().pool, &copy, sheet->GetSite(), -1, nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    m_values.sites[index] = copy;
    m_siteTexts[index] = FormatSiteSelectionText(sheet->GetEnvironment().pool, copy);
    m_pSites[index]->ChangeValue(Wx(m_siteTexts[index]));
}

void CNewReportUsersAndDatesPage::PickDateRange(int index)
{
    // The picker starts from the text the edit shows, typed or loaded; on
    // OK its range text replaces it, on Cancel the edit keeps what it had.
    m_values.dates[index] = FromWx(m_pDates[index]);
    CString copy = m_values.dates[index];
    CDlgDateTimePicker dlg(copy, nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    m_values.dates[index] = copy;
    m_pDates[index]->ChangeValue(Wx(copy));
}

// Gathers the page into a local copy, has it checked, and only then updates m_values and the
// report record. A failed check returns FALSE with both unchanged.
BOOL CNewReportUsersAndDatesPage::OnKillActive()
{
    // Starting from m_values brings the site selections along, since their edits hold only display
    // text; users and dates are then overwritten with what the edits contain.
    UsersAndDatesValues values = m_values;
    for (int i = 0; i < 4; ++i)
        values.users[i] = FromWx(m_pUsers[i]);
    for (int i = 0; i < 7; ++i)
        values.dates[i] = FromWx(m_pDates[i]);
    // One wrapper per edit: slots 0 to 3 are sites, 4 to 7 users and 8 to 14 dates, so 4 + 4 + 7 =
    // 15. The array owns the wrappers while e holds plain pointers to them, so it has to live
    // until the check has returned.
    std::unique_ptr<CWxEditControl> edits[15];
    UsersAndDatesEdits e;
    for (int i = 0; i < 4; ++i) {
        edits[i] = std::make_unique<CWxEditControl>(m_pSites[i]);
        edits[4 + i] = std::make_unique<CWxEditControl>(m_pUsers[i]);
        e.sites[i] = edits[i].get();
        e.users[i] = edits[4 + i].get();
    }
    for (int i = 0; i < 7; ++i) {
        edits[8 + i] = std::make_unique<CWxEditControl>(m_pDates[i]);
        e.dates[i] = edits[8 + i].get();
    }
    if (!CheckUsersAndDates(&values, e))
        return FALSE;
    // The checked copy is stored, not the raw control text, because the check receives it by
    // pointer and can adjust it.
    m_values = values;
    WriteUsersAndDates(m_values, ReportSheetOf(this)->GetReport());
    return CXPropertyPage::OnKillActive();
}

CNewReportIdFieldsPage::CNewReportIdFieldsPage() : CXPropertyPage("Id Fields") {}

void CNewReportIdFieldsPage::BuildTemplate()
{
    // Job id, length, priority and the id fields on the left; the rest on
    // the right.
    auto* left = new wxFlexGridSizer(2, 4, 6);
    auto* grid = new wxFlexGridSizer(3, 4, 6);
    // The last argument tells whether the target grid has a third column to fill: false for the
    // two-column left grid, true for the right one.
    auto plainIn = [&](wxFlexGridSizer* to, const char* caption, int id, bool spacer) {
        wxTextCtrl* edit = AddRow(this, to, caption, id);
        if (spacer)
            to->AddSpacer(0);
        return edit;
    };
    auto plain = [&](const char* caption, int id) { return plainIn(grid, caption, id, true); };
    m_pJobId = plainIn(left, "Job Id:", 1165, false);
    m_pLength = plainIn(left, "Length (sec):", 1191, false);
    m_pPriority = plainIn(left, "Priority:", 1192, false);
    static const char* const kFieldCaptions[6] = {"Field 1 String:", "Field 2 String:", "Field 3 String:",
                                                  "Field 4 String:", "Field 5 String:", "Field 6 String:"};
    // The six edits take the consecutive ids 1184 to 1189, in the order of m_values.fields.
    for (int i = 0; i < 6; ++i)
        m_pFields[i] = plainIn(left, kFieldCaptions[i], 1184 + i, false);
    m_pZasState = plain("ZAS State", 1272);
    m_pZasLength = plain("ZAS C. Length", 1271);
    // Built by hand instead of through AddRow, which returns only the edit: the label is kept as
    // well so that OnInitDialog can enable or grey both together.
    m_pAccessionLabel = new wxStaticText(this, wxID_ANY, "Accession Number");
    grid->Add(m_pAccessionLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_pAccession = new wxTextCtrl(this, IDC_ID_ACCESSION);
    m_pAccession->SetMaxLength(REPORT_CRITERION_MAX);
    grid->Add(m_pAccession, 1, wxEXPAND);
    grid->AddSpacer(0);
    m_pFlags = AddRow(this, grid, "Flags", IDC_ID_FLAGS, wxTE_READONLY);
    m_pFlags->SetMaxLength(0);
    auto* pick = new wxButton(this, IDC_ID_FLAGS_PICK, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    pick->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFlags(); });
    grid->Add(pick);
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    all->Add(left, 0, wxALL, 8);
    all->Add(grid, 0, wxALL, 8);
    SetSizer(all);
}

// Follows the environment's accessionLookup setting; a page without a sheet counts as disabled.
// The cast is there because ReportSheetOf is given a non-const page, and nothing is changed
// through it.
bool CNewReportIdFieldsPage::AccessionEnabled() const
{
    const CNewReportSheet* sheet = ReportSheetOf(const_cast<CNewReportIdFieldsPage*>(this));
    return sheet && sheet->GetEnvironment().accessionLookup;
}

BOOL CNewReportIdFieldsPage::OnInitDialog()
{
    const bool accession = AccessionEnabled();
    ReadIdFields(*ReportSheetOf(this)->GetReport(), accession, &m_values);
    m_pJobId->ChangeValue(Wx(m_values.jobId));
    m_pLength->ChangeValue(Wx(m_values.length));
    m_pPriority->ChangeValue(Wx(m_values.priority));
    for (int i = 0; i < 6; ++i)
        m_pFields[i]->ChangeValue(Wx(m_values.fields[i]));
    m_pZasState->ChangeValue(Wx(m_values.zasState));
    m_pZasLength->ChangeValue(Wx(m_values.zasCorrectedLength));
    m_pAccession->ChangeValue(Wx(m_values.accession));
    m_pAccession->Enable(accession);
    m_pAccessionLabel->Enable(accession);
    m_pFlags->ChangeValue(Wx(m_values.flags));
    CXPropertyPage::OnInitDialog();
    m_bInitialized = 1;
    return TRUE;
}

// Changes only m_values and the read-only edit; the record gets the new flags when OnKillActive
// succeeds.
void CNewReportIdFieldsPage::OnFlags()
{
    CJobFlagsDlg dlg(this);
    dlg.m_strFlags = m_values.flags;
    if (dlg.DoModal() != IDOK)
        return;
    m_values.flags = dlg.m_strFlags;
    m_pFlags->ChangeValue(Wx(m_values.flags));
}

// Same order as on the users-and-dates page: collect into a copy, check, then store and write, so
// a refused value leaves the record alone.
BOOL CNewReportIdFieldsPage::OnKillActive()
{
    // The flags come along with this copy; they are not read from their edit, as OnFlags already
    // keeps m_values.flags current.
    IdFieldValues values = m_values;
    values.jobId = FromWx(m_pJobId);
    values.length = FromWx(m_pLength);
    values.priority = FromWx(m_pPriority);
    for (int i = 0; i < 6; ++i)
        values.fields[i] = FromWx(m_pFields[i]);
    values.zasState = FromWx(m_pZasState);
    values.zasCorrectedLength = FromWx(m_pZasLength);
    // With the lookup off the criterion is forced to empty, whatever the greyed edit shows, so the
    // check never sees a value the user can't edit.
    values.accession = AccessionEnabled() ? FromWx(m_pAccession) : CString();
    CWxEditControl job(m_pJobId), length(m_pLength), priority(m_pPriority), state(m_pZasState),
        corrected(m_pZasLength), accession(m_pAccession);
    // These wrappers, like the named ones above, must outlive the CheckIdFields call, because e
    // only points to them.
    std::unique_ptr<CWxEditControl> fields[6];
    IdFieldEdits e;
    e.jobId = &job;
    e.length = &length;
    e.priority = &priority;
    e.zasState = &state;
    e.zasCorrectedLength = &corrected;
    e.accession = &accession;
    for (int i = 0; i < 6; ++i) {
        fields[i] = std::make_unique<CWxEditControl>(m_pFields[i]);
        e.fields[i] = fields[i].get();
    }
    if (!CheckIdFields(&values, e))
        return FALSE;
    m_values = values;
    WriteIdFields(m_values, AccessionEnabled(), ReportSheetOf(this)->GetReport());
    return CXPropertyPage::OnKillActive();
}
