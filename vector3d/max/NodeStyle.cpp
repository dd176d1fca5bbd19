/*
 * Stores a node's line style as separate application-data chunks and supplies a default for each
 * one that cannot be read. Getters go through ReadChunk and setters through WriteStyleChunk, which
 * replaces the chunk and then calls the write hook, the only state shared here. ReadNodeStyle and
 * WriteNodeStyle carry the whole style across the same paths.
 */
#include "vector3d/max/NodeStyle.h"

#include "vector3d/max/StrokonIds.h"

#include <cstdlib>
#include <cstring>

// The steps are uneven and the hairline code sits second, so a list index has to be looked up
// here, not calculated. In twentieths of a pixel, 5 is a quarter pixel and 200 is ten pixels.
const int32_t kLineWidthCodes[kLineWidthCodeCount] = {0,  -2, 5,  10, 15, 20,  30,  40,  50, 60,
                                                      70, 80, 90, 100, 120, 140, 160, 180, 200};

namespace {

StyleWriteHook gWriteHook = nullptr;

int32_t ReadChunk(INode* node, DWORD subId, int32_t fallback)
{
    if (node == nullptr)
        return fallback;
    AppDataChunk* chunk = node->GetAppDataChunk(kStrokonClassId, RENDERER_CLASS_ID, subId);
    if (chunk == nullptr || chunk->data == nullptr)
        return fallback;
    // A chunk shorter than its value (only another writer makes one) reads as absent.
    if (chunk->length < sizeof(int32_t))
        return fallback;
    int32_t value;
    // Copying the bytes avoids assuming that the chunk's data is aligned for an int32_t.
    std::memcpy(&value, chunk->data, sizeof value);
    return value;
}

}  // namespace

void WriteStyleChunk(INode* node, DWORD subId, int32_t value)
{
    if (node == nullptr)
        return;
    node->RemoveAppDataChunk(kStrokonClassId, RENDERER_CLASS_ID, subId);
    // The node keeps the pointer it is given, so the value needs a heap block; it is not freed
    // here once handed over.
    void* block = std::malloc(sizeof value);
    if (block == nullptr)
        return;  // the field then reads as its default
    std::memcpy(block, &value, sizeof value);
    node->AddAppDataChunk(kStrokonClassId, RENDERER_CLASS_ID, subId, sizeof value, block);
    // The hook runs after the chunk is in place, so a throw from it leaves this value stored.
    if (gWriteHook != nullptr)
        gWriteHook(node, subId);
}

void SetStyleWriteHook(StyleWriteHook hook)
{
    gWriteHook = hook;
}

int32_t GetStyleLineWidth(INode* node, int outline)
{
    return ReadChunk(node, outline ? kChunkOutlineWidth : kChunkHighlightWidth, kWidthHairline);
}

int SetStyleLineWidth(INode* node, int32_t code, int outline)
{
    WriteStyleChunk(node, outline ? kChunkOutlineWidth : kChunkHighlightWidth, code);
    return 1;
}

COLORREF GetStyleColour(INode* node, int outline)
{
    return COLORREF(ReadChunk(node, outline ? kChunkOutlineColour : kChunkHighlightColour, 0));
}

int SetStyleColour(INode* node, COLORREF colour, int outline)
{
    WriteStyleChunk(node, outline ? kChunkOutlineColour : kChunkHighlightColour, int32_t(colour));
    return 1;
}

int32_t GetStyleBackFaces(INode* node)
{
    return ReadChunk(node, kChunkRenderBackFaces, 0);
}

int SetStyleBackFaces(INode* node, int32_t on)
{
    WriteStyleChunk(node, kChunkRenderBackFaces, on);
    return 1;
}

int32_t GetStyleLinked(INode* node)
{
    // Without a chunk the highlight follows the outline style.
    return ReadChunk(node, kChunkHighlightUsesOutline, 1);
}

int SetStyleLinked(INode* node, int32_t on)
{
    WriteStyleChunk(node, kChunkHighlightUsesOutline, on);
    return 1;
}

int32_t GetStyleBreakAngle(INode* node)
{
    return ReadChunk(node, kChunkBreakAngle, 60);
}

int SetStyleBreakAngle(INode* node, int32_t degrees)
{
    // An angle of -5 is stored as 0 and 120 as 90. Only writing clamps; GetStyleBreakAngle returns
    // whatever the chunk holds.
    if (degrees < 0)
        degrees = 0;
    if (degrees > 90)
        degrees = 90;
    WriteStyleChunk(node, kChunkBreakAngle, degrees);
    return 1;
}

void ReadNodeStyle(INode* node, NodeStyle& style)
{
    style.highlightWidth = GetStyleLineWidth(node, 0);
    style.highlightColour = int32_t(GetStyleColour(node, 0));
    style.outlineWidth = GetStyleLineWidth(node, 1);
    style.outlineColour = int32_t(GetStyleColour(node, 1));
    style.renderBackFaces = GetStyleBackFaces(node);
    style.highlightUsesOutline = GetStyleLinked(node);
    style.breakAngle = GetStyleBreakAngle(node);
}

void WriteNodeStyle(INode* node, const NodeStyle& style)
{
    // The seven writes are independent: if one throws, the fields before it are already new and
    // those after it still old.
    WriteStyleChunk(node, kChunkHighlightWidth, style.highlightWidth);
    WriteStyleChunk(node, kChunkHighlightColour, style.highlightColour);
    WriteStyleChunk(node, kChunkOutlineWidth, style.outlineWidth);
    WriteStyleChunk(node, kChunkOutlineColour, style.outlineColour);
    WriteStyleChunk(node, kChunkRenderBackFaces, style.renderBackFaces);
    WriteStyleChunk(node, kChunkHighlightUsesOutline, style.highlightUsesOutline);
    SetStyleBreakAngle(node, style.breakAngle);
}
