// CTreeGridModel: the tree of the tree grid and the rows that show its
// expanded part.  The tree is the truth; row i shows the node whose index is
// i, and a node under a collapsed ancestor has index -1.  Every operation
// that changes the shown rows renumbers them.  It holds no window, so the
// grid's behaviour is tested without a display; the window class paints the
// rows and forwards clicks, keys and drags here.
#pragma once

#include "platform/export.h"
#include "ui/list_selection.h"
#include "ui/tree_grid_node.h"

#include <functional>
#include <vector>

// The grid's overridable decisions; the base answers as the plain grid does.
class ZAV_API CTreeGridHooks {
public:
    virtual ~CTreeGridHooks() = default;
    // A new copy of row data for a node moved by drag and drop; null lets
    // the moved node keep the original's row data.
    virtual CItemInfo* CopyData(CItemInfo* /*info*/) { return nullptr; }
    virtual int OnItemExpanding(CTreeItem* /*node*/, int /*row*/) { return 1; }
    virtual int OnItemExpanded(CTreeItem* /*node*/, int /*row*/) { return 1; }
    virtual int OnCollapsing(CTreeItem* /*node*/) { return 1; }
    virtual int OnItemCollapsed(CTreeItem* /*node*/) { return 1; }
    virtual int OnDeleteItem(CTreeItem* /*node*/, int /*row*/) { return 1; }
    virtual int OnVKMultiply(CTreeItem* /*node*/, int /*row*/) { return 1; }
    virtual int OnVkSubTract(CTreeItem* /*node*/, int /*row*/) { return 1; }
    virtual int OnVKAdd(CTreeItem* /*node*/, int /*row*/) { return 1; }
};

// Positions of the root and child walks: 0 is the end, else 1 + the index.
using TREE_POSITION = int;

class ZAV_API CTreeGridModel {
public:
    explicit CTreeGridModel(CTreeGridHooks* hooks = nullptr);
    ~CTreeGridModel();
    CTreeGridModel(const CTreeGridModel&) = delete;
    CTreeGridModel& operator=(const CTreeGridModel&) = delete;

    void SetHooks(CTreeGridHooks* hooks) { m_hooks = hooks ? hooks : &m_baseHooks; }
    CTreeGridHooks& Hooks() const { return *m_hooks; }

    // Building.  The model owns the nodes and the row data given to it.
    CTreeItem* InsertRootItem(CItemInfo* info);
    CTreeItem* InsertItem(CTreeItem* parent, CItemInfo* info, int show = 0);
    void DeleteItemEx(CTreeItem* node, int row);
    void DeleteRootItem(CTreeItem* node);
    void DeleteAll();
    int Delete(CTreeItem* node, int destroy = 1);
    void CleanMe(CTreeItem* node);
    void AddTail(CTreeItem* parent, CTreeItem* node);
    using CompareFn = int (*)(const void*, const void*);
    void Sort(CTreeItem* node, int recursive, CompareFn compare = &CompareChildren);
    static int CompareChildren(const void* a, const void* b);
    // Orders the roots and every node's children by `less` (stable), then
    // shows the same rows again in the new order, checks kept.
    void SortAll(const std::function<bool(const CTreeItem*, const CTreeItem*)>& less);

    // Tree queries.
    int GetRootCount() const { return static_cast<int>(m_roots.size()); }
    CTreeItem* GetRootItem(int position) const;
    int GetRootIndex(const CTreeItem* node) const;
    int IsRoot(const CTreeItem* node) const { return GetRootIndex(node) != -1; }
    TREE_POSITION GetRootHeadPosition() const { return m_roots.empty() ? 0 : 1; }
    TREE_POSITION GetRootTailPosition() const { return GetRootCount(); }
    CTreeItem* GetNextRoot(TREE_POSITION& position) const;
    CTreeItem* GetPrevRoot(TREE_POSITION& position) const;
    TREE_POSITION GetHeadPosition(const CTreeItem* node) const;
    TREE_POSITION GetTailPosition(const CTreeItem* node) const;
    CTreeItem* GetNextChild(const CTreeItem* node, TREE_POSITION& position) const;
    CTreeItem* GetPrevChild(const CTreeItem* node, TREE_POSITION& position) const;
    int NumChildren(const CTreeItem* node) const;
    int ItemHasChildren(const CTreeItem* node) const;
    void SetChildrenFlag(CTreeItem* node, int flag) { node->SetChildFlag(flag); }
    int IsCollapsed(const CTreeItem* node) const { return node->IsCollapsed(); }
    void Hide(CTreeItem* node, int flag) { node->SetCollapsed(flag); }
    int GetIndent(const CTreeItem* node) const { return node->GetIndent(); }
    void SetIndent(CTreeItem* node, int indent) { node->SetIndent(indent); }
    int GetCurIndex(const CTreeItem* node) const { return node->GetIndex(); }
    void SetCurIndex(CTreeItem* node, int row) { node->SetIndex(row); }
    CTreeItem* GetParentItem(const CTreeItem* node) const { return node->GetParent(); }
    void SetParentItem(CTreeItem* node, CTreeItem* parent) { node->SetParent(parent); }
    CItemInfo* GetData(const CTreeItem* node) const { return node->GetInfo(); }
    void UpdateData(CTreeItem* node, CItemInfo* info) { node->SetInfo(info); }
    int IsChildOf(const CTreeItem* parent, const CTreeItem* node) const;
    int GetCount() const;
    int NodeToIndex(const CTreeItem* node) const;
    CTreeItem* GetNext(CTreeItem* node, CTreeItem* target, int init, int visibleOnly) const;
    CTreeItem* GetPrev(CTreeItem* node, CTreeItem* target, int init, int visibleOnly) const;

    // Rows.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CTreeItem* GetTreeItem(int row) const;
    // The row's item data: the node's whole pointer value.
    LIST_ITEM_DATA GetItemData(int row) const;
    int GetRowCheck(int row) const;
    void SetRowCheck(int row, int check);
    int GetSelectedItem() const;
    void SelectRow(int row);

    // Expanding and collapsing.
    int Expand(CTreeItem* node, int row);
    void Collapse(CTreeItem* node);
    void ExpandAll(CTreeItem* node, int& lastRow);
    void ExpandUntil(CTreeItem* start, CTreeItem* node);
    int SelectNode(CTreeItem* node);
    void HideChildren(CTreeItem* node, int flag, int row);
    void InternaleUpdateTree();

    // A press on a row's expander box: expands or collapses as the hooks
    // allow; 1 when something changed, with the last row of the change.
    int ToggleExpansion(int row, int& lastRow);
    // Toggles the list's check box and the row data's check together.
    void ToggleCheck(int row);

    // Drag and drop.  1 when dropping row `drag` on row `target` moves it.
    int CanDrop(int target, int drag) const;
    // Moves the dragged row's node below the target's node (the whole
    // button-release step); 1 when moved.
    int DropRow(int target, int drag);
    CTreeItem* DoDragDrop(CTreeItem* target, CTreeItem* dragged);
    void CopyChildren(CTreeItem* newParent, CTreeItem* node);

private:
    struct Row {
        CTreeItem* node;
        int check;
    };
    void InsertRow(int row, CTreeItem* node);
    void RemoveRow(int row);
    int ShownDescendantRows(const CTreeItem* node) const;
    void Flatten(CTreeItem* node, int visibleOnly, std::vector<CTreeItem*>& out) const;
    CItemInfo* TakeDataForMove(CTreeItem* node);
    bool Owns(const CTreeItem* node) const;

    CTreeGridHooks m_baseHooks;
    CTreeGridHooks* m_hooks;
    std::vector<CTreeItem*> m_roots;
    std::vector<Row> m_rows;
    CTreeItem* m_selected = nullptr;
    CTreeItem* m_focused = nullptr;
};
