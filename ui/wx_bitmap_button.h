// Bitmaps by resource id and CSimpleBitmapButton, a push button of a
// dialog that shows one of them.  Programs register their bitmaps at
// start-up (from files of their own folder or built-in images).
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"
#include "ui/wx_data_exchange.h"

#include <wx/bitmap.h>

class wxButton;
class wxWindow;

ZAV_API void RegisterBitmapResource(UINT id, const wxBitmap& bitmap);
// An invalid bitmap when the id is not registered.
ZAV_API wxBitmap FindBitmapResource(UINT id);
// The standard three-dimensional greys of a bitmap become the current
// system colours.
ZAV_API wxBitmap MapSystemGreys(const wxBitmap& bitmap);

class ZAV_API CSimpleBitmapButton {
public:
    // Throws the text "Error creating bitmap" when the bitmap is missing.
    explicit CSimpleBitmapButton(UINT bitmapId);
    virtual ~CSimpleBitmapButton();
    CSimpleBitmapButton(const CSimpleBitmapButton&) = delete;
    CSimpleBitmapButton& operator=(const CSimpleBitmapButton&) = delete;

    // Attaches to the dialog's button with that id and shows the bitmap.
    virtual void OnInitialUpdate(int controlId, wxWindow* parent);
    wxButton* GetButton() const { return m_pButton; }
    const wxBitmap& GetBitmap() const { return m_bitmap; }

private:
    wxBitmap m_bitmap;
    wxButton* m_pButton = nullptr;
};

ZAV_API void DDX_Control(CDataExchange* pDX, int id, CSimpleBitmapButton& button);
