// CSQLPropertyPage: the exchange of a fixed record's columns with the
// page's controls, one exchange kind per column.
#include "dbclientui/sql_property_page.h"

#include "ui/validators.h"
#include "ui/wx_data_exchange_controls.h"
#include "ui/wx_small_controls.h"

#include <wx/textctrl.h>

// Moves the columns of a caller's record to and from the page's controls. SetSQLData supplies the
// record and two parallel arrays; DoDataExchange then walks the arrays, picks the nodes of this
// page and hands each one to ExchangeColumn, which works on the record in place. The direction
// comes from m_bSaveAndValidate: false fills the controls, true writes the columns. A failed check
// travels as CDataExchangeFailure, and columns saved before it keep their new values.
IMPLEMENT_DYNCREATE(CSQLPropertyPage, CXPropertyPage)


CSQLPropertyPage::CSQLPropertyPage() = default;

// The template id is kept because DoDataExchange compares it with each node's pageTemplateId to
// find this page's columns.
CSQLPropertyPage::CSQLPropertyPage(UINT templateId, UINT captionId)
    : CXPropertyPage(templateId, captionId), m_nPageTemplateId(templateId)
{
}

CSQLPropertyPage::~CSQLPropertyPage() = default;

void CSQLPropertyPage::SetSQLData(void* record, const tagKPXSQLFIELDNODE* fieldNodes,
                                  const tagKPXGUIDATANODE* guiNodes)
{
    m_pRecord = record;
    m_pFieldNodes = fieldNodes;
    m_pGuiNodes = guiNodes;
}

void CSQLPropertyPage::DoDataExchange(CDataExchange* pDX)
{
    SetInvalid(0);
    try {
        CXPropertyPage::DoDataExchange(pDX);
        if (!m_pRecord || !m_pFieldNodes || !m_pGuiNodes) return;
        // The field array ends at the node whose name is null. The GUI array has no end mark that
        // is tested here, so it needs an entry for each field before that node.
        for (int i = 0; m_pFieldNodes[i].name; ++i) {
            const tagKPXGUIDATANODE& gui = m_pGuiNodes[i];
            if (gui.controlId == 0 || UINT(gui.pageTemplateId) != m_nPageTemplateId) continue;
            if (gui.kind < 0 || gui.kind > KPXGUI_LAST) continue;
            // A kind bound to a column it cannot hold leaves the column alone.
            if (!SqlPageKindFitsColumn(gui.kind, m_pFieldNodes[i])) continue;
            ExchangeColumn(pDX, m_pFieldNodes[i], gui);
        }
    } catch (const CDataExchangeFailure&) {
        SetInvalid(1);
        throw;
    }
}

void CSQLPropertyPage::ExchangeColumn(CDataExchange* pDX, const tagKPXSQLFIELDNODE& field,
                                      const tagKPXGUIDATANODE& gui)
{
    const bool save = pDX->m_bSaveAndValidate;
    const int id = gui.controlId;
    void* record = m_pRecord;
    switch (gui.kind) {
    case KPXGUI_COMBO_INDEX:
    case KPXGUI_CHECK:
    case KPXGUI_LIST_INDEX:
    case KPXGUI_RADIO:
    case KPXGUI_SLIDER: {
        // The column's value is what a load shows and the starting value on a save; the record
        // itself is written only when saving.
        int value = ReadColumnInteger(record, field);
        if (gui.kind == KPXGUI_COMBO_INDEX) DDX_CBIndex(pDX, id, value);
        if (gui.kind == KPXGUI_CHECK) DDX_Check(pDX, id, value);
        if (gui.kind == KPXGUI_LIST_INDEX) DDX_LBIndex(pDX, id, value);
        if (gui.kind == KPXGUI_RADIO) DDX_Radio(pDX, id, value);
        if (gui.kind == KPXGUI_SLIDER) DDX_Slider(pDX, id, value);
        if (save) WriteColumnInteger(record, field, value);
        break;
    }
    case KPXGUI_COMBO_ITEMDATA:
    case KPXGUI_LIST_ITEMDATA: {
        wxWindow* ctrl = pDX->PrepareCtrl(id);
        auto* combo = dynamic_cast<CKPXComboBox*>(ctrl);
        auto* list = dynamic_cast<CKPXListBox*>(ctrl);
        // Item data needs a CKPXComboBox or a CKPXListBox; with another control, or none, the
        // column is left alone.
        if (!combo && !list) break;
        if (!save) {
            // Going through uint32_t prevents sign extension where DWORD_PTR has 64 bits: -1 is
            // looked up as 0xFFFFFFFF, and the int32_t cast on saving turns that back into -1.
            const DWORD_PTR data = DWORD_PTR(uint32_t(ReadColumnInteger(record, field)));
            int position = combo ? combo->FindItemByItemData(data) : list->FindItemByItemData(data);
            if (combo)
                DDX_CBIndex(pDX, id, position);
            else
                DDX_LBIndex(pDX, id, position);
        } else {
            int position = -1;
            if (combo)
                DDX_CBIndex(pDX, id, position);
            else
                DDX_LBIndex(pDX, id, position);
            // Without a selection the column keeps its value.
            if (position >= 0)
                WriteColumnInteger(record, field,
                                   int32_t(combo ? combo->GetEntryData(position) : list->GetEntryData(position)));
        }
        break;
    }
    case KPXGUI_COMBO_STRING:
    case KPXGUI_LIST_STRING: {
        CString text = ReadColumnText(record, field);
        if (gui.kind == KPXGUI_COMBO_STRING)
            DDX_CBString(pDX, id, text);
        else
            DDX_LBString(pDX, id, text);
        // An entry longer than the column keeps what fits.
        if (save) WriteColumnText(record, field, text.Left(ColumnTextCapacity(field)));
        break;
    }
    case KPXGUI_DATETIME:
    case KPXGUI_DATETIME2: {
        DateTimeParts parts = ReadColumnDate(record, field);
        DDX_DateTimeCtrl(pDX, id, parts);
        if (save) WriteColumnDate(record, field, parts);
        break;
    }
    case KPXGUI_EDIT: {
        CString text = ReadColumnText(record, field);
        if (!save) {
            // The edit takes no more than the column holds.
            if (auto* edit = dynamic_cast<wxTextCtrl*>(pDX->PrepareCtrl(id)))
                edit->SetMaxLength(unsigned(ColumnTextCapacity(field)));
            DDX_Text(pDX, id, text);
            break;
        }
        // Without the control the column is left as it is.
        if (!pDX->PrepareCtrl(id)) break;
        DDX_Text(pDX, id, text);
        // Both checks stand before the write, so that rejected text does not reach the column. For
        // a 10-byte column DDV_MaxChars gets 9, the same limit that WriteColumnText applies.
        if (!ValidateSQLString(&text, gui.extra, nullptr, 1)) pDX->Fail();
        DDV_MaxChars(pDX, text, ColumnTextCapacity(field));
        WriteColumnText(record, field, text);
        break;
    }
    default:
        break;
    }
}
