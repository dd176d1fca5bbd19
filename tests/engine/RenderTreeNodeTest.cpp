/*
 * Checks what RenderTreeNode does by itself, through a minimal subclass that supplies only
 * children, a name and whether it can be selected. The tests cover the flag word and its stream
 * record, the search for a selected node, and copying, pasting and deleting without any lists. The
 * base class reaches the children only through the virtual calls, with indexes that start at 1.
 */
#include "engine/RenderTreeNode.h"
#include "base/Stream.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A node with its own children and no lists.
class FakeNode : public RenderTreeNode {
public:
    explicit FakeNode(bool selectable = true) : mSelectable(selectable) {}
    int32_t GetViewPPobID() override { return 1; }
    void GetName(Str255 out) override { out[0] = 0; }
    bool IsSelectable() override { return mSelectable; }
    int16_t CountChildren() override { return int16_t(children.size()); }
    // Indexes start at 1, so child i sits at i - 1 in the vector; anything outside 1 to the count
    // gives null.
    RenderTreeNode* GetChild(int16_t i) override
    {
        return i >= 1 && i <= CountChildren() ? children[size_t(i - 1)].get() : nullptr;
    }
    // Erasing destroys the child and moves the later ones down by one. Pointers to it become
    // invalid, and a caller that removes while walking upwards must try the same index again.
    bool RemoveChild(int16_t i) override
    {
        if (i < 1 || i > CountChildren())
            return false;
        children.erase(children.begin() + (i - 1));
        return true;
    }
    OSType Copy(Handle& data) override
    {
        ++copies;
        return RenderTreeNode::Copy(data);
    }
    // The node keeps ownership. The returned pointer outlives further calls to Add, because a
    // growing vector moves the unique_ptrs and not the nodes.
    FakeNode* Add(bool selectable = true)
    {
        children.emplace_back(new FakeNode(selectable));
        return children.back().get();
    }

    std::vector<std::unique_ptr<FakeNode>> children;
    int copies = 0;

private:
    bool mSelectable;
};

TEST(RenderTreeNodeTest, FlagsRecord)
{
    FakeNode node;
    EXPECT_EQ(node.GetFlags(), 0x18);
    // Setting the highest bit makes the int16_t negative, which shows that both bytes are stored
    // and read back.
    node.SetFlags(int16_t(0x8018));
    Handle h = nullptr;
    {
        StreamOutHandle<BigEndian> out(h, 8);
        node.WriteStream(out);
    }
    ASSERT_EQ(GetMemHandleSize(h), 4);
    const uint8_t* p = static_cast<const uint8_t*>(h->data);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 0x80);
    EXPECT_EQ(p[3], 0x18);
    FakeNode back;
    // Cleared first, because a new node already has 0x18 set and would hide a read that did
    // nothing.
    back.SetFlags(0);
    StreamInHandle<BigEndian> in(h);
    back.ReadStream(in);
    EXPECT_EQ(uint16_t(back.GetFlags()), 0x8018u);
    DisposeMemHandle(h);

    // A record of version 2 is refused with error 5, and its flags 0x1F must not reach the node.
    const uint8_t version2[] = {0, 2, 0, 0x1F};
    StreamInPointer<BigEndian> refused(version2, 4);
    back.ReadStream(refused);
    EXPECT_EQ(refused.GetError(), 5);
    EXPECT_EQ(uint16_t(back.GetFlags()), 0x8018u);
}

TEST(RenderTreeNodeTest, SelectionSearchStaysInExpandedNodes)
{
    FakeNode root(false);
    root.SetFlag(RenderTreeNode::kExpanded, true);
    root.Add();
    FakeNode* second = root.Add();
    second->SetFlag(RenderTreeNode::kExpanded, true);
    second->Add();
    second->Add();
    FakeNode* target = second->Add();
    target->SetSelected(true);

    // The 9 shows that the search adds to the path it is given: child 2 of the root, then child 3
    // of that node, come after it.
    std::vector<int32_t> path = {9};
    EXPECT_TRUE(root.FindSelectedPath(path));
    EXPECT_EQ(path, (std::vector<int32_t>{9, 2, 3}));

    second->SetFlag(RenderTreeNode::kExpanded, false);
    path.clear();
    // The target is still selected, but its parent is now collapsed, so the search does not go in
    // and leaves no half-built path behind.
    EXPECT_FALSE(root.FindSelectedPath(path));
    EXPECT_TRUE(path.empty());

    FakeNode fixed(false);
    fixed.SetSelected(true);
    // SetSelected has no effect on a node that is not selectable.
    EXPECT_FALSE(fixed.IsSelected());
}

TEST(RenderTreeNodeTest, DefaultsWithoutLists)
{
    FakeNode node;
    Handle data = nullptr;
    EXPECT_EQ(node.Copy(data), RenderTreeNode::kNoScrap);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(node.CanPaste(-1, 'shap'));
    EXPECT_FALSE(node.CanPaste(-1, 'ZEkf'));  // no keyframe list
    EXPECT_TRUE(node.AcceptsScrapType('Kyfe'));
    EXPECT_FALSE(node.AcceptsScrapType('ZEkf'));

    // A selected node without keyframes copies nothing and does not ask its children.
    FakeNode* child = node.Add();
    child->SetSelected(true);
    node.SetSelected(true);
    EXPECT_EQ(node.Copy(data), RenderTreeNode::kNoScrap);
    EXPECT_EQ(child->copies, 0);

    // Protected nodes refuse deletion even when selected; selected ones ask to be removed.
    node.SetSelected(false);
    FakeNode* protectedOne = node.Add();
    protectedOne->SetSelected(true);
    protectedOne->SetFlag(RenderTreeNode::kProtected, true);
    // Three children are now selected: the one from the copy check above, the protected one and
    // this one. The first and the last go, which leaves one.
    node.Add()->SetSelected(true);
    // The result tells the parent whether to remove this node too; it is false because the node
    // itself is not selected.
    EXPECT_FALSE(node.DeleteSelection(true));
    ASSERT_EQ(node.children.size(), 1u);
    EXPECT_EQ(node.children[0].get(), protectedOne);
    EXPECT_TRUE(node.IsSelected());  // selectParent
}

}  // namespace
