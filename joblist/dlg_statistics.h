// CDlgStatistics (template 279 "Statistics"): the totals and averages of
// the dictation length, the total turnaround and the transcription
// turnaround of the jobs that the job list's report matched, as the job
// list view keeps them.  The rows it lists are StatisticsRows', plain C++.
#pragma once

#include "joblist/quillet_view.h"
#include "platform/cstring.h"
#include "ui/wx_dialog.h"

#include <cstdint>
#include <functional>
#include <vector>

class CKPXListCtrl;

constexpr UINT IDD_STATISTICS = 279;
constexpr int IDC_STATISTICS_LIST = 1255;

// A span of seconds as "%D Days, %H:%M:%S" (the plural for one day too).
CString FormatStatisticsSpan(int64_t seconds);

struct StatisticsRow {
    int index;  // 0 length, 1 turnaround, 2 transcription turnaround
    CString data, total, average;
};
// The rows whose flag is set, in that order.
std::vector<StatisticsRow> StatisticsRows(const CJobStatistics& block);

class CDlgStatistics : public CXDialog {
public:
    // The view fills the block; a test may give the filler instead.
    explicit CDlgStatistics(CQuilletView* view);
    CDlgStatistics(std::function<void(CJobStatistics&)> fill, wxWindow* parent);

    CKPXListCtrl* GetList() const { return m_pList; }

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;

private:
    std::function<void(CJobStatistics&)> m_fill;
    CKPXListCtrl* m_pList = nullptr;
};

// View > Statistics: the dialog run modally over the view's figures.
void ShowJobListStatistics(CQuilletView* view);
