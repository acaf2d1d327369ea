// The tree grid's nodes, row data and rows without a display: ownership,
// expansion, renumbering, deletion, walks and drag and drop.
#include "ui/tree_grid_model.h"

#include <gtest/gtest.h>

namespace {

// The returned item is a bare heap allocation. The tests pass it straight to InsertRootItem or
// InsertItem and never delete it themselves.
CItemInfo* Row(const char* text, const char* sub = nullptr)
{
    auto* info = new CItemInfo;
    info->SetItemText(text);
    if (sub)
        info->AddSubItemText(sub);
    return info;
}

// Reads back the shown rows from top to bottom; nodes under a collapsed parent are absent. It also
// checks each node's stored index against its row, so every call tests the renumbering too.
std::vector<std::string> Rows(const CTreeGridModel& m)
{
    std::vector<std::string> out;
    for (int r = 0; r < m.GetRowCount(); ++r) {
        EXPECT_EQ(m.GetTreeItem(r)->GetIndex(), r);
        out.emplace_back(m.GetTreeItem(r)->GetInfo()->GetItemText().GetString());
    }
    return out;
}

using V = std::vector<std::string>;

// Two roots: A (a1 (a1x), a2) and B (b1), all collapsed.
class Tree : public ::testing::Test {
protected:
    void SetUp() override
    {
        A = m.InsertRootItem(Row("A"));
        a1 = m.InsertItem(A, Row("a1"));
        a1x = m.InsertItem(a1, Row("a1x"));
        a2 = m.InsertItem(A, Row("a2"));
        B = m.InsertRootItem(Row("B"));
        b1 = m.InsertItem(B, Row("b1"));
    }
    CTreeGridModel m;
    // Borrowed pointers into the model. A test that deletes or moves a node must not rely on its
    // pointer afterwards.
    CTreeItem *A, *a1, *a1x, *a2, *B, *b1;
};

TEST(ItemInfo, freshRowDataIsEmptyAndCopiesShareNothing)
{
    CTreeItem node(nullptr);
    EXPECT_TRUE(node.GetInfo()->GetItemText().IsEmpty());
    EXPECT_EQ(node.GetInfo()->GetImage(), -1);
    EXPECT_EQ(node.GetInfo()->GetCheck(), 0);
    EXPECT_EQ(node.GetInfo()->GetItemClr(), TREE_GRID_WHITE);

    CItemInfo source;
    // Setting index 3 on an empty item fills 0 to 2 with empty texts, hence the count of 4.
    source.SetSubItemText(3, "d");
    EXPECT_EQ(source.GetItemCount(), 4);
    EXPECT_TRUE(source.GetSubItem(1).IsEmpty());
    source.SetControlType(CItemInfo::combobox, 1);
    source.SetControlType(CItemInfo::combobox, 2);
    CStringArray choices;
    choices.Add("x");
    source.SetListData(2, choices);
    CItemInfo copy(source);
    // The source's list grows to two entries after the copy was made; a shared list would show 2
    // below instead of 1.
    choices.Add("y");
    source.SetListData(2, choices);
    CItemInfo::CONTROLTYPE type{};
    CStringArray got;
    EXPECT_EQ(copy.GetControlType(1, type), 1);
    EXPECT_EQ(type, CItemInfo::combobox);
    EXPECT_EQ(copy.GetListData(1, got), 0);
    ASSERT_EQ(copy.GetListData(2, got), 1);
    EXPECT_EQ(got.GetSize(), 1);
    // Sub-item 3 has text but no control, so type must be overwritten: it still holds combobox
    // from the call above.
    EXPECT_EQ(copy.GetControlType(3, type), 0);
    EXPECT_EQ(type, CItemInfo::none);
    EXPECT_EQ(copy.GetBkColor(9), GetSystemWindowColor());
}

TEST(Node, destroyingUnlinksAndDeletingChildrenLeavesNoStaleParent)
{
    auto* parent = new CTreeItem;
    auto* x = new CTreeItem;
    auto* y = new CTreeItem;
    auto* z = new CTreeItem;
    auto* grandchild = new CTreeItem;
    x->SetParent(parent);
    y->SetParent(parent);
    z->SetParent(parent);
    grandchild->SetParent(y);
    EXPECT_EQ(grandchild->IsChildOf(parent), 1);
    // The test is inclusive: a node counts as a child of itself.
    EXPECT_EQ(grandchild->IsChildOf(grandchild), 1);
    EXPECT_EQ(x->IsChildOf(y), 0);
    delete y;
    ASSERT_EQ(parent->Children().size(), 2u);
    EXPECT_EQ(parent->Children().front(), x);
    EXPECT_EQ(parent->Children().back(), z);
    // The parent destroys its children, each of which unlinks itself.
    parent->DeleteChildren();
    EXPECT_TRUE(parent->Children().empty());
    delete parent;
}

TEST_F(Tree, expandCollapseAndRenumber)
{
    EXPECT_EQ(Rows(m), (V{"A", "B"}));
    EXPECT_EQ(m.GetCount(), 6);
    // The result is the last row revealed, not a count: a1 has a single child, yet expanding it
    // also gives 2, the row of a1x.
    EXPECT_EQ(m.Expand(A, 0), 2);
    EXPECT_EQ(m.Expand(a1, 1), 2);
    EXPECT_EQ(Rows(m), (V{"A", "a1", "a1x", "a2", "B"}));
    EXPECT_EQ(m.NodeToIndex(a2), 3);
    EXPECT_EQ(m.NodeToIndex(b1), -1);
    m.Collapse(A);
    EXPECT_EQ(Rows(m), (V{"A", "B"}));
    EXPECT_EQ(a1x->GetIndex(), -1);
    // a1 was expanded before the collapse, but a1x stays hidden now: collapsing A collapsed the
    // nodes below it as well.
    m.Expand(A, 0);
    EXPECT_EQ(Rows(m), (V{"A", "a1", "a2", "B"}));
    EXPECT_EQ(a1->IsCollapsed(), 1);
    int last = -1;
    m.ExpandAll(A, last);
    EXPECT_EQ(Rows(m), (V{"A", "a1", "a1x", "a2", "B"}));
}

TEST_F(Tree, walksAndRootPositions)
{
    TREE_POSITION pos = m.GetRootTailPosition();
    std::vector<CTreeItem*> back;
    while (pos)
        back.push_back(m.GetPrevRoot(pos));
    EXPECT_EQ(back, (std::vector<CTreeItem*>{B, A}));
    // With a last argument of 0 the walk enters collapsed nodes; with 1 it stops at them.
    EXPECT_EQ(m.GetNext(A, a1, 1, 0), a1x);
    EXPECT_EQ(m.GetNext(A, a1, 1, 1), nullptr);   // A is collapsed
    // The node before a2 is the deepest last one under its previous sibling, so a1x and not a1.
    EXPECT_EQ(m.GetPrev(A, a2, 1, 0), a1x);
    EXPECT_EQ(m.GetRootItem(2), nullptr);
}

TEST_F(Tree, selectNodeExpandsThePathUnderAnyRoot)
{
    CTreeItem* b1x = m.InsertItem(b1, Row("b1x"));
    // Both B and b1 must open for this, while A stays closed: A 0, B 1, b1 2, b1x 3.
    EXPECT_EQ(m.SelectNode(b1x), 3);
    EXPECT_EQ(Rows(m), (V{"A", "B", "b1", "b1x"}));
    EXPECT_EQ(m.GetSelectedItem(), 3);
}

TEST_F(Tree, deletingShownNodesRemovesTheirRowsAndReselects)
{
    int last = -1;
    m.ExpandAll(A, last);
    // Rows 1 and 2 (a1 and a1x) go, a2 moves up from row 3 to row 1, and the selection lands
    // there.
    m.DeleteItemEx(a1, 1);
    EXPECT_EQ(Rows(m), (V{"A", "a2", "B"}));
    EXPECT_EQ(m.GetSelectedItem(), 1);
    // A wrong row from the caller still removes the node's own rows.
    m.DeleteItemEx(a2, -1);
    EXPECT_EQ(Rows(m), (V{"A", "B"}));
    m.DeleteItemEx(A, 0);
    EXPECT_EQ(Rows(m), (V{"B"}));
    EXPECT_EQ(m.GetRootCount(), 1);
    m.DeleteAll();
    EXPECT_EQ(m.GetRowCount(), 0);
    EXPECT_EQ(m.GetCount(), 0);
}

TEST_F(Tree, itemDataHoldsTheWholeNodePointer)
{
    for (int r = 0; r < m.GetRowCount(); ++r)
        EXPECT_EQ(reinterpret_cast<CTreeItem*>(m.GetItemData(r)), m.GetTreeItem(r));
}

TEST_F(Tree, dropsThatWouldBreakTheTreeAreRefused)
{
    int last = -1;
    m.ExpandAll(A, last);
    m.ExpandAll(B, last);
    // Rows: A a1 a1x a2 B b1
    struct Case { int target, drag; };
    // In order: a1 onto its own child, a1 onto the parent it already has, A onto its own child, a1
    // onto itself, and a target that is no row.
    for (Case c : {Case{2, 1}, Case{0, 1}, Case{1, 0}, Case{1, 1}, Case{-1, 1}}) {
        EXPECT_EQ(m.DropRow(c.target, c.drag), 0) << c.target << "<-" << c.drag;
    }
    EXPECT_EQ(Rows(m), (V{"A", "a1", "a1x", "a2", "B", "b1"}));
}

TEST_F(Tree, aMovedNodeKeepsItsDataAndChildren)
{
    a1->GetInfo()->AddSubItemText("kept");
    int last = -1;
    m.ExpandAll(A, last);
    m.ExpandAll(B, last);
    ASSERT_EQ(m.DropRow(5, 1), 1);   // a1 onto b1
    // b1 never had children, so it counts as expanded and shows the node.
    EXPECT_EQ(Rows(m), (V{"A", "a2", "B", "b1", "a1"}));
    // Fetched again from b1 rather than through a1, so the test does not depend on the drop
    // keeping the same node object.
    CTreeItem* moved = b1->Children().front();
    EXPECT_EQ(moved->GetInfo()->GetItemText(), "a1");
    EXPECT_EQ(moved->GetInfo()->GetSubItem(0), "kept");
    // Roots count as level 1, so a node under B and b1 is at 3.
    EXPECT_EQ(moved->GetIndent(), 3);
    ASSERT_EQ(moved->Children().size(), 1u);
    EXPECT_EQ(moved->Children().front()->GetInfo()->GetItemText(), "a1x");
    EXPECT_EQ(moved->Children().front()->GetParent(), moved);
    // Row 3 is b1, the drop target; the moved node is at row 4.
    EXPECT_EQ(m.GetSelectedItem(), 3);
    EXPECT_EQ(m.GetCount(), 6);
}

TEST_F(Tree, aGridThatCopiesRowDataGetsItsCopy)
{
    struct Copying : CTreeGridHooks {
        CItemInfo* CopyData(CItemInfo* info) override
        {
            auto* copy = new CItemInfo(*info);
            // Fresh row data has image -1, so a 7 in the tree can only come from this hook.
            copy->SetImage(7);
            return copy;
        }
    } hooks;
    m.SetHooks(&hooks);
    int last = -1;
    m.ExpandAll(A, last);
    ASSERT_EQ(m.DropRow(0, 3), 0);   // a2 onto its parent
    m.ExpandAll(B, last);
    ASSERT_EQ(m.DropRow(4, 3), 1);   // a2 onto B
    EXPECT_EQ(B->Children().back()->GetInfo()->GetImage(), 7);
    EXPECT_EQ(B->Children().back()->GetInfo()->GetItemText(), "a2");
    // The hooks object is a local and dies before the fixture's model, which must let go of the
    // pointer first.
    m.SetHooks(nullptr);
}

TEST_F(Tree, sortOrdersChildrenWithoutCase)
{
    m.InsertItem(A, Row("A0"));
    m.Sort(A, 1);
    std::vector<std::string> names;
    // A is collapsed, so the order is read from its child list and not from the rows.
    for (CTreeItem* c : A->Children())
        names.emplace_back(c->GetInfo()->GetItemText().GetString());
    EXPECT_EQ(names, (V{"A0", "a1", "a2"}));
}

TEST_F(Tree, deleteWithoutDestroyDetachesTheNode)
{
    // With 0 the node is only unlinked and the caller owns it, hence the delete below.
    EXPECT_EQ(m.Delete(a1, 0), 1);
    EXPECT_EQ(a1->GetParent(), nullptr);
    EXPECT_EQ(m.NumChildren(A), 1);
    delete a1;
    CTreeItem stranger;
    // The node is on the stack and in no tree: the call must return 0 without destroying it,
    // although the flag asks for that.
    EXPECT_EQ(m.Delete(&stranger, 1), 0);
}

}
