// Date texts of list rows (see row_date_text.h).
#include "joblist/row_date_text.h"

#include "platform/ctime.h"

CString RowDateText(const _qdTIMESTAMP_STRUCT& date)
{
    _qdTIMESTAMP_STRUCT copy = date;
    try {
        return InternationalFormatDateTimeString(copy);
    } catch (const CInvalidArgException&) {
        return CString();
    }
}
