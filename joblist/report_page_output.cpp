// The report sheet's output page: every column of the job list is either
// available or displayed; moves carry a column's row (and with it its
// width), and leaving the page writes the displayed columns into the
// record as "token,width,..." when the text fits its 1500 characters.
#include "joblist/report_page_output.h"

#include "common/tmv_error.h"
#include "joblist/report_sheet.h"
#include "joblist/report_sheet_rules.h"
#include "platform/message_box.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstring>

namespace {

// Lets the user split the job list's columns between an available and a displayed list. The
// vectors m_available and m_displayed are the truth: the handlers change them and call ShowLists,
// which refills both list boxes, so a list position is also a vector index. Available stays in
// strcmp order of the captions, which OnRemove relies on to find the insertion place, while the
// displayed order is the user's. StoreDisplayList turns the displayed rows into the record's text
// through m_pColumns when the page is left.
bool ByCaption(const _ListCtrlDisplayItem& a, const _ListCtrlDisplayItem& b)
{
    return std::strcmp(a.szName, b.szName) < 0;
}

wxString Caption(const _ListCtrlDisplayItem& row)
{
    return wxString::FromUTF8(row.szName);
}

}  // namespace

CNewReportOutputPage::CNewReportOutputPage() : CXPropertyPage("Output") {}
CNewReportOutputPage::~CNewReportOutputPage() = default;

void CNewReportOutputPage::BuildTemplate()
{
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "A&vailable:"));
    m_pAvailable = new wxListBox(this, IDC_OUTPUT_AVAILABLE, wxDefaultPosition, wxSize(200, 260));
    left->Add(m_pAvailable, 1, wxEXPAND);
    auto* middle = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxButton(this, IDC_OUTPUT_ADD, "&>>");
    auto* remove = new wxButton(this, IDC_OUTPUT_REMOVE, "&<<");
    m_pUp = new wxButton(this, IDC_OUTPUT_UP, "&Up");
    m_pDown = new wxButton(this, IDC_OUTPUT_DOWN, "&Down");
    for (wxButton* b : {add, remove, m_pUp, m_pDown})
        middle->Add(b, 0, wxBOTTOM, 6);
    middle->Add(new wxStaticText(this, wxID_ANY, "&chars"));
    m_pWidth = new wxTextCtrl(this, IDC_OUTPUT_WIDTH, "", wxDefaultPosition, wxSize(60, -1));
    middle->Add(m_pWidth);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, "D&isplay:"));
    m_pDisplay = new wxListBox(this, IDC_OUTPUT_DISPLAY, wxDefaultPosition, wxSize(200, 260));
    right->Add(m_pDisplay, 1, wxEXPAND);
    all->Add(left, 1, wxEXPAND | wxALL, 8);
    all->Add(middle, 0, wxTOP, 24);
    all->Add(right, 1, wxEXPAND | wxALL, 8);
    SetSizer(all);

    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    m_pUp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUp(); });
    m_pDown->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDown(); });
    m_pDisplay->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnDisplaySelected(); });
    // A double-click moves a column like the button does, except in mode 2, where it does nothing.
    m_pAvailable->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        if (ReportSheetOf(this)->GetMode() != 2)
            OnAdd();
    });
    m_pDisplay->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        if (ReportSheetOf(this)->GetMode() != 2)
            OnRemove();
    });
    // The event is skipped onward because wxWidgets needs its own focus handling to run as well.
    m_pWidth->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        OnKillFocusWidth();
        e.Skip();
    });
}

BOOL CNewReportOutputPage::OnInitDialog()
{
    // Built from the full column table first; the record's text then decides which of those
    // columns are displayed. Both steps must precede FillColumnLists, which reads the two sets
    // back.
    m_pColumns = std::make_unique<CListCtrlDisplay>(QUILLET_ALL_LIST_COUNT, QuilletAllList, 0, nullptr, 0, nullptr);
    m_pColumns->SetDisplayList(ReportSheetOf(this)->GetReport()->DisplayInformation);
    FillColumnLists();
    CXPropertyPage::OnInitDialog();
    m_bInitialized = 1;
    return TRUE;
}

// Starts with the full set as available, then takes out what is displayed. With tokens 4, 7 and 9
// and a record showing 7, Available gets 4 and 9 and Display gets 7.
void CNewReportOutputPage::FillColumnLists()
{
    m_available.clear();
    m_displayed.clear();
    for (int i = 0; i < m_pColumns->GetCtrlCount(); ++i) {
        _ListCtrlDisplayItem row{};
        if (m_pColumns->GetCtrlColumn(i, &row))
            m_available.push_back(row);
    }
    for (int i = 0; i < m_pColumns->GetDisplayCount(); ++i) {
        _ListCtrlDisplayItem row{};
        if (!m_pColumns->GetDisplayColumn(i, &row))
            continue;
        m_displayed.push_back(row);
        // Columns are matched by token, so the caption and a changed width play no part.
        std::erase_if(m_available, [&](const _ListCtrlDisplayItem& a) { return a.nToken == row.nToken; });
    }
    // Sorted after the removals; the displayed rows keep the order of the record.
    std::stable_sort(m_available.begin(), m_available.end(), ByCaption);
    ShowLists(m_available.empty() ? -1 : 0, m_displayed.empty() ? -1 : 0);
}

// A selection of -1, or one outside its list, leaves that list without a selection. Callers must
// have updated the vectors before the call.
void CNewReportOutputPage::ShowLists(int availableSel, int displaySel)
{
    m_pAvailable->Clear();
    for (const auto& row : m_available)
        m_pAvailable->Append(Caption(row));
    m_pDisplay->Clear();
    for (const auto& row : m_displayed)
        m_pDisplay->Append(Caption(row));
    if (availableSel >= 0 && availableSel < int(m_available.size()))
        m_pAvailable->SetSelection(availableSel);
    if (displaySel >= 0 && displaySel < int(m_displayed.size()))
        m_pDisplay->SetSelection(displaySel);
    // SetSelection sends no event in wxWidgets, so the width box and the Up and Down buttons are
    // refreshed by hand.
    OnDisplaySelected();
}

// Shows the selected row's width, or 0 without a selection. ChangeValue is used because it sends
// no text event.
void CNewReportOutputPage::OnDisplaySelected()
{
    UpdateUpDown();
    const int sel = m_pDisplay->GetSelection();
    m_nWidth = sel == wxNOT_FOUND ? 0 : m_displayed[size_t(sel)].nWidth;
    m_pWidth->ChangeValue(wxString::Format("%d", m_nWidth));
}

void CNewReportOutputPage::UpdateUpDown()
{
    const int sel = m_pDisplay->GetSelection();
    const UpDownState s = ComputeUpDown(ReportSheetOf(this)->GetMode(), int(m_displayed.size()),
                                        sel == wxNOT_FOUND ? -1 : sel);
    wxWindow* focus = wxWindow::FindFocus();
    if (!s.up && focus == m_pUp && s.down)
        m_pDown->SetFocus();
    if (!s.down && focus == m_pDown && s.up)
        m_pUp->SetFocus();
    m_pUp->Enable(s.up);
    m_pDown->Enable(s.down);
}

void CNewReportOutputPage::OnAdd()
{
    const int sel = m_pAvailable->GetSelection();
    if (sel == wxNOT_FOUND)
        return;
    // A copy, since the erase below would destroy the row a reference points to.
    const _ListCtrlDisplayItem row = m_available[size_t(sel)];
    m_available.erase(m_available.begin() + sel);
    // Takes the count after the erase together with the old position.
    const int availableSel = SelectionAfterDelete(int(m_available.size()), sel);
    // The column goes below the selected displayed row, or to the top without a selection. With
    // row 1 selected it lands at 2, and as it becomes the selection, the next one added follows at
    // 3.
    const int at = m_displayed.empty() ? 0
                   : m_pDisplay->GetSelection() == wxNOT_FOUND ? 0
                                                               : m_pDisplay->GetSelection() + 1;
    m_displayed.insert(m_displayed.begin() + at, row);
    ShowLists(availableSel, at);
}

void CNewReportOutputPage::OnRemove()
{
    const int sel = m_pDisplay->GetSelection();
    if (sel == wxNOT_FOUND)
        return;
    // Not const: the column's own row overwrites this copy below, which drops a width the user had
    // set.
    _ListCtrlDisplayItem row = m_displayed[size_t(sel)];
    m_displayed.erase(m_displayed.begin() + sel);
    const int displaySel = SelectionAfterDelete(int(m_displayed.size()), sel);
    // Back to the column's own row, with its default width.
    m_pColumns->GetCtrlColumnByToken(row.nToken, &row);
    // Needs m_available sorted by the same ByCaption. Putting "Length" back between "Job Id" and
    // "Priority" gives position 1. The index is taken before the insert, which may invalidate the
    // iterator.
    const auto at = std::upper_bound(m_available.begin(), m_available.end(), row, ByCaption);
    const int availableSel = int(at - m_available.begin());
    m_available.insert(at, row);
    ShowLists(availableSel, displaySel);
}

void CNewReportOutputPage::OnUp()
{
    const int sel = m_pDisplay->GetSelection();
    if (sel == wxNOT_FOUND || sel == 0)
        return;
    // Whole rows are swapped, so the width moves with its column; the selection follows the moved
    // row.
    std::swap(m_displayed[size_t(sel)], m_displayed[size_t(sel - 1)]);
    ShowLists(m_pAvailable->GetSelection(), sel - 1);
}

void CNewReportOutputPage::OnDown()
{
    const int sel = m_pDisplay->GetSelection();
    // The last row cannot go down: with three rows and row 2 selected, 3 >= 3 returns.
    if (sel == wxNOT_FOUND || sel + 1 >= int(m_displayed.size()))
        return;
    std::swap(m_displayed[size_t(sel)], m_displayed[size_t(sel + 1)]);
    ShowLists(m_pAvailable->GetSelection(), sel + 1);
}

// Writes the parsed width into the row selected at this moment; without a selection just m_nWidth
// changes.
void CNewReportOutputPage::OnKillFocusWidth()
{
    m_nWidth = ParseWidthText(m_pWidth->GetValue().utf8_str());
    const int sel = m_pDisplay->GetSelection();
    if (sel != wxNOT_FOUND)
        m_displayed[size_t(sel)].nWidth = m_nWidth;
}

// Returns 1 when the page may be left and 0 when it must stay. Mode 2 leaves the record untouched.
int CNewReportOutputPage::StoreDisplayList()
{
    CNewReportSheet* sheet = ReportSheetOf(this);
    if (sheet->GetMode() == 2)
        return 1;
    // Takes over a width still being typed, since the box may not have lost the focus yet.
    OnKillFocusWidth();
    if (m_displayed.empty()) {
        CTMVError::MessageBoxA(ReportSheetText(IDS_NO_COLUMNS_SELECTED), IDS_SHEET_ERROR_CAPTION,
                               MB_OK | MB_ICONSTOP, 0);
        return 0;
    }
    std::vector<std::pair<int, int>> pairs;
    for (const auto& row : m_displayed)
        pairs.push_back({row.nToken, row.nWidth});
    const CString text = BuildDisplayListText(pairs);
    // Checked before m_pColumns is changed, so a text that is too long alters neither it nor the
    // record.
    if (text.GetLength() > REPORT_DISPLAY_MAX) {
        ShowMessageBox(nullptr, "Selected number of columns exceed current display capacity. Remove columns.", "Error",
                       MB_OK | MB_ICONSTOP);
        return 0;
    }
    m_pColumns->SetDisplayList(text);
    _ReportFixedRecord* r = sheet->GetReport();
    // Zeroed and as large as the record's field. The record is overwritten after a successful
    // read, and copying the whole buffer leaves no tail of an older, longer list.
    char buffer[sizeof r->DisplayInformation] = {};
    if (!m_pColumns->GetDisplayList(buffer, int(sizeof buffer)))
        return 0;
    std::memcpy(r->DisplayInformation, buffer, sizeof buffer);
    return 1;
}

BOOL CNewReportOutputPage::OnKillActive()
{
    if (!StoreDisplayList())
        return FALSE;
    return CXPropertyPage::OnKillActive();
}

// Nothing is stored here, as OnKillActive has the job of writing the list into the record.
BOOL CNewReportOutputPage::OnApply()
{
    return CXPropertyPage::OnApply();
}
