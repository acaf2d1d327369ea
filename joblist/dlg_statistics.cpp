// The statistics dialog's rows and window.
#include "joblist/dlg_statistics.h"

#include "joblist/job_dialog_buttons.h"
#include "joblist/job_dialog_texts.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_text.h"

#include <wx/toplevel.h>
#include <wx/sizer.h>

#include <cstdio>
#include <cstdlib>

// Turns spans of seconds into texts and shows them as up to three rows of totals and averages. The
// figures come through m_fill, which asks the view or is given by the caller; OnInitDialog calls
// it once, has StatisticsRows pick the rows, and then fits columns and window to the texts. A
// span's sign is taken off before the divisions and put back in front, so -90061 seconds read "-1
// Days, 01:01:01".
CString FormatStatisticsSpan(int64_t seconds)
{
    const bool negative = seconds < 0;
    const long long s = negative ? -static_cast<long long>(seconds) : static_cast<long long>(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%s%lld Days, %02lld:%02lld:%02lld", negative ? "-" : "", s / 86400,
                  s / 3600 % 24, s / 60 % 60, s % 60);
    return text;
}

// The index names the kind of figure, not the position. With only transcriptionShown set, the
// single row stands first in the result but still has index 2.
std::vector<StatisticsRow> StatisticsRows(const CJobStatistics& b)
{
    std::vector<StatisticsRow> rows;
    if (b.lengthShown)
        rows.push_back({0, "Total Seconds", FormatStatisticsSpan(b.totalLength), FormatStatisticsSpan(b.averageLength)});
    if (b.turnaroundShown)
        rows.push_back({1, "Total Turn Around Time", FormatStatisticsSpan(b.totalTurnaround),
                        FormatStatisticsSpan(b.averageTurnaround)});
    if (b.transcriptionShown)
        rows.push_back({2, "Total TRN Time", FormatStatisticsSpan(b.totalTranscription),
                        FormatStatisticsSpan(b.averageTranscription)});
    return rows;
}

namespace {

// Gives null when there is no view or its list does not exist yet; the dialog is then made without
// a parent.
wxWindow* ViewWindow(CQuilletView* view) { return view && view->GetList() ? wxGetTopLevelParent(view->GetList()) : nullptr; }

}  // namespace

// The filler keeps the bare view pointer, so the view must live until OnInitDialog has run. With a
// null view the block stays as constructed.
CDlgStatistics::CDlgStatistics(CQuilletView* view)
    : CXDialog(IDD_STATISTICS, ViewWindow(view)), m_fill([view](CJobStatistics& b) {
          if (view) view->GetStatistics(b);
      })
{
}

CDlgStatistics::CDlgStatistics(std::function<void(CJobStatistics&)> fill, wxWindow* parent)
    : CXDialog(IDD_STATISTICS, parent), m_fill(std::move(fill))
{
}

void CDlgStatistics::BuildTemplate()
{
    SetTitle("Statistics");
    auto* all = new wxBoxSizer(wxVERTICAL);
    m_pList = new CKPXListCtrl(this, IDC_STATISTICS_LIST, wxDefaultPosition, wxSize(380, 110),
                               wxLC_REPORT | wxLC_SINGLE_SEL);
    all->Add(m_pList, 1, wxEXPAND | wxALL, 8);
    // The only button, "&Close", carries the OK id.
    all->Add(JobDialogButtons(this, false), 0, wxEXPAND | wxALL, 8);
    SetSizer(all);
    if (wxWindow* ok = FindWindow(IDOK)) ok->SetLabel("&Close");
}

BOOL CDlgStatistics::OnInitDialog()
{
    CXDialog::OnInitDialog();
    m_pList->SetOwnerDraw();
    m_pList->AddColumn(JobDialogText(IDS_STAT_DATA), 160, 0);
    m_pList->AddColumn(JobDialogText(IDS_STAT_TOTAL), 100, 0);
    m_pList->AddColumn(JobDialogText(IDS_STAT_AVERAGE), 100, 0);
    m_pList->ResizeLastColumnToFit();
    CJobStatistics block;
    // Calling an empty std::function would throw, so a dialog given no filler works on the block
    // as constructed.
    if (m_fill) m_fill(block);
    for (const StatisticsRow& row : StatisticsRows(block)) {
        m_pList->AddRow(LIST_ITEM_DATA(row.index), 0, 3, static_cast<const char*>(row.data),
                        static_cast<const char*>(row.total), static_cast<const char*>(row.average));
        // A column narrower than its texts is widened to show them whole.
        const CString texts[] = {row.data, row.total, row.average};
        for (int c = 0; c < 3; ++c) {
            // The 16 pixels are room beside the text. Columns are only ever widened here, so the
            // longest text of all rows decides.
            const int wanted = m_pList->GetTextExtent(WxText(texts[c])).GetWidth() + 16;
            if (m_pList->GetColumnWidth(c) < wanted) m_pList->SetColumnWidth(c, wanted);
        }
    }
    // The list needs its three columns plus 8 pixels: widths of 200, 120 and 120 ask for 448. Only
    // the minimum width is raised, and Fit then lets the sizer enlarge the dialog to match.
    int width = 8;
    for (int c = 0; c < 3; ++c) width += m_pList->GetColumnWidth(c);
    if (width > m_pList->GetMinSize().GetWidth()) {
        m_pList->SetMinSize(wxSize(width, m_pList->GetMinSize().GetHeight()));
        Fit();
    }
    // The last column is fitted again because the widening and Fit may have changed the space left
    // for it.
    m_pList->ResizeLastColumnToFit();
    return TRUE;
}

void ShowJobListStatistics(CQuilletView* view)
{
    CDlgStatistics dlg(view);
    dlg.DoModal();
}
