// Data exchange of time stamps with edit controls.
#include "ui/date_entry_exchange.h"

#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "platform/date_order.h"
#include "ui/wx_data_exchange.h"

CString TimestampEditText(const CQDTimestamp& value)
{
    // The order chosen here must be one the parser reads back the same way, or day and month would
    // change places.
    switch (GetUserDateOrder()) {
    case DateOrder::DayMonthYear: return value.Format("%d/%m/%y %H:%M:%S.%t");
    case DateOrder::YearMonthDay: return value.Format("%y/%m/%d %H:%M:%S.%t");
    default: return value.Format("%m/%d/%y %H:%M:%S.%t");
    }
}

int TimestampFromEditText(const CString& text, CQDTimestamp& value)
{
    // The text has only two digits of the year. Unchanged text therefore skips the parser, and the
    // value keeps its full year.
    if (text == TimestampEditText(value))
        return 1;
    return value.ParseDateTime(text) ? 1 : 0;
}

void DDX_Text(CDataExchange* pDX, int id, CQDTimestamp& value)
{
    CString text;
    if (!pDX->m_bSaveAndValidate) {
        text = TimestampEditText(value);
        // The text is a CString, so this picks another overload and does not recurse.
        DDX_Text(pDX, id, text);
        return;
    }
    DDX_Text(pDX, id, text);
    if (!TimestampFromEditText(text, value)) {
        CommonMessageBox(CTMVString(IDS_ENTER_DATE_TIME, 1), IDS_ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}
