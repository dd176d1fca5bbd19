/*
 * Checks how a node's style settings are kept as app data chunks, one 32-bit word per sub-id from
 * 1 to 7. Tests go through the style functions and then look at the raw chunks, so the stored
 * layout is pinned as well as the values read back. Each case starts from a fresh node, because
 * chunks stay on a node between calls.
 */
#include "vector3d/max/NodeStyle.h"

#include "testhosts/max/StandInNode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using standin_max::SceneNode;

namespace {

const Class_ID kRendererClass(0x7CB917B8, 0x36021843);

// A missing chunk fails the test and yields 0x7FFFFFFF, which no expected value equals, so the
// null pointer is never followed.
int32_t StoredWord(INode& node, DWORD subId)
{
    AppDataChunk* chunk = node.GetAppDataChunk(kRendererClass, 0xF00, subId);
    EXPECT_NE(chunk, nullptr) << subId;
    if (chunk == nullptr)
        return 0x7FFFFFFF;
    EXPECT_EQ(chunk->length, 4u);
    int32_t v;
    std::memcpy(&v, chunk->data, 4);
    return v;
}

}  // namespace

TEST(NodeStyleTest, ANodeWithoutChunksReadsTheDefaults)
{
    SceneNode node;
    NodeStyle style;
    ReadNodeStyle(&node, style);
    EXPECT_EQ(style.highlightWidth, -2);
    EXPECT_EQ(style.highlightColour, 0);
    EXPECT_EQ(style.outlineWidth, -2);
    EXPECT_EQ(style.outlineColour, 0);
    EXPECT_EQ(style.renderBackFaces, 0);
    EXPECT_EQ(style.highlightUsesOutline, 1);
    EXPECT_EQ(style.breakAngle, 60);
    EXPECT_EQ(node.AppDataChunkCount(), 0) << "reading writes nothing";
}

// The angle is limited to 0..90 on writing: 120 is stored as 90 and -5 as 0, while both bounds
// pass unchanged.
TEST(NodeStyleTest, WritesAreFourByteChunksUnderTheRenderersClassAndTheAngleIsClamped)
{
    struct Case {
        int32_t written;
        int32_t stored;
    } cases[] = {{120, 90}, {90, 90}, {45, 45}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        SceneNode node;
        SetStyleBreakAngle(&node, c.written);
        EXPECT_EQ(StoredWord(node, 7), c.stored) << c.written;
        EXPECT_EQ(GetStyleBreakAngle(&node), c.stored);
    }

    SceneNode node;
    const NodeStyle style = {20, 0x0000FF, 40, 0x00FF00, 1, 0, 120};
    WriteNodeStyle(&node, style);
    const int32_t expected[] = {20, 0x0000FF, 40, 0x00FF00, 1, 0, 90};
    for (DWORD sub = 1; sub <= 7; ++sub)
        EXPECT_EQ(StoredWord(node, sub), expected[sub - 1]) << sub;
    EXPECT_EQ(node.AppDataChunkCount(), 7);
    // Writing again replaces the chunk rather than adding one.
    SetStyleLineWidth(&node, 5, 1);
    EXPECT_EQ(node.AppDataChunkCount(), 7);
    // Selector 1 reads the width just replaced; selector 0 still gives 20, so the two widths don't
    // share a chunk.
    EXPECT_EQ(GetStyleLineWidth(&node, 1), 5);
    EXPECT_EQ(GetStyleLineWidth(&node, 0), 20);
}

TEST(NodeStyleTest, AChunkShorterThanAWordReadsAsAbsent)
{
    SceneNode node;
    void* block = std::malloc(2);
    std::memset(block, 0x11, 2);
    // Sub-id 3 holds the width that selector 1 reads; with only two bytes there, the default -2
    // must come back.
    node.AddAppDataChunk(kRendererClass, 0xF00, 3, 2, block);
    EXPECT_EQ(GetStyleLineWidth(&node, 1), -2);
}
