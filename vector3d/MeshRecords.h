// The mesh records of a scene object: faces, edges and the object's stroke style.
#pragma once
#include "vector3d/ColourWord.h"

#include <cstdint>

// The mesh conversion stores a host face's vertices first, third, second, which reverses its
// winding, so that faces seen from the front run clockwise on the screen (y up).
struct MeshFace {
    int32_t corner0, corner1, corner2;
    float nx, ny, nz;
    ColourWord colour;
    // Model faces: bits 0-2 mark the three edges. View faces: 0x400 when facing the viewer.
    uint32_t edgeFlags;

    int32_t Corner(int i) const { return i == 0 ? corner0 : (i == 1 ? corner1 : corner2); }
    void SetCorner(int i, int32_t v) { (i == 0 ? corner0 : (i == 1 ? corner1 : corner2)) = v; }
};

const uint32_t kFacingFlag = 0x400u;

// va and vb run the way the first face runs along the edge.
struct MeshEdge {
    int32_t va, vb;
    int32_t face0, face1;
    int32_t faceCount;
    uint32_t classFlags;
};

// classFlags bit 1: a highlight edge; without it an outline candidate.
const uint32_t kHighlightEdge = 2u;

struct ObjectStyle {
    float outlineWidth;
    RgbColor outlineColour;
    uint8_t outlinePad;
    float highlightWidth;
    RgbColor highlightColour;
    uint8_t highlightPad;
    uint32_t reserved;
    uint32_t styleFlags;
};

// styleFlags bit 0: back faces are rendered too.
const uint32_t kRenderBackFaces = 1u;

static_assert(sizeof(MeshFace) == 32, "a mesh face is eight words");
static_assert(sizeof(MeshEdge) == 24, "a mesh edge is six words");
static_assert(sizeof(ObjectStyle) == 24, "an object style is six words");
