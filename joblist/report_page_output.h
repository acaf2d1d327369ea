// CNewReportOutputPage: the report sheet's "Output" page: the job list's
// columns available and displayed, their order and widths, stored as the
// record's column list when the user leaves the page.
#pragma once

#include "ui/list_ctrl_display.h"
#include "ui/wx_property_sheet.h"

#include <memory>
#include <vector>

class wxButton;
class wxListBox;
class wxTextCtrl;

constexpr UINT IDD_REPORT_OUTPUT = 283;
constexpr int IDC_OUTPUT_AVAILABLE = 1001;
constexpr int IDC_OUTPUT_DISPLAY = 1009;
constexpr int IDC_OUTPUT_ADD = 1063;
constexpr int IDC_OUTPUT_REMOVE = 1012;
constexpr int IDC_OUTPUT_UP = 1015;
constexpr int IDC_OUTPUT_DOWN = 1019;
constexpr int IDC_OUTPUT_WIDTH = 1020;

class CNewReportOutputPage : public CXPropertyPage {
public:
    CNewReportOutputPage();
    ~CNewReportOutputPage() override;

    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnKillFocusWidth();
    void OnDisplaySelected();

    wxListBox* GetAvailableList() const { return m_pAvailable; }
    wxListBox* GetDisplayList() const { return m_pDisplay; }

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;

private:
    void FillColumnLists();
    void ShowLists(int availableSel, int displaySel);
    void UpdateUpDown();
    int StoreDisplayList();

    wxListBox* m_pAvailable = nullptr;
    wxListBox* m_pDisplay = nullptr;
    wxButton* m_pUp = nullptr;
    wxButton* m_pDown = nullptr;
    wxTextCtrl* m_pWidth = nullptr;
    int m_nWidth = 0;
    // The rows behind the two lists, in list order (Available by caption).
    std::vector<_ListCtrlDisplayItem> m_available;
    std::vector<_ListCtrlDisplayItem> m_displayed;
    std::unique_ptr<CListCtrlDisplay> m_pColumns;
};
