// CJobFlagsDlg (template 255 "Flags"): the user picks job flags from the
// list of offered flag codes; the caller gives and takes back a flag-code
// text.  The codes come from the job flag code table through the
// conversions of GetJobFlagCodeFunctions.
#pragma once

#include "platform/cstring.h"
#include "ui/wx_dialog.h"

#include <cstdint>
#include <memory>
#include <vector>

class wxListBox;

constexpr UINT IDD_JOB_FLAGS = 255;
constexpr int IDC_FLAGS_AVAILABLE = 1164;
constexpr int IDC_FLAGS_SELECTED = 1090;
constexpr int IDC_FLAGS_ADD = 1160;
constexpr int IDC_FLAGS_REMOVE = 1154;

struct JobFlagItem {
    uint32_t word;  // 0 Flags, 1 Flags2
    uint32_t mask;
};

class CJobFlagsDlg : public CXDialog {
public:
    explicit CJobFlagsDlg(wxWindow* parent);

    void OnAdd();
    void OnRemove();
    wxListBox* GetAvailableList() const { return m_pAvailable; }
    wxListBox* GetSelectedList() const { return m_pSelected; }

    CString m_strFlags;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void Move(wxListBox* from, wxListBox* to);

    wxListBox* m_pAvailable = nullptr;
    wxListBox* m_pSelected = nullptr;
    std::vector<std::unique_ptr<JobFlagItem>> m_items;
};

// The flags the dialog offers, as (word, mask) in code-table order: every
// bit with a code, except those of Flags2 from bit 3 on.
std::vector<JobFlagItem> OfferedJobFlags();
