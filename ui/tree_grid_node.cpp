// Tree-grid nodes: ownership of children and row data, linking to a parent.
//
// A child list is never walked while its members destroy themselves: the
// list is taken out first and each child is detached before it is deleted,
// so no destructor unlinks from a list under iteration and no child keeps a
// pointer to a parent that is going away.
#include "ui/tree_grid_node.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CTreeItem, CObject)

CTreeItem::CTreeItem(CItemInfo* info) : m_lpNodeInfo(info ? info : new CItemInfo) {}

CTreeItem::CTreeItem(const CTreeItem& other) : CObject(), m_lpNodeInfo(new CItemInfo)
{
    *this = other;
}

CTreeItem& CTreeItem::operator=(const CTreeItem& other)
{
    if (this == &other)
        return *this;
    SetParent(other.m_pParent);
    m_bHideChildren = other.m_bHideChildren;
    m_nIndex = other.m_nIndex;
    m_nIndent = other.m_nIndent;
    m_nChildFlag = other.m_nChildFlag;
    SetInfo(new CItemInfo(*other.m_lpNodeInfo));
    return *this;
}

CTreeItem::~CTreeItem()
{
    if (m_pParent)
        m_pParent->RemoveChild(this);
    m_pParent = nullptr;
    DeleteChildren();
    delete m_lpNodeInfo;
}

bool CTreeItem::RemoveChild(CTreeItem* child)
{
    auto it = std::find(m_listChild.begin(), m_listChild.end(), child);
    if (it == m_listChild.end())
        return false;
    m_listChild.erase(it);
    return true;
}

void CTreeItem::SetParent(CTreeItem* parent)
{
    if (parent == this)
        return;
    if (m_pParent)
        m_pParent->RemoveChild(this);
    m_pParent = parent;
    if (parent)
        parent->m_listChild.push_back(this);
}

void CTreeItem::SetInfo(CItemInfo* info)
{
    if (info == m_lpNodeInfo)
        return;
    delete m_lpNodeInfo;
    m_lpNodeInfo = info ? info : new CItemInfo;
}

CItemInfo* CTreeItem::ReleaseInfo()
{
    CItemInfo* info = m_lpNodeInfo;
    m_lpNodeInfo = new CItemInfo;
    return info;
}

void CTreeItem::DeleteChildren()
{
    ChildList children;
    children.swap(m_listChild);
    for (CTreeItem* child : children) {
        // A child appended to several lists (AddTail) may point elsewhere;
        // it is detached only from this node.
        if (child->m_pParent == this)
            child->m_pParent = nullptr;
        else if (child->m_pParent)
            child->m_pParent->RemoveChild(child);
        child->m_pParent = nullptr;
        delete child;
    }
}

int CTreeItem::IsChildOf(const CTreeItem* node) const
{
    for (const CTreeItem* p = this; p; p = p->m_pParent)
        if (p == node)
            return 1;
    return 0;
}
