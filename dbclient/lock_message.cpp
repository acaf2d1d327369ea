// The message for a record that another client holds locked.  The table's
// display name, the record and the holder fill the message text in order;
// none of them is ever read as a format.
#include "dbclient/record_lookups.h"

#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "dbclient/tables.h"
#include "platform/wintypes.h"

namespace {

constexpr int kRecordInUse = -241;
constexpr int IDS_RECORD_IN_USE = 25228;  // "The %s %s record is in use by %s and cannot be modified."

// Each "%s" of pattern takes the next argument; "%%" is a percent sign.
CString Fill(const CString& pattern, const char* const* args, int count)
{
    CString out;
    int next = 0;
    const char* p = pattern;
    while (*p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next < count && args[next]) out += args[next];
            ++next;
            p += 2;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            p += 2;
        } else {
            out += *p++;
        }
    }
    return out;
}

}  // namespace

CString LockErrorText(int tableIndex, const char* recordName, const char* lockedBy)
{
    // An index outside the table list names no table.
    const char* table = tableIndex >= 0 && tableIndex < DB_TABLE_COUNT ? DisplayTableNames[tableIndex] : "";
    const char* args[3] = {table, recordName ? recordName : "", lockedBy ? lockedBy : ""};
    return Fill(CTMVString(IDS_RECORD_IN_USE, 1), args, 3);
}

void KVLockErrorBox(int code, int tableIndex, const char* recordName, const char* lockedBy)
{
    if (code != kRecordInUse) {
        CTMVError::KVErrorBox(code, -1, nullptr, nullptr);
        return;
    }
    CommonMessageBox(LockErrorText(tableIndex, recordName, lockedBy), IDS_ERROR_CAPTION,
                     MB_ICONEXCLAMATION | MB_TASKMODAL | MB_SETFOREGROUND);
}

void KVLockErrorBox(int code, int tableIndex, int recordNumber, const char* lockedBy)
{
    CString number;
    number.Format("%d", recordNumber);
    KVLockErrorBox(code, tableIndex, static_cast<const char*>(number), lockedBy);
}
