// Bitmap resources and the bitmap push button.
#include "ui/wx_bitmap_button.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <map>
#include <mutex>

namespace {
// Guards the map behind Bitmaps(), which hands out a bare reference and takes no lock itself. A
// caller must hold this mutex for as long as it uses the map.
std::mutex g_bitmapLock;
std::map<UINT, wxBitmap>& Bitmaps()
{
    // Built on first use, so a registration made from another unit's static initialiser still
    // finds a ready map.
    static std::map<UINT, wxBitmap> bitmaps;
    return bitmaps;
}
}

void RegisterBitmapResource(UINT id, const wxBitmap& bitmap)
{
    std::lock_guard<std::mutex> guard(g_bitmapLock);
    Bitmaps()[id] = bitmap;
}

wxBitmap FindBitmapResource(UINT id)
{
    std::lock_guard<std::mutex> guard(g_bitmapLock);
    const auto found = Bitmaps().find(id);
    // The copy is made while the lock is still held. Using find instead of [] keeps a lookup of an
    // unknown id from adding an entry.
    return found == Bitmaps().end() ? wxBitmap() : found->second;
}

// Only pixels whose three channels all equal a listed level change: (192,192,192) takes the button
// face colour, while (192,192,191) stays as it is.
wxBitmap MapSystemGreys(const wxBitmap& bitmap)
{
    wxImage image = bitmap.ConvertToImage();
    struct Grey { unsigned char level; wxSystemColour colour; } greys[] = {
        {0, wxSYS_COLOUR_BTNTEXT}, {128, wxSYS_COLOUR_BTNSHADOW},
        {192, wxSYS_COLOUR_BTNFACE}, {255, wxSYS_COLOUR_BTNHIGHLIGHT}};
    // Map into a copy so that one replacement is not mapped again by the next.
    wxImage mapped = image.Copy();
    const int pixels = image.GetWidth() * image.GetHeight();
    const unsigned char* src = image.GetData();
    unsigned char* dst = mapped.GetData();
    for (int p = 0; p < pixels; ++p, src += 3, dst += 3)
        for (const Grey& g : greys)
            if (src[0] == g.level && src[1] == g.level && src[2] == g.level) {
                const wxColour c = wxSystemSettings::GetColour(g.colour);
                dst[0] = c.Red();
                dst[1] = c.Green();
                dst[2] = c.Blue();
                break;
            }
    return wxBitmap(mapped);
}

CSimpleBitmapButton::CSimpleBitmapButton(UINT bitmapId)
{
    const wxBitmap found = FindBitmapResource(bitmapId);
    // The thrown value is a const char*, so a handler for std::exception does not catch it.
    if (!found.IsOk())
        throw "Error creating bitmap";
    m_bitmap = MapSystemGreys(found);
}

CSimpleBitmapButton::~CSimpleBitmapButton() = default;

void CSimpleBitmapButton::OnInitialUpdate(int controlId, wxWindow* parent)
{
    m_pButton = parent ? dynamic_cast<wxButton*>(parent->FindWindow(controlId)) : nullptr;
    if (m_pButton)
        m_pButton->SetBitmap(m_bitmap);
}

void DDX_Control(CDataExchange* pDX, int id, CSimpleBitmapButton& button)
{
    // A failed attach leaves the pointer null, so the next exchange tries again; once attached,
    // the button is not looked up a second time.
    if (!button.GetButton())
        button.OnInitialUpdate(id, pDX->m_pDlgWnd);
    pDX->PrepareCtrl(id);
}
