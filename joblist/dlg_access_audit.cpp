// The access audit search dialog's window.
#include "joblist/dlg_access_audit.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "dbclient/db_pool.h"
#include "joblist/checked_date_picker.h"
#include "platform/cstringarray.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_text.h"

namespace {

// The search edits in the order of their labels on the template.
const struct {
    // The id given to the edit control, by which GetSearch and OnReset find it again through Edit.
    int id;
    const char* label;
} kEdits[] = {
    {IDC_AUDIT_JOB_ID, "Job Id"},
    {IDC_AUDIT_DOCUMENT_ID, "Document Id"},
    {IDC_AUDIT_PATIENT_FIRST, "P. First Name"},
    {IDC_AUDIT_PATIENT_LAST, "P. Last Name"},
    {IDC_AUDIT_MRN, "MRN"},
    {IDC_AUDIT_VISIT, "Visit Id"},
    {IDC_AUDIT_ORDER, "Order"},
    {IDC_AUDIT_SITE_ID, "User Site"},
    {IDC_AUDIT_USER_ID, "User Id"},
    {IDC_AUDIT_VIEWER_FIRST, "First Name"},
    {IDC_AUDIT_VIEWER_LAST, "Last Name"},
};

// The widths of the list's columns, in heading order.
constexpr int kWidths[kAccessAuditColumnCount] = {60, 100, 75, 75, 50, 100, 75, 75, 100,
                                                  100, 75, 75, 75, 60, 100, 100, 60, 200};

// A missing control counts as an empty field; the text is handed on as UTF-8.
CString TextOf(const wxTextCtrl* edit)
{
    return edit ? CString(edit->GetValue().utf8_str().data()) : CString();
}

// Joins the day of the date picker with the time of the time picker. If a control is missing, the
// box is clear or either value is invalid, the bound is returned as constructed, with none of its
// fields filled in.
AccessAuditBound BoundOf(const CCheckedDatePicker* date, const wxTimePickerCtrl* time)
{
    AccessAuditBound b;
    if (!date || !time || !date->IsChecked())
        return b;
    const wxDateTime d = date->GetValue();
    const wxDateTime t = time->GetValue();
    if (!d.IsValid() || !t.IsValid())
        return b;
    b.checked = true;
    b.year = d.GetYear();
    // wxDateTime counts months from 0, the bound from 1: March is 2 in wxDateTime and becomes 3
    // here.
    b.month = int(d.GetMonth()) + 1;
    b.day = d.GetDay();
    b.hour = t.GetHour();
    b.minute = t.GetMinute();
    b.second = t.GetSecond();
    return b;
}

}  // namespace

CDlgAccessAudit::CDlgAccessAudit(wxWindow* parent) : CXDialog(IDD_ACCESS_AUDIT, parent) {}

// Gives null both when no window has this id and when the window is not a text control, so callers
// must check the result, as TextOf and OnReset do.
wxTextCtrl* CDlgAccessAudit::Edit(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

void CDlgAccessAudit::BuildTemplate()
{
    SetTitle("Access audit search");
    SetWindowStyleFlag(GetWindowStyleFlag() | wxRESIZE_BORDER);
    // Four columns hold two label and edit pairs per row, so the eleven fields take six rows and
    // the last one is half filled.
    auto* fields = new wxFlexGridSizer(4, 4, 8);
    for (const auto& e : kEdits) {
        fields->Add(new wxStaticText(this, wxID_ANY, e.label), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(new wxTextCtrl(this, e.id, wxEmptyString, wxDefaultPosition, wxSize(140, -1)), 0, wxEXPAND);
    }
    auto* range = new wxBoxSizer(wxHORIZONTAL);
    const wxDateTime today = wxDateTime::Today();
    // Each date picker carries its check box: a clear box is no bound.
    auto bound = [&](const char* label, int dateId, int timeId, CCheckedDatePicker*& date, wxTimePickerCtrl*& time) {
        // Date and time are references to the member pointers, so this call sets m_pFromDate or
        // m_pToDate itself. The box starts checked with today's date: an untouched dialog searches
        // the current day only.
        date = new CCheckedDatePicker(this, dateId, today, true);
        time = new wxTimePickerCtrl(this, timeId, today);
        range->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        range->Add(date, 0, wxRIGHT, 4);
        range->Add(time, 0, wxRIGHT, 16);
    };
    bound("From", IDC_AUDIT_FROM_DATE, IDC_AUDIT_FROM_TIME, m_pFromDate, m_pFromTime);
    bound("to", IDC_AUDIT_TO_DATE, IDC_AUDIT_TO_TIME, m_pToDate, m_pToTime);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* search = new wxButton(this, IDC_AUDIT_SEARCH, "&Search");
    // Enter starts the search.
    search->SetDefault();
    buttons->Add(search, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_AUDIT_RESET, "&Reset"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_AUDIT_SAVE, "Sa&ve..."), 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, 1, "OK"), 0);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); }, IDC_AUDIT_SEARCH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); }, IDC_AUDIT_RESET);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, IDC_AUDIT_SAVE);

    m_pList = new CKPXListCtrl(this, IDC_AUDIT_LIST, wxDefaultPosition, wxSize(900, 300));
    m_pList->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { m_pList->SortItemsByColumn(e.GetColumn(), 0); });

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(fields, 0, wxALL, 10);
    all->Add(range, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    all->Add(m_pList, 1, wxLEFT | wxRIGHT, 10);
    // Keeps free the same 30 pixels below the list that OnSize leaves there when it places the
    // list itself.
    all->AddSpacer(30);
    SetSizerAndFit(all);

    // The accelerator table: the dialog handles the two fitting commands;
    // keys reach it from whichever control has the focus.
    wxAcceleratorEntry keys[2];
    keys[0].Set(wxACCEL_NORMAL, WXK_F2, ID_AUDIT_FIT_TO_DATA);
    keys[1].Set(wxACCEL_SHIFT, WXK_F2, ID_AUDIT_FIT_WITH_HEADER);
    SetAcceleratorTable(wxAcceleratorTable(2, keys));
    // Accelerator keys arrive as menu events carrying the command id, so these bindings serve the
    // keys although the dialog has no menu.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_pList->SizeToFit(0); }, ID_AUDIT_FIT_TO_DATA);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_pList->SizeToFit(1); }, ID_AUDIT_FIT_WITH_HEADER);
    Bind(wxEVT_SIZE, &CDlgAccessAudit::OnSize, this);
}

BOOL CDlgAccessAudit::OnInitDialog()
{
    CXDialog::OnInitDialog();
    const std::vector<CString> headings = AccessAuditHeadings();
    // The headings and kWidths are read by the same index, so both need kAccessAuditColumnCount
    // entries in the same order.
    for (int c = 0; c < kAccessAuditColumnCount; ++c) m_pList->AddColumn(headings[size_t(c)].GetString(), kWidths[c], 0);
    // From here on OnSize places the list; size events that came earlier only ran the sizer's
    // layout.
    m_bInitComplete = true;
    wxDateTime from = wxDateTime::Today();
    wxDateTime to = from;
    // With both date pickers on today, the range runs from 00:00:00 to 23:59:59. Only the time of
    // these two values counts, because BoundOf takes the day from the date picker.
    to.SetHour(23).SetMinute(59).SetSecond(59);
    m_pFromTime->SetValue(from);
    m_pToTime->SetValue(to);
    return TRUE;
}

wxCheckBox* CDlgAccessAudit::GetDateCheck(int which) const
{
    const CCheckedDatePicker* date = GetDateBound(which);
    return date ? date->GetCheckBox() : nullptr;
}

wxDatePickerCtrl* CDlgAccessAudit::GetDatePicker(int which) const
{
    const CCheckedDatePicker* date = GetDateBound(which);
    return date ? date->GetDatePicker() : nullptr;
}

// Reads the controls afresh on each call and keeps nothing, so a search uses what the fields show
// at that moment. The field labelled "User Site" goes into siteId.
AccessAuditSearch CDlgAccessAudit::GetSearch() const
{
    AccessAuditSearch s;
    s.jobId = TextOf(Edit(IDC_AUDIT_JOB_ID));
    s.documentId = TextOf(Edit(IDC_AUDIT_DOCUMENT_ID));
    s.patientFirstName = TextOf(Edit(IDC_AUDIT_PATIENT_FIRST));
    s.patientLastName = TextOf(Edit(IDC_AUDIT_PATIENT_LAST));
    s.mrn = TextOf(Edit(IDC_AUDIT_MRN));
    s.visit = TextOf(Edit(IDC_AUDIT_VISIT));
    s.orderId = TextOf(Edit(IDC_AUDIT_ORDER));
    s.siteId = TextOf(Edit(IDC_AUDIT_SITE_ID));
    s.userId = TextOf(Edit(IDC_AUDIT_USER_ID));
    s.viewerFirstName = TextOf(Edit(IDC_AUDIT_VIEWER_FIRST));
    s.viewerLastName = TextOf(Edit(IDC_AUDIT_VIEWER_LAST));
    s.from = BoundOf(m_pFromDate, m_pFromTime);
    s.to = BoundOf(m_pToDate, m_pToTime);
    return s;
}

// The list is emptied before the query runs, so the rows of an earlier search are gone even when
// the new one finds nothing.
void CDlgAccessAudit::OnSearch()
{
    m_pList->ResetContent();
    wxBusyCursor wait;
    for (const AccessAuditRow& row : RunAccessAuditSearch(GetGlobalPool(), GetSearch())) {
        CStringArray texts;
        for (const CString& t : row.texts) texts.Add(t);
        // The item data is the audit row's own id rather than a position, so it stays right when
        // the columns are sorted. The texts must stand in heading order.
        m_pList->AddRow(LIST_ITEM_DATA(row.uniqueId), texts, kAccessAuditColumnCount, 0);
    }
}

// Clears the seven job and patient fields. The four user fields, both time bounds and the rows
// already listed stay as they are.
void CDlgAccessAudit::OnReset()
{
    // ChangeValue, unlike SetValue, sends no text event.
    for (int id : {IDC_AUDIT_JOB_ID, IDC_AUDIT_DOCUMENT_ID, IDC_AUDIT_PATIENT_FIRST, IDC_AUDIT_PATIENT_LAST,
                   IDC_AUDIT_MRN, IDC_AUDIT_VISIT, IDC_AUDIT_ORDER})
        if (wxTextCtrl* edit = Edit(id)) edit->ChangeValue(wxEmptyString);
}

void CDlgAccessAudit::OnSave()
{
    // A file that cannot be written is reported by the list's export (path
    // and reason): a silent failure would leave the user believing the
    // audit rows were saved.  The file is written whole or not at all.
    m_pList->SaveAsCSV("DocketryAccessAudit.CSV", 1);
}

// The event is not skipped, so wxWidgets' default size handling does not follow; the handler has
// to run the sizer itself. Layout comes first because the list's top-left corner is read from the
// sizer's result.
void CDlgAccessAudit::OnSize(wxSizeEvent& event)
{
    // The sizer places the other controls; the list is placed here after it.
    Layout();
    if (!m_bInitComplete || !m_pList)
        return;
    // The list keeps its top-left corner, fills the client width less 20
    // pixels and ends 30 pixels above the window's bottom edge.
    const wxPoint topLeft = m_pList->GetPosition();
    const wxSize client = GetClientSize();
    const int bottom = client.GetHeight() - 30;
    // With a client area of 920 by 600 and the list at (10, 200), the bottom is 570 and the list
    // becomes 900 by 370. In a window only 200 high the difference would be 170 - 200 = -30, which
    // the lower limit turns into a height of 0.
    m_pList->SetSize(topLeft.x, topLeft.y, client.GetWidth() - 20, std::max(0, bottom - topLeft.y));
}

// DoModal returns only once the dialog has been closed, so the dialog can live on the stack.
void ShowAccessAuditDialog()
{
    CDlgAccessAudit dialog(nullptr);
    dialog.DoModal();
}
