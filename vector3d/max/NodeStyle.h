// The vector style a scene node carries: seven small application-data chunks on the node, keyed
// by the renderer's class id, each one little-endian int32. A missing chunk reads as its default.
#pragma once
#include "sdk/max/Objects.h"

#include <cstdint>

// The node's style as one snapshot, in sub-id order 1 to 7.
struct NodeStyle {
    int32_t highlightWidth;
    int32_t highlightColour;
    int32_t outlineWidth;
    int32_t outlineColour;
    int32_t renderBackFaces;
    int32_t highlightUsesOutline;
    int32_t breakAngle;
};

enum StyleChunk : DWORD {
    kChunkHighlightWidth = 1,
    kChunkHighlightColour = 2,
    kChunkOutlineWidth = 3,
    kChunkOutlineColour = 4,
    kChunkRenderBackFaces = 5,
    kChunkHighlightUsesOutline = 6,
    kChunkBreakAngle = 7,
};

// Line widths are stored in twentieths of a pixel; these two codes are special. -3 means "the
// selected nodes differ" inside the rollup and is never stored.
const int32_t kWidthNone = 0;
const int32_t kWidthHairline = -2;
const int32_t kWidthMixed = -3;
// The codes the rollup offers, in its order.
const int kLineWidthCodeCount = 19;
extern const int32_t kLineWidthCodes[kLineWidthCodeCount];

// outline non-zero selects the outline style (sub-ids 3, 4), zero the highlight style (1, 2).
int32_t GetStyleLineWidth(INode* node, int outline);
int SetStyleLineWidth(INode* node, int32_t code, int outline);
COLORREF GetStyleColour(INode* node, int outline);
int SetStyleColour(INode* node, COLORREF colour, int outline);
int32_t GetStyleBackFaces(INode* node);
int SetStyleBackFaces(INode* node, int32_t on);
int32_t GetStyleLinked(INode* node);
int SetStyleLinked(INode* node, int32_t on);
int32_t GetStyleBreakAngle(INode* node);
// Clamps to 0..90 degrees.
int SetStyleBreakAngle(INode* node, int32_t degrees);

void ReadNodeStyle(INode* node, NodeStyle& style);
// Sub-ids 1 to 6 as they are, the angle through SetStyleBreakAngle.
void WriteNodeStyle(INode* node, const NodeStyle& style);

// The write rule every setter follows: remove the chunk, then add a new 4-byte block.
void WriteStyleChunk(INode* node, DWORD subId, int32_t value);

// Tests only: called after every chunk written; a hook that throws stands for a host call failing
// halfway through an edit. Null for none.
typedef void (*StyleWriteHook)(INode* node, DWORD subId);
void SetStyleWriteHook(StyleWriteHook hook);
