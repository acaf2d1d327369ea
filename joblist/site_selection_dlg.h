// CSiteSelectionDlg (template 271 "Site Selection..."): the sites that the
// governing site sees, in a check list sorted by name, ticked from a site
// selection text; OK writes the ticked sites back as a new text.
#pragma once

#include "dbclient/tables.h"
#include "platform/cstring.h"
#include "ui/wx_dialog.h"

#include <set>

class CDBPool;
class CKPXCheckListBox;

constexpr UINT IDD_SITE_SELECTION = 271;
constexpr int IDC_SITE_LIST = 1089;

class CSiteSelectionDlg : public CXDialog {
public:
    // `selection` is read at the start and replaced on OK; `maxLength` is
    // the longest result allowed (-1 no limit).
    CSiteSelectionDlg(CDBPool* pool, CString* selection, const _SiteFixedRecord* governing, int maxLength,
                      wxWindow* parent);

    CKPXCheckListBox* GetList() const { return m_pList; }

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CDBPool* m_pPool;
    CString* m_pSelection;
    const _SiteFixedRecord* m_pGoverning;
    int m_nMaxLength;
    std::set<int32_t> m_chosen;
    CKPXCheckListBox* m_pList = nullptr;
};
