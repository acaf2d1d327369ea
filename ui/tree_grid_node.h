// CTreeItem: one node of the tree grid: its place in the tree (parent and
// ordered children, which it owns), its display state (collapsed, the row
// it occupies, its depth) and its row data (owned, never null).
#pragma once

#include "platform/cobject.h"
#include "platform/export.h"
#include "ui/tree_grid_item_info.h"

#include <list>

class ZAV_API CTreeItem : public CObject {
    DECLARE_DYNAMIC(CTreeItem)
public:
    using ChildList = std::list<CTreeItem*>;

    // Takes ownership of `info`; null gives an empty row data.
    explicit CTreeItem(CItemInfo* info = nullptr);
    // A copy under the same parent with its own copy of the row data; the
    // children are not copied.
    CTreeItem(const CTreeItem& other);
    CTreeItem& operator=(const CTreeItem& other);
    // Unlinks from the parent, then destroys the children and the row data.
    ~CTreeItem() override;

    // Moves this node to the end of `parent`'s children (null: no parent).
    void SetParent(CTreeItem* parent);
    CTreeItem* GetParent() const { return m_pParent; }
    // Replaces the row data (taking ownership); null gives an empty one.
    void SetInfo(CItemInfo* info);
    CItemInfo* GetInfo() const { return m_lpNodeInfo; }
    // Hands the row data to the caller; the node keeps an empty one.
    CItemInfo* ReleaseInfo();
    void SetChildFlag(int flag) { m_nChildFlag = flag; }
    int GetChildFlag() const { return m_nChildFlag; }
    int IsCollapsed() const { return m_bHideChildren; }
    void SetCollapsed(int collapsed) { m_bHideChildren = collapsed; }
    int GetIndex() const { return m_nIndex; }
    void SetIndex(int index) { m_nIndex = index; }
    int GetIndent() const { return m_nIndent; }
    void SetIndent(int indent) { m_nIndent = indent; }

    void DeleteChildren();
    // 1 when this node is `node` or lies in its subtree.
    int IsChildOf(const CTreeItem* node) const;

    ChildList& Children() { return m_listChild; }
    const ChildList& Children() const { return m_listChild; }
    // Removes `child` from the child list without touching its parent member.
    bool RemoveChild(CTreeItem* child);

private:
    ChildList m_listChild;
    CItemInfo* m_lpNodeInfo = nullptr;
    CTreeItem* m_pParent = nullptr;
    int32_t m_bHideChildren = 0;
    int32_t m_nIndex = -1;
    int32_t m_nIndent = -1;
    int32_t m_nChildFlag = -1;
};
