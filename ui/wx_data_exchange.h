// The data-exchange layer of the dialogs: one DoDataExchange moves values
// between a dialog's members and its controls (found by control id) in both
// directions, and the DDV checks refuse bad input with a message.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"
#include "ui/date_criterion.h"

class wxWindow;

class ZAV_API CDataExchange {
public:
    CDataExchange(wxWindow* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // The control with that id (remembered for Fail); null when missing.
    wxWindow* PrepareCtrl(int id);
    // Gives the last control the focus and ends the exchange; UpdateData
    // answers FALSE.
    [[noreturn]] void Fail();
    // The end of DoDataExchange: an integer out of range that no range
    // check followed is refused here.
    void Finish();

    BOOL m_bSaveAndValidate;
    wxWindow* m_pDlgWnd;
    int m_idLastControl = 0;
    // The control whose integer lies beyond the 32-bit range: its range
    // check (DDV_MinMaxInt, next in the exchange) names the range allowed.
    int m_idOutOfRange = 0;
};

// Thrown by Fail and caught by the dialogs' UpdateData only.
struct CDataExchangeFailure {};

ZAV_API void DDX_Text(CDataExchange* pDX, int id, CString& value);
// DDX_Text for a text stored as typed: a character that Windows-1252 cannot
// hold is refused with one message naming it, and nothing is taken.
ZAV_API void DDX_TextStoredAsTyped(CDataExchange* pDX, int id, CString& value);
ZAV_API void DDX_Text(CDataExchange* pDX, int id, int& value);
ZAV_API void DDX_Check(CDataExchange* pDX, int id, int& value);
// Selection index of a combo box, choice or list box (-1: none).
ZAV_API void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
ZAV_API void DDX_CBString(CDataExchange* pDX, int id, CString& value);
ZAV_API void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
// A date picker moves the date of the value, a time picker its time.
ZAV_API void DDX_DateTimeCtrl(CDataExchange* pDX, int id, DateTimeParts& value);

ZAV_API void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars);
ZAV_API void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue);
