// The typed tree control.  Records of deleted items are dropped as the tree
// reports the deletions, so a later item at the same address never sees a
// stale record.
#include "ui/wx_tree_ctrl.h"

#include "ui/wx_bitmap_button.h"
#include "ui/wx_text.h"

// Each item added through the Cx methods gets a record of its type and data pointer in m_items,
// keyed by the item's id pointer. The getters look the record up again, and the delete event
// removes it, so the map follows the tree without the callers' help. A null item given to a getter
// or to DeleteAllChildren stands for the selection.
CCxTreeCtrl::CCxTreeCtrl()
{
    Init();
}

CCxTreeCtrl::CCxTreeCtrl(wxWindow* parent, wxWindowID id, long style)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style)
{
    Init();
}

void CCxTreeCtrl::Init()
{
    m_items.reserve(10);
    Bind(wxEVT_CONTEXT_MENU, &CCxTreeCtrl::OnContextMenuEvent, this);
    Bind(wxEVT_TREE_DELETE_ITEM, &CCxTreeCtrl::OnItemDeleted, this);
}

CCxTreeCtrl::~CCxTreeCtrl()
{
    // The base destructor still has to delete the items, and by then m_items is gone, so the
    // handler must be detached here.
    Unbind(wxEVT_TREE_DELETE_ITEM, &CCxTreeCtrl::OnItemDeleted, this);
}

wxTreeItemId CCxTreeCtrl::CxInsertItem(const char* text, DWORD type, int image, int selectedImage,
                                       void* data)
{
    // The toolkit does not allow GetSelection in a multiple-selection tree, so there the new item
    // goes under the root.
    const wxTreeItemId selected = (GetWindowStyle() & wxTR_MULTIPLE) ? wxTreeItemId() : GetSelection();
    return CxInsertItemUnder(selected, text, type, image, selectedImage, data);
}

wxTreeItemId CCxTreeCtrl::CxInsertItemUnder(const wxTreeItemId& parent, const char* text, DWORD type,
                                            int image, int selectedImage, void* data)
{
    wxTreeItemId under = parent;
    if (!under.IsOk()) {
        // The first insertion into an empty tree also creates the root, with an empty text.
        under = GetRootItem();
        if (!under.IsOk())
            under = AddRoot(wxString());
    }
    const wxTreeItemId item = AppendItem(under, WxText(text), image, selectedImage);
    if (item.IsOk())
        m_items[item.GetID()] = {type, data};
    return item;
}

wxTreeItemId CCxTreeCtrl::Resolve(const wxTreeItemId& item) const
{
    return item.IsOk() ? item : GetSelection();
}

DWORD CCxTreeCtrl::CxGetItemType(const wxTreeItemId& item) const
{
    const wxTreeItemId it = Resolve(item);
    const auto found = it.IsOk() ? m_items.find(it.GetID()) : m_items.end();
    // An item without a record, or no item at all, gives 0, the same as a stored type of 0.
    return found == m_items.end() ? 0 : found->second.type;
}

void* CCxTreeCtrl::CxGetItemData(const wxTreeItemId& item) const
{
    const wxTreeItemId it = Resolve(item);
    const auto found = it.IsOk() ? m_items.find(it.GetID()) : m_items.end();
    return found == m_items.end() ? nullptr : found->second.data;
}

void CCxTreeCtrl::CxDeleteItem()
{
    const wxTreeItemId selected = GetSelection();
    if (selected.IsOk())
        Delete(selected);
}

void CCxTreeCtrl::DeleteAllChildren(const wxTreeItemId& item)
{
    const wxTreeItemId parent = Resolve(item);
    if (!parent.IsOk())
        return;
    wxTreeItemIdValue cookie;
    // Each deletion makes the cookie stale, so the search starts again at the first child until
    // none is left.
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk();
         child = GetFirstChild(parent, cookie))
        Delete(child);
}

void CCxTreeCtrl::Forget(const wxTreeItemId& item)
{
    if (item.IsOk())
        m_items.erase(item.GetID());
}

void CCxTreeCtrl::OnItemDeleted(wxTreeEvent& event)
{
    Forget(event.GetItem());
    event.Skip();
}

void CCxTreeCtrl::OnContextMenu(wxWindow*, const wxPoint& screenPoint)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(ScreenToClient(screenPoint), flags);
    if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEM))
        SelectItem(item);
}

void CCxTreeCtrl::OnContextMenuEvent(wxContextMenuEvent& event)
{
    OnContextMenu(this, event.GetPosition());
    event.Skip();
}

bool CCxTreeCtrl::CreateSimpleImages(UINT bitmapId, int imageWidth, int grow)
{
    wxBitmap strip = FindBitmapResource(bitmapId);
    if (!strip.IsOk() || imageWidth <= 0)
        return false;
    strip.SetMask(new wxMask(strip, wxColour(0, 255, 0)));
    m_images = std::make_unique<wxImageList>(imageWidth, strip.GetHeight(), true, grow);
    m_images->Add(strip);
    // SetImageList does not take ownership, so m_images keeps the list alive for the tree.
    SetImageList(m_images.get());
    return true;
}
