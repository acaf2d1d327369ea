// CCxTreeCtrl: a tree whose items carry a type number and a data pointer
// (not owned).  A right click selects the item under the pointer.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <memory>
#include <unordered_map>

struct CxTreeItemRecord {
    DWORD type;
    void* data;
};

class ZAV_API CCxTreeCtrl : public wxTreeCtrl {
public:
    CCxTreeCtrl();
    CCxTreeCtrl(wxWindow* parent, wxWindowID id,
                long style = wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
    ~CCxTreeCtrl() override;

    // A new last child of the selected item (a new top item when nothing is
    // selected).
    wxTreeItemId CxInsertItem(const char* text, DWORD type, int image, int selectedImage, void* data);
    wxTreeItemId CxInsertItemUnder(const wxTreeItemId& parent, const char* text, DWORD type,
                                   int image, int selectedImage, void* data);
    // A null item means the selected item.
    DWORD CxGetItemType(const wxTreeItemId& item) const;
    void* CxGetItemData(const wxTreeItemId& item) const;
    void CxDeleteItem();
    void DeleteAllChildren(const wxTreeItemId& item);
    // Selects the item at a point in screen coordinates, if any.
    void OnContextMenu(wxWindow* window, const wxPoint& screenPoint);
    // The image list from a registered bitmap strip, pure green transparent.
    bool CreateSimpleImages(UINT bitmapId, int imageWidth, int grow);
    void SetOptions(int bits) { m_nOptions |= bits; }
    int GetOptions() const { return m_nOptions; }

private:
    void Init();
    wxTreeItemId Resolve(const wxTreeItemId& item) const;
    void Forget(const wxTreeItemId& item);
    void OnContextMenuEvent(wxContextMenuEvent& event);
    void OnItemDeleted(wxTreeEvent& event);

    std::unique_ptr<wxImageList> m_images;
    std::unordered_map<void*, CxTreeItemRecord> m_items;
    int m_nOptions = 0;
};
