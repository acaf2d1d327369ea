// The two note dialogs of the job commands: CDlgPriorityAndNote (template
// 284, a new priority of 1 to 250 and a note for Assign with priority and
// note) and CDlgStickyNote (template 285, one job's sticky note).  Both
// notes hold at most 4000 characters.
#pragma once

#include "ui/wx_dialog.h"

#include <cstdint>

constexpr UINT IDD_PRIORITY_AND_NOTE = 284;
constexpr UINT IDD_STICKY_NOTE = 285;
constexpr int IDC_NOTE_TEXT = 1276;
constexpr int IDC_NOTE_PRIORITY = 1192;
constexpr int kMaxNoteChars = 4000;

class CDlgPriorityAndNote : public CXDialog {
public:
    explicit CDlgPriorityAndNote(wxWindow* parent);
    CString m_strNote;
    uint8_t m_byPriority = 0;

protected:
    void BuildTemplate() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

class CDlgStickyNote : public CXDialog {
public:
    explicit CDlgStickyNote(wxWindow* parent);
    CString m_strNote;

protected:
    void BuildTemplate() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
