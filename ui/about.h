// The About box of the client programs (template 26149): the program's
// version and copyright, the server's version, the password countdown with
// Change Password Now, the operating system, and Reset Language Selections.
#pragma once

#include "common/system_info.h"
#include "platform/export.h"
#include "ui/wx_dialog.h"

constexpr UINT IDD_ABOUT = 26149;
constexpr int IDC_ABOUT_VERSION = 28066;
constexpr int IDC_ABOUT_COPYRIGHT = 28067;
constexpr int IDC_ABOUT_CHANGE_PASSWORD = 28070;
constexpr int IDC_ABOUT_PASSWORD_TEXT = 28071;
constexpr int IDC_ABOUT_COUNTDOWN = 28074;
constexpr int IDC_ABOUT_OS = 28078;
constexpr int IDC_ABOUT_SERVER_VERSION = 28084;
constexpr int IDC_ABOUT_RESET_LANGUAGE = 28086;

class ZAV_API CZAVAboutDlg : public CXDialog {
public:
    explicit CZAVAboutDlg(int appIndex, wxWindow* parent = nullptr);
    void SetOSDataBlock(const OSDataBlock* block);

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void RefreshPasswordLine();
    void ShowPasswordControls(bool show, bool showChange);
    int m_nAppIndex;
    OSDataBlock m_osBlock;
    int m_bCountdown = 1;
};
