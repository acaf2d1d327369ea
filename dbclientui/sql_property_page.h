// CSQLPropertyPage: a property page that shows the columns of one fixed
// record in its controls and writes the edited values back, as the GUI
// data nodes bind columns to controls.  One record may be spread over the
// pages of a sheet: each page exchanges only the columns whose node names
// its own template id.  The column rules are in sql_page_fields.h.
#pragma once

#include "dbclient/export.h"
#include "dbclient/schema_model.h"
#include "dbclientui/sql_page_fields.h"
#include "ui/wx_property_sheet.h"

class ZAVDB_API CSQLPropertyPage : public CXPropertyPage {
    DECLARE_DYNCREATE(CSQLPropertyPage)
public:
    CSQLPropertyPage();
    CSQLPropertyPage(UINT templateId, UINT captionId);
    ~CSQLPropertyPage() override;

    // The record and the two parallel arrays, owned by the caller, which
    // keeps them while the page lives.  Until this is called the page
    // exchanges nothing.
    void SetSQLData(void* record, const tagKPXSQLFIELDNODE* fieldNodes, const tagKPXGUIDATANODE* guiNodes);

protected:
    // Marks the page valid, then moves every column of this page; a failed
    // exchange marks it invalid and goes on to the sheet, which keeps the
    // page open on the failing control.
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void ExchangeColumn(CDataExchange* pDX, const tagKPXSQLFIELDNODE& field, const tagKPXGUIDATANODE& gui);

    const tagKPXGUIDATANODE* m_pGuiNodes = nullptr;
    const tagKPXSQLFIELDNODE* m_pFieldNodes = nullptr;
    void* m_pRecord = nullptr;
    UINT m_nPageTemplateId = 0;
};
