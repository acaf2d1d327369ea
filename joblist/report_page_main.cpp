// The report sheet's main page: the record's name, statuses, row limit and
// sort in controls, checked and written back when the user leaves it.
#include "joblist/report_page_main.h"

#include "common/tmv_error.h"
#include "joblist/admin_groups_dlg.h"
#include "joblist/quillet_captions.h"
#include "joblist/report_sheet.h"
#include "joblist/report_sheet_rules.h"
#include "platform/message_box.h"
#include "ui/validators.h"
#include "ui/wx_edit_control.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Moves the report record's main settings into controls and back. OnInitDialog copies mask, row
// limit, sort and name from the sheet's record into members, DoDataExchange passes the name, limit
// and sort order between members and controls, and OnKillActive checks the result before it writes
// the record. The status boxes work differently: m_mask is the truth and the boxes are redrawn
// from it after a click. OnApply just asks the sheet to save, so the record must have been written
// by OnKillActive first.
const char* const kDefaultSortCaptions[QUILLET_SORT_CAPTION_ROWS] = {"Job Id", "D/T Dictated", "Priority"};

// The table's caption wins; a row whose text is empty falls back to the default for the same row.
// The row is not checked, so it must lie in 0 to QUILLET_SORT_CAPTION_ROWS - 1.
CString SortCaption(int row)
{
    if (SortCaptionTable[row][0] != '\0')
        return CString(SortCaptionTable[row]);
    return CString(kDefaultSortCaptions[row]);
}

}  // namespace

CNewReportMainPage::CNewReportMainPage() : CXPropertyPage("Main") {}

void CNewReportMainPage::BuildTemplate()
{
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, "&Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pName = new wxTextCtrl(this, IDC_REPORT_NAME);
    m_pName->SetMaxLength(REPORT_NAME_MAX);
    nameRow->Add(m_pName, 1);
    all->Add(nameRow, 0, wxEXPAND | wxALL, 8);

    auto* statuses = new wxStaticBoxSizer(wxVERTICAL, this, "Statuses");
    auto* grid = new wxGridSizer(2, 4, 4);
    for (int i = 0; i < 8; ++i) {
        const ReportStatusCheck& s = g_reportStatusChecks[i];
        m_pChecks[i] = new wxCheckBox(statuses->GetStaticBox(), s.controlId, wxString(s.caption));
        // Copied into a local so that the handler, which runs long after the loop, holds its own
        // value.
        const int32_t bit = s.bit;
        m_pChecks[i]->Bind(wxEVT_CHECKBOX, [this, bit](wxCommandEvent&) { OnStatusClicked(bit); });
        grid->Add(m_pChecks[i]);
    }
    statuses->Add(grid, 0, wxALL, 4);
    all->Add(statuses, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* maxRow = new wxBoxSizer(wxHORIZONTAL);
    maxRow->Add(new wxStaticText(this, wxID_ANY, "&Maximum jobs:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // No member keeps this control; DoDataExchange finds it by its id.
    maxRow->Add(new wxTextCtrl(this, IDC_REPORT_MAX_JOBS), 0);
    all->Add(maxRow, 0, wxALL, 8);

    auto* sortRow = new wxBoxSizer(wxHORIZONTAL);
    sortRow->Add(new wxStaticText(this, wxID_ANY, "&Sort by:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // wxCB_SORT orders the entries by caption, so a position is not a row number. With the default
    // captions "D/T Dictated" (row 1) comes first and "Job Id" (row 0) second. The row therefore
    // travels as client data.
    m_pSort = new wxChoice(this, IDC_REPORT_SORT, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_SORT);
    sortRow->Add(m_pSort, 0, wxRIGHT, 12);
    m_pAscending = new wxRadioButton(this, IDC_REPORT_ASCENDING, "Ascending", wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP);
    m_pDescending = new wxRadioButton(this, IDC_REPORT_DESCENDING, "Descending");
    sortRow->Add(m_pAscending, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    sortRow->Add(m_pDescending, 0, wxALIGN_CENTER_VERTICAL);
    all->Add(sortRow, 0, wxLEFT | wxRIGHT, 8);

    m_pGroups = new wxButton(this, IDC_REPORT_GROUPS, "&Groups...");
    m_pGroups->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGroups(); });
    all->Add(m_pGroups, 0, wxALL, 8);
    SetSizer(all);
    // The other pages are built when first shown; the sheet is laid out
    // around this one, so it is as large as the largest of them.
    SetMinSize(wxSize(900, 360));
}

BOOL CNewReportMainPage::OnInitDialog()
{
    CNewReportSheet* sheet = ReportSheetOf(this);
    const _ReportFixedRecord* r = sheet->GetReport();
    m_mask = r->DatabaseMask;
    m_nMaxJobs = r->SelectRowCount;
    m_nSortOrder = r->SortType;
    const int mode = sheet->GetMode();
    // A list that could not be read is not stored, so it is not edited
    // (viewing shows it empty).
    m_pGroups->Enable(sheet->GetEnvironment().groupsOption && mode != 5 && (mode == 2 || sheet->PrivilegesRead()));
    m_pName->Enable(mode != 5);
    // strnlen stops at the field's end, so a name that fills it without a terminator is not read
    // past.
    m_strName = CString(r->Name, int(strnlen(r->Name, sizeof r->Name)));
    for (int row = 0; row < QUILLET_SORT_CAPTION_ROWS; ++row)
        m_pSort->Append(SortCaption(row).GetString(), reinterpret_cast<void*>(intptr_t(row)));
    // A stored row above 2 is shown as row 0. The selection is then made by caption because the
    // sorted position differs from the row.
    const int selected = r->SortSelection <= 2 ? r->SortSelection : 0;
    m_pSort->SetStringSelection(SortCaption(selected).GetString());
    UpdateStatusChecks();
    CXPropertyPage::OnInitDialog();
    m_bInitialized = 1;
    return TRUE;
}

void CNewReportMainPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_TextStoredAsTyped(pDX, IDC_REPORT_NAME, m_strName);
    DDX_Text(pDX, IDC_REPORT_MAX_JOBS, m_nMaxJobs);
    // A count of jobs: 0 (no limit) or more.
    DDV_MinMaxInt(pDX, m_nMaxJobs, 0, INT_MAX);
    // On saving, Descending gives 1 and Ascending 0; with neither set the earlier value stays.
    if (pDX->m_bSaveAndValidate)
        m_nSortOrder = m_pDescending->GetValue() ? 1 : (m_pAscending->GetValue() ? 0 : m_nSortOrder);
    else if (m_nSortOrder == 1)
        m_pDescending->SetValue(true);
    else if (m_nSortOrder == 0)
        m_pAscending->SetValue(true);
}

// The click may change more than its own box, as ToggleReportStatus returns a whole new mask.
// SetValue sends no checkbox event, so the redraw does not come back here.
void CNewReportMainPage::OnStatusClicked(int32_t bit)
{
    m_mask = ToggleReportStatus(m_mask, bit);
    UpdateStatusChecks();
}

void CNewReportMainPage::UpdateStatusChecks()
{
    for (int i = 0; i < 8; ++i)
        if (m_pChecks[i])
            m_pChecks[i]->SetValue((m_mask & g_reportStatusChecks[i].bit) != 0);
}

void CNewReportMainPage::OnGroups()
{
    CNewReportSheet* sheet = ReportSheetOf(this);
    CAdminGroupsDlg dlg(sheet->GetPrivilegeList(), sheet->GetMode(), sheet->GetReport()->P_Site, nullptr);
    dlg.DoModal();
}

// The checks come before the first write, so a refused leave keeps the record as it was.
BOOL CNewReportMainPage::OnKillActive()
{
    if (!UpdateData(TRUE))
        return FALSE;
    // A copy is trimmed; m_strName keeps the text as typed.
    CString name(m_strName);
    name.Trim();
    CWxEditControl edit(m_pName);
    if (ValidateSQLString(&name, 1, &edit, 1) != 1)
        return FALSE;
    // Statuses live in the low eight bits. A mask of 0x100 counts as none checked, and 0x103 is
    // stored as 0x03.
    if ((m_mask & 0xFF) == 0) {
        CTMVError::MessageBoxA(ReportSheetText(IDS_NO_STATUS_CHECKED), IDS_SHEET_ERROR_CAPTION, MB_OK | MB_ICONSTOP,
                               0);
        return FALSE;
    }
    _ReportFixedRecord* r = ReportSheetOf(this)->GetReport();
    // Clearing first and copying at most one byte less than the field keeps a terminator and
    // leaves no rest of a longer old name.
    std::memset(r->Name, 0, sizeof r->Name);
    std::memcpy(r->Name, name.GetString(), std::min<size_t>(size_t(name.GetLength()), sizeof r->Name - 1));
    r->DatabaseMask = m_mask & 0xFF;
    r->SelectRowCount = m_nMaxJobs;
    r->SortType = int8_t(m_nSortOrder);
    // Turns the sorted position back into the row number; no selection is stored as row 0.
    const int sel = m_pSort->GetSelection();
    r->SortSelection = uint8_t(sel == wxNOT_FOUND ? 0 : intptr_t(m_pSort->GetClientData(unsigned(sel))));
    return CXPropertyPage::OnKillActive();
}

BOOL CNewReportMainPage::OnApply()
{
    return ReportSheetOf(this)->SaveReport();
}
