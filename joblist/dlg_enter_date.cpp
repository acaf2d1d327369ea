// The enter-date dialog: its template, its statement building and its check.
#include "joblist/dlg_enter_date.h"

#include "ui/date_entry.h"
#include "ui/wx_data_exchange.h"
#include "ui/wx_data_exchange_controls.h"
#include "ui/wx_edit_control.h"
#include "ui/wx_text.h"

#include <wx/button.h>
#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include <cstdio>
#include <ctime>
#include <string>

// Turns a start and an end picked in date and time controls into a text range statement, and
// checks that statement when OK is pressed. The Starting and Ending buttons each read the controls
// into the members, combine the picked moment with the statement already there, and write the new
// statement back. The two statement builders are free functions that work on text alone and need
// no window. The dialog never joins date and time until EnterDateText is called, so each end is
// held as two separate members.
CString EnterDateText(const DateTimeParts& date, const DateTimeParts& time)
{
    char buffer[40];
    // Month, day and year come from the first argument and hour and minute from the second;
    // seconds are dropped. July 4, 2024 at 9:05 gives "07/04/2024 09:05", 16 characters.
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d", date.month, date.day, date.year, time.hour,
                  time.minute);
    return CString(buffer);
}

CString StartingStatement(const CString& statement, const CString& start)
{
    const std::string s = statement.GetString();
    // An open start is replaced outright, as there is no end to keep.
    if (s.empty() || s.find('>') != std::string::npos) return ">" + start;
    // An open end becomes the end of a closed range: "<02/01/2024 00:00" with start S gives "S -
    // 02/01/2024 00:00".
    if (const auto lt = s.find('<'); lt != std::string::npos)
        return start + " - " + CString(s.substr(lt + 1).c_str());
    // A closed range keeps its end and gets a new start. The split is at the first dash, which
    // works because the dates are written with slashes.
    if (const auto dash = s.find('-'); dash != std::string::npos) {
        std::string rest = s.substr(dash + 1);
        // Drops the blanks after the dash, since " - " is added again below; otherwise they would
        // grow with each press.
        rest.erase(0, rest.find_first_not_of(' '));
        return start + " - " + CString(rest.c_str());
    }
    return ">" + start;
}

CString EndingStatement(const CString& statement, const CString& end)
{
    const std::string s = statement.GetString();
    // Mirror image of StartingStatement: an open end is replaced, while ">A" becomes "A - E".
    // Pressing Starting and then Ending on an empty statement therefore gives ">S" and then "S -
    // E".
    if (s.empty() || s.find('<') != std::string::npos) return "<" + end;
    if (const auto gt = s.find('>'); gt != std::string::npos)
        return CString(s.substr(gt + 1).c_str()) + " - " + end;
    if (const auto dash = s.find('-'); dash != std::string::npos) {
        std::string head = s.substr(0, dash);
        // Cuts the blanks before the dash. If the head is blank throughout, npos + 1 wraps to 0
        // and the whole head is erased.
        head.erase(head.find_last_not_of(' ') + 1);
        return CString(head.c_str()) + " - " + end;
    }
    return "<" + end;
}

namespace {

DateTimeParts Now()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    DateTimeParts parts;
    // The C library counts years from 1900 and months from 0, so 124 and 6 mean July 2024.
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    parts.second = local.tm_sec;
    return parts;
}

}  // namespace

CDlgEnterDate::CDlgEnterDate(wxWindow* parent) : CXDialog(IDD_ENTER_DATE, parent)
{
    // One clock reading fills all four members, so start and end cannot differ by a minute that
    // passes in between.
    m_startDate = m_startTime = m_endDate = m_endTime = Now();
}

void CDlgEnterDate::BuildTemplate()
{
    // Three columns: button, date, time. Cells fill in the order of the Add calls.
    auto* grid = new wxFlexGridSizer(3, 4, 4);
    grid->Add(new wxButton(this, IDC_ENTER_DATE_STARTING, "Starting:"));
    grid->Add(new wxDatePickerCtrl(this, IDC_ENTER_DATE_START_DATE, wxDefaultDateTime, wxDefaultPosition,
                                   wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY));
    grid->Add(new wxTimePickerCtrl(this, IDC_ENTER_DATE_START_TIME));
    grid->Add(new wxButton(this, IDC_ENTER_DATE_ENDING, "Ending:"));
    grid->Add(new wxDatePickerCtrl(this, IDC_ENTER_DATE_END_DATE, wxDefaultDateTime, wxDefaultPosition,
                                   wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY));
    grid->Add(new wxTimePickerCtrl(this, IDC_ENTER_DATE_END_TIME));
    auto* statement = new wxTextCtrl(this, IDC_ENTER_DATE_STATEMENT, wxString(), wxDefaultPosition,
                                     ConvertDialogToPixels(wxSize(220, 14)));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, IDOK, "OK");
    ok->SetDefault();
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, IDCANCEL, "Cancel"));
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 0, wxALL, 7);
    all->Add(statement, 0, wxEXPAND | wxLEFT | wxRIGHT, 7);
    all->Add(buttons, 0, wxEXPAND | wxALL, 7);
    SetSizer(all);
    // FindWindow looks the buttons up by id, so the binding has to come after their creation.
    FindWindow(IDC_ENTER_DATE_STARTING)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStarting(); });
    FindWindow(IDC_ENTER_DATE_ENDING)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEnding(); });
}

BOOL CDlgEnterDate::OnInitDialog()
{
    // The caller has to set m_strCaption before the dialog is run for it to show in the title.
    SetTitle(WxText("Enter: " + m_strCaption));
    return CXDialog::OnInitDialog();
}

void CDlgEnterDate::DoDataExchange(CDataExchange* pDX)
{
    CXDialog::DoDataExchange(pDX);
    DDX_DateTimeCtrl(pDX, IDC_ENTER_DATE_START_DATE, m_startDate);
    DDX_DateTimeCtrl(pDX, IDC_ENTER_DATE_START_TIME, m_startTime);
    DDX_DateTimeCtrl(pDX, IDC_ENTER_DATE_END_DATE, m_endDate);
    DDX_DateTimeCtrl(pDX, IDC_ENTER_DATE_END_TIME, m_endTime);
    // The statement goes into the job list's query as typed.
    DDX_TextStoredAsTyped(pDX, IDC_ENTER_DATE_STATEMENT, m_strStatement);
}

void CDlgEnterDate::OnStarting()
{
    // Fetches the pickers and any hand-typed statement first; without this the button would build
    // on stale text and overwrite what was typed.
    if (!UpdateData(TRUE)) return;
    m_strStatement = StartingStatement(m_strStatement, EnterDateText(m_startDate, m_startTime));
    UpdateData(FALSE);
}

void CDlgEnterDate::OnEnding()
{
    if (!UpdateData(TRUE)) return;
    m_strStatement = EndingStatement(m_strStatement, EnterDateText(m_endDate, m_endTime));
    UpdateData(FALSE);
}

void CDlgEnterDate::OnOK()
{
    if (!UpdateData(TRUE)) return;
    auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_ENTER_DATE_STATEMENT));
    CWxEditControl edit(text);
    // The validator gets a pointer to this copy, so m_strStatement stays as typed.
    CString statement = m_strStatement;
    CString range;
    // Only an accepted range is stored and closes the dialog. On refusal the window stays open and
    // m_strRange keeps its earlier value.
    if (ValidateAndExpandDateTimeRange(&statement, text ? &edit : nullptr, &range)) {
        m_strRange = range;
        EndDialog(IDOK);
    }
}
