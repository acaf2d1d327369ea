// The tree grid's nodes and rows: building, walking, expanding, collapsing,
// deleting and moving nodes, with the rows kept in step with the tree.
#include "ui/tree_grid_model.h"

#include <map>

#include <algorithm>
#include <cstdlib>
#include <functional>

// Keeps a tree of nodes and a flat list of rows in step. The rows follow the tree in preorder,
// each parent directly before its shown descendants, and several methods rely on those forming one
// unbroken block. InsertRow and RemoveRow change only the list, so the operations built on them
// finish with InternaleUpdateTree, which writes the row numbers back into the nodes. Rows and
// selection hold plain node pointers, so rows must go before their nodes are destroyed. Expanding,
// selecting and dropping are combinations of these steps, with the hooks able to veto a toggle or
// supply copied row data.
CTreeGridModel::CTreeGridModel(CTreeGridHooks* hooks) : m_hooks(hooks ? hooks : &m_baseHooks) {}

CTreeGridModel::~CTreeGridModel()
{
    m_rows.clear();
    std::vector<CTreeItem*> roots;
    // The roots are taken out of the member first, so the model lists no node while they are
    // destroyed. Deleting a root deletes its whole subtree.
    roots.swap(m_roots);
    for (CTreeItem* root : roots)
        delete root;
}

// ---- rows ----

void CTreeGridModel::InsertRow(int row, CTreeItem* node)
{
    // The row's check starts from the row data, so a node that is hidden and shown again gets its
    // check from there. Node indexes are not renumbered here.
    row = std::clamp(row, 0, GetRowCount());
    m_rows.insert(m_rows.begin() + row, Row{node, node->GetInfo()->GetCheck() ? 1 : 0});
}

void CTreeGridModel::RemoveRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    CTreeItem* node = m_rows[static_cast<size_t>(row)].node;
    // Selection and focus are dropped with the row, because the node may be destroyed right after.
    if (node == m_selected)
        m_selected = nullptr;
    if (node == m_focused)
        m_focused = nullptr;
    m_rows.erase(m_rows.begin() + row);
}

CTreeItem* CTreeGridModel::GetTreeItem(int row) const
{
    if (row < 0 || row >= GetRowCount())
        return nullptr;
    return m_rows[static_cast<size_t>(row)].node;
}

LIST_ITEM_DATA CTreeGridModel::GetItemData(int row) const
{
    static_assert(sizeof(LIST_ITEM_DATA) >= sizeof(CTreeItem*), "item data must hold a pointer");
    return reinterpret_cast<LIST_ITEM_DATA>(GetTreeItem(row));
}

int CTreeGridModel::GetRowCheck(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_rows[static_cast<size_t>(row)].check : 0;
}

void CTreeGridModel::SetRowCheck(int row, int check)
{
    if (row >= 0 && row < GetRowCount())
        m_rows[static_cast<size_t>(row)].check = check ? 1 : 0;
}

int CTreeGridModel::GetSelectedItem() const
{
    // The selection is kept as a node, so it follows that node when rows above it come or go.
    return m_selected ? m_selected->GetIndex() : -1;
}

void CTreeGridModel::SelectRow(int row)
{
    // A row out of range yields null, which clears both selection and focus.
    m_selected = m_focused = GetTreeItem(row);
}

void CTreeGridModel::InternaleUpdateTree()
{
    // Every node in the tree is first marked as not shown, then the rows number those that are.
    // Without the first pass a node that lost its row would keep its old number. Nodes cut off
    // from the roots are not reached.
    for (CTreeItem* root : m_roots) {
        std::vector<CTreeItem*> all;
        Flatten(root, 0, all);
        for (CTreeItem* node : all)
            node->SetIndex(-1);
    }
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].node->SetIndex(static_cast<int>(i));
}

// ---- building ----

CTreeItem* CTreeGridModel::InsertRootItem(CItemInfo* info)
{
    auto* node = new CTreeItem(info);
    node->SetIndent(1);
    // The row goes at the very end, so no other row shifts and no renumbering is needed.
    node->SetIndex(GetRowCount());
    InsertRow(GetRowCount(), node);
    m_roots.push_back(node);
    return node;
}

// Takes ownership of the row data in every case, which is why it is deleted when there is no
// parent. With `show` at 0 the node gets no row and the parent is marked collapsed, so a later
// Expand brings it in.
CTreeItem* CTreeGridModel::InsertItem(CTreeItem* parent, CItemInfo* info, int show)
{
    if (!parent) {
        delete info;
        return nullptr;
    }
    auto* node = new CTreeItem(info);
    node->SetIndent(parent->GetIndent() + 1);
    node->SetParent(parent);
    if (show) {
        // The node is already linked as the last child, so its place can be computed from the
        // tree. With the parent at row 2 and one shown leaf child at row 3, the result is 4. Under
        // a collapsed ancestor it is -1 and no row is added.
        const int row = NodeToIndex(node);
        if (row != -1) {
            InsertRow(row, node);
            InternaleUpdateTree();
        }
    } else {
        parent->SetCollapsed(1);
    }
    return node;
}

int CTreeGridModel::ShownDescendantRows(const CTreeItem* node) const
{
    const int row = node->GetIndex();
    if (row < 0)
        return 0;
    int count = 0;
    // Shown descendants directly follow their ancestor, so the first row outside the subtree ends
    // the count. A node at row 2 with descendants at 3 to 5 gives 3.
    for (int r = row + 1; r < GetRowCount(); ++r) {
        if (!m_rows[static_cast<size_t>(r)].node->IsChildOf(node))
            break;
        ++count;
    }
    return count;
}

// Removes the subtree's rows, destroys the nodes, renumbers, and then selects by `row`, which
// serves only for that. A value below 1 requests no new selection.
void CTreeGridModel::DeleteItemEx(CTreeItem* node, int row)
{
    if (!node || !Owns(node))
        return;
    // The rows go by the node's own row, so no row is left pointing at a
    // destroyed node whatever row the caller passed.
    const int shown = node->GetIndex();
    if (shown >= 0 && shown < GetRowCount() && GetTreeItem(shown) == node) {
        const int count = ShownDescendantRows(node);
        // Each removal moves the next row up to the same position, so the same number is removed
        // count + 1 times: the node itself and its shown descendants.
        for (int i = 0; i <= count; ++i)
            RemoveRow(shown);
    }
    if (IsRoot(node))
        DeleteRootItem(node);
    else
        delete node;
    InternaleUpdateTree();
    if (row >= 1 && GetRowCount() > 0)
        SelectRow(row < GetRowCount() ? row : GetRowCount() - 1);
}

// Touches no rows; DeleteItemEx has removed them before it calls this.
void CTreeGridModel::DeleteRootItem(CTreeItem* node)
{
    auto it = std::find(m_roots.begin(), m_roots.end(), node);
    if (it == m_roots.end())
        return;
    m_roots.erase(it);
    delete node;
}

void CTreeGridModel::DeleteAll()
{
    while (!m_roots.empty())
        DeleteItemEx(m_roots.front(), 0);
    m_rows.clear();
    m_selected = m_focused = nullptr;
}

// Climbs to the topmost ancestor and looks for it among the roots, so a detached subtree is not
// owned.
bool CTreeGridModel::Owns(const CTreeItem* node) const
{
    for (const CTreeItem* p = node; p; p = p->GetParent())
        if (!p->GetParent())
            return std::find(m_roots.begin(), m_roots.end(), p) != m_roots.end();
    return false;
}

// Takes a node and its subtree out of the tree. With `destroy` at 0 the nodes stay alive and the
// caller becomes their owner.
int CTreeGridModel::Delete(CTreeItem* node, int destroy)
{
    if (!node || !Owns(node))
        return 0;
    // Going from the bottom up keeps the rows still to be checked in place. IsChildOf is also true
    // for the node itself, so its own row goes too.
    for (int r = GetRowCount() - 1; r >= 0; --r)
        if (m_rows[static_cast<size_t>(r)].node->IsChildOf(node))
            RemoveRow(r);
    if (CTreeItem* parent = node->GetParent()) {
        node->SetParent(nullptr);
        (void)parent;
    } else {
        m_roots.erase(std::find(m_roots.begin(), m_roots.end(), node));
    }
    // The rows that are left are numbered anew; a node kept out of the tree
    // shows no row.
    if (destroy) {
        delete node;
    } else {
        // The renumbering below walks only from the roots, so the detached subtree has to be reset
        // here.
        std::vector<CTreeItem*> detached;
        Flatten(node, 0, detached);
        for (CTreeItem* n : detached)
            n->SetIndex(-1);
    }
    InternaleUpdateTree();
    return 1;
}

void CTreeGridModel::CleanMe(CTreeItem* node)
{
    if (!node)
        return;
    for (int r = GetRowCount() - 1; r >= 0; --r) {
        CTreeItem* shown = m_rows[static_cast<size_t>(r)].node;
        // The node keeps its row; it must be excluded by name because IsChildOf counts a node as
        // its own child.
        if (shown != node && shown->IsChildOf(node))
            RemoveRow(r);
    }
    node->DeleteChildren();
    InternaleUpdateTree();
}

// Changes only the child list. The node's parent pointer, indent and row stay as they are, so
// walks up through the parents do not follow this link.
void CTreeGridModel::AddTail(CTreeItem* parent, CTreeItem* node)
{
    if (parent && node && parent != node)
        parent->Children().push_back(node);
}

int CTreeGridModel::CompareChildren(const void* a, const void* b)
{
    // The arguments follow the qsort convention: each points to an element, and the element is
    // itself a node pointer. Sort therefore passes the addresses of its pointers.
    const CTreeItem* x = *static_cast<CTreeItem* const*>(a);
    const CTreeItem* y = *static_cast<CTreeItem* const*>(b);
    return x->GetInfo()->GetItemText().CompareNoCase(y->GetInfo()->GetItemText());
}

void CTreeGridModel::Sort(CTreeItem* node, int recursive, CompareFn compare)
{
    if (!node || !compare)
        return;
    auto& children = node->Children();
    if (children.size() > 1) {
        // The sort needs random-access iterators, which the vector copy provides. Children that
        // compare equal keep their order.
        std::vector<CTreeItem*> items(children.begin(), children.end());
        std::stable_sort(items.begin(), items.end(),
                         [compare](CTreeItem* a, CTreeItem* b) { return compare(&a, &b) < 0; });
        children.assign(items.begin(), items.end());
    }
    if (recursive)
        for (CTreeItem* child : children)
            Sort(child, recursive, compare);
}

void CTreeGridModel::SortAll(const std::function<bool(const CTreeItem*, const CTreeItem*)>& less)
{
    // Declared before it is assigned because the two lambdas call each other: a level sorts its
    // nodes, then each node's children form the next level.
    std::function<void(std::vector<CTreeItem*>&)> sortLevel;
    auto sortChildren = [&](CTreeItem* node) {
        auto& children = node->Children();
        std::vector<CTreeItem*> items(children.begin(), children.end());
        sortLevel(items);
        children.assign(items.begin(), items.end());
    };
    sortLevel = [&](std::vector<CTreeItem*>& items) {
        std::stable_sort(items.begin(), items.end(), less);
        for (CTreeItem* item : items)
            sortChildren(item);
    };
    sortLevel(m_roots);
    // The rows shown before are shown again, in the tree's new order.
    std::map<const CTreeItem*, int> shown;
    for (const Row& row : m_rows)
        shown[row.node] = row.check;
    // The rows are cleared directly and not through RemoveRow, so the selected and focused nodes
    // survive the reordering.
    m_rows.clear();
    std::function<void(CTreeItem*)> emit = [&](CTreeItem* node) {
        auto it = shown.find(node);
        // A node that had no row ends its branch, since nothing beneath it was shown either.
        if (it == shown.end())
            return;
        m_rows.push_back(Row{node, it->second});
        for (CTreeItem* child : node->Children())
            emit(child);
    };
    for (CTreeItem* root : m_roots)
        emit(root);
    InternaleUpdateTree();
}

// ---- queries ----

CTreeItem* CTreeGridModel::GetRootItem(int position) const
{
    if (position < 0 || position >= GetRootCount())
        return nullptr;
    return m_roots[static_cast<size_t>(position)];
}

int CTreeGridModel::GetRootIndex(const CTreeItem* node) const
{
    auto it = std::find(m_roots.begin(), m_roots.end(), node);
    return it == m_roots.end() ? -1 : static_cast<int>(it - m_roots.begin());
}

CTreeItem* CTreeGridModel::GetNextRoot(TREE_POSITION& position) const
{
    // Positions are one above the index. With two roots, position 1 returns the first and moves to
    // 2, and position 2 returns the second and moves to 0, the end.
    CTreeItem* node = GetRootItem(position - 1);
    position = node && position < GetRootCount() ? position + 1 : 0;
    return node;
}

CTreeItem* CTreeGridModel::GetPrevRoot(TREE_POSITION& position) const
{
    CTreeItem* node = GetRootItem(position - 1);
    position = node ? position - 1 : 0;
    return node;
}

TREE_POSITION CTreeGridModel::GetHeadPosition(const CTreeItem* node) const
{
    return node && !node->Children().empty() ? 1 : 0;
}

TREE_POSITION CTreeGridModel::GetTailPosition(const CTreeItem* node) const
{
    return node ? static_cast<int>(node->Children().size()) : 0;
}

CTreeItem* CTreeGridModel::GetNextChild(const CTreeItem* node, TREE_POSITION& position) const
{
    const int count = NumChildren(node);
    if (position < 1 || position > count) {
        position = 0;
        return nullptr;
    }
    // A position is a plain count and not an iterator, so adding or removing children during a
    // walk shifts what it refers to.
    auto it = std::next(node->Children().begin(), position - 1);
    position = position < count ? position + 1 : 0;
    return *it;
}

CTreeItem* CTreeGridModel::GetPrevChild(const CTreeItem* node, TREE_POSITION& position) const
{
    const int count = NumChildren(node);
    if (position < 1 || position > count) {
        position = 0;
        return nullptr;
    }
    auto it = std::next(node->Children().begin(), position - 1);
    position -= 1;
    return *it;
}

int CTreeGridModel::NumChildren(const CTreeItem* node) const
{
    return node ? static_cast<int>(node->Children().size()) : 0;
}

int CTreeGridModel::ItemHasChildren(const CTreeItem* node) const
{
    // A child flag other than -1 counts as having children even while the list is empty, so such a
    // node can be expanded or collapsed.
    return node && (!node->Children().empty() || node->GetChildFlag() != -1) ? 1 : 0;
}

int CTreeGridModel::IsChildOf(const CTreeItem* parent, const CTreeItem* node) const
{
    return node && node->IsChildOf(parent) ? 1 : 0;
}

int CTreeGridModel::GetCount() const
{
    int count = 0;
    for (CTreeItem* root : m_roots) {
        std::vector<CTreeItem*> all;
        Flatten(root, 0, all);
        count += static_cast<int>(all.size());
    }
    return count;
}

// Appends the node and its descendants in preorder. With `visibleOnly` a collapsed node is still
// listed, but nothing beneath it.
void CTreeGridModel::Flatten(CTreeItem* node, int visibleOnly, std::vector<CTreeItem*>& out) const
{
    out.push_back(node);
    if (visibleOnly && node->IsCollapsed())
        return;
    for (CTreeItem* child : node->Children())
        Flatten(child, visibleOnly, out);
}

// Derives the row from the collapse flags alone, without reading the row list, so it also works
// for a node that has no row yet.
int CTreeGridModel::NodeToIndex(const CTreeItem* node) const
{
    int row = 0;
    for (CTreeItem* root : m_roots) {
        std::vector<CTreeItem*> shown;
        Flatten(root, 1, shown);
        for (CTreeItem* n : shown) {
            if (n == node)
                return row;
            ++row;
        }
    }
    return -1;
}

CTreeItem* CTreeGridModel::GetNext(CTreeItem* node, CTreeItem* target, int, int visibleOnly) const
{
    if (!node)
        return nullptr;
    // The walk stays inside the subtree of `node`. A target that is last in it, or not in it,
    // gives null.
    std::vector<CTreeItem*> walk;
    Flatten(node, visibleOnly, walk);
    auto it = std::find(walk.begin(), walk.end(), target);
    return it == walk.end() || it + 1 == walk.end() ? nullptr : *(it + 1);
}

CTreeItem* CTreeGridModel::GetPrev(CTreeItem* node, CTreeItem* target, int, int visibleOnly) const
{
    if (!node)
        return nullptr;
    std::vector<CTreeItem*> walk;
    Flatten(node, visibleOnly, walk);
    auto it = std::find(walk.begin(), walk.end(), target);
    return it == walk.end() || it == walk.begin() ? nullptr : *(it - 1);
}

// ---- expanding and collapsing ----

int CTreeGridModel::Expand(CTreeItem* node, int row)
{
    int last = row;
    // The row must be the node's current one, or nothing is inserted and `row` comes back
    // unchanged. Otherwise the direct children go in right below: a node at row 4 with three
    // children fills rows 5 to 7 and returns 7.
    if (node && ItemHasChildren(node) && node->IsCollapsed() && GetTreeItem(row) == node) {
        node->SetCollapsed(0);
        for (CTreeItem* child : node->Children()) {
            child->SetIndent(node->GetIndent() + 1);
            InsertRow(++last, child);
        }
    }
    InternaleUpdateTree();
    return last;
}

void CTreeGridModel::Collapse(CTreeItem* node)
{
    if (!node || !ItemHasChildren(node))
        return;
    HideChildren(node, 1, node->GetIndex() + 1);
    InternaleUpdateTree();
}

void CTreeGridModel::HideChildren(CTreeItem* node, int flag, int row)
{
    // A node that is already collapsed ends the recursion, as no rows are expected beneath it.
    if (!node || node->IsCollapsed() || !ItemHasChildren(node))
        return;
    node->SetCollapsed(flag);
    for (CTreeItem* child : node->Children()) {
        // The grandchildren's rows go first, then the child's own, so the next child moves up to
        // `row`, which therefore stays constant. With children at rows 3 and 6 and grandchildren
        // at 4 and 5, row 4 is removed twice, then row 3, and the second child now stands at 3.
        // Expanded children are marked collapsed on the way.
        HideChildren(child, 1, row + 1);
        if (GetTreeItem(row) == child)
            RemoveRow(row);
        child->SetIndex(-1);
    }
}

void CTreeGridModel::ExpandAll(CTreeItem* node, int& lastRow)
{
    if (!node)
        return;
    // Expand renumbers before it returns, so the children visited next already have valid indexes.
    // `lastRow` holds the result of the latest Expand call.
    if (ItemHasChildren(node) && node->GetIndex() != -1)
        lastRow = Expand(node, node->GetIndex());
    for (CTreeItem* child : node->Children())
        ExpandAll(child, lastRow);
}

void CTreeGridModel::ExpandUntil(CTreeItem* start, CTreeItem* node)
{
    if (!start || !node)
        return;
    for (CTreeItem* child : start->Children()) {
        if (child != node)
            continue;
        std::vector<CTreeItem*> path;
        // Collects the ancestors from the parent upwards but leaves out the root, which SelectNode
        // has expanded beforehand.
        for (CTreeItem* p = node->GetParent(); p && p->GetParent(); p = p->GetParent())
            path.push_back(p);
        // Goes from the top down, because an ancestor gets its row only once the one above it is
        // open, and Expand needs that row.
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            if ((*it)->IsCollapsed() && (*it)->GetIndex() != -1)
                Expand(*it, (*it)->GetIndex());
        return;
    }
    for (CTreeItem* child : start->Children())
        ExpandUntil(child, node);
}

int CTreeGridModel::SelectNode(CTreeItem* node)
{
    if (!node || !Owns(node))
        return -1;
    CTreeItem* root = node;
    while (root->GetParent())
        root = root->GetParent();
    // The root is expanded at its own row, wherever it is shown.
    if (root->IsCollapsed())
        Expand(root, root->GetIndex());
    if (root != node)
        ExpandUntil(root, node);
    const int row = node->GetIndex();
    SelectRow(row);
    return row;
}

int CTreeGridModel::ToggleExpansion(int row, int& lastRow)
{
    CTreeItem* node = GetTreeItem(row);
    lastRow = row;
    if (!node || !ItemHasChildren(node))
        return 0;
    if (node->IsCollapsed()) {
        // The hook runs before Expand reads the child list, so children it adds to the still
        // collapsed node get their rows in the same toggle.
        if (!m_hooks->OnItemExpanding(node, row))
            return 0;
        lastRow = Expand(node, row);
        m_hooks->OnItemExpanded(node, row);
        return 1;
    }
    if (!m_hooks->OnCollapsing(node))
        return 0;
    Collapse(node);
    m_hooks->OnItemCollapsed(node);
    return 1;
}

void CTreeGridModel::ToggleCheck(int row)
{
    CTreeItem* node = GetTreeItem(row);
    if (!node)
        return;
    SetRowCheck(row, !GetRowCheck(row));
    // The row data must change too, since InsertRow reads the check from there when the node is
    // shown again after a collapse.
    node->GetInfo()->SetCheck(!node->GetInfo()->GetCheck());
}

// ---- drag and drop ----

int CTreeGridModel::CanDrop(int target, int drag) const
{
    CTreeItem* targetNode = GetTreeItem(target);
    CTreeItem* dragged = GetTreeItem(drag);
    if (!targetNode || !dragged || target == drag)
        return 0;
    // Roots cannot be dragged, and a drop on the present parent would change nothing. A target
    // inside the dragged subtree is refused because that subtree is destroyed after the move.
    if (IsRoot(dragged) || dragged->GetParent() == targetNode || targetNode->IsChildOf(dragged))
        return 0;
    return 1;
}

CItemInfo* CTreeGridModel::TakeDataForMove(CTreeItem* node)
{
    CItemInfo* original = node->GetInfo();
    CItemInfo* copy = m_hooks->CopyData(original);
    // A hook that returns the original pointer is treated as giving no copy; otherwise two nodes
    // would own and delete the same object.
    if (copy && copy != original)
        return copy;
    // No copy of its own: the moved node takes the original's row data, and
    // the original, which is about to be destroyed, keeps an empty one.
    return node->ReleaseInfo();
}

CTreeItem* CTreeGridModel::DoDragDrop(CTreeItem* target, CTreeItem* dragged)
{
    if (!target || !dragged)
        return nullptr;
    // The new node gets a row only if the target is open. The dragged node stays in the tree, and
    // DropRow deletes it afterwards.
    CTreeItem* moved = InsertItem(target, TakeDataForMove(dragged), !target->IsCollapsed());
    CopyChildren(moved, dragged);
    return moved;
}

void CTreeGridModel::CopyChildren(CTreeItem* newParent, CTreeItem* node)
{
    if (!newParent || !node)
        return;
    for (CTreeItem* child : node->Children()) {
        // Inserting with `show` at 0 marks each new parent collapsed, so a moved subtree with
        // children arrives closed.
        CTreeItem* copy = InsertItem(newParent, TakeDataForMove(child), 0);
        copy->SetChildFlag(child->GetChildFlag());
        CopyChildren(copy, child);
    }
}

int CTreeGridModel::DropRow(int target, int drag)
{
    if (!CanDrop(target, drag))
        return 0;
    // Both nodes are fetched before anything changes, as the row numbers no longer hold after the
    // insertion.
    CTreeItem* targetNode = GetTreeItem(target);
    CTreeItem* dragged = GetTreeItem(drag);
    DoDragDrop(targetNode, dragged);
    SelectRow(targetNode->GetIndex());
    DeleteItemEx(dragged, -1);
    // Deleting the dragged node renumbers the rows, so the target's index is read again. A leaf
    // dragged from row 1 onto a target at row 4 leaves the target at row 3.
    SelectRow(targetNode->GetIndex());
    return 1;
}
