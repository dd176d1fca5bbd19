// Walks over what a render uses: the reference hierarchy below a maker, and the tree of
// sub-materials and sub-maps below a material.
#pragma once
#include "sdk/max/Materials.h"

#include <functional>

class VectorRenderer;

// The callback on the maker, then on each of its references in order, depth first.
void WalkReferences(ReferenceMaker* maker, const std::function<void(ReferenceMaker*)>& callback);

// Each maker used by the render (every instance's node, the atmosphere, the environment map and
// what they reference) gets RenderBegin or RenderEnd once, at the render context's time.
void RenderBeginAll(VectorRenderer& renderer);
void RenderEndAll(VectorRenderer& renderer);

// Adds a texture map to the library, once.
void AddTextureMap(ReferenceMaker* maker, MtlBaseLib& library);

// A texture map goes to the callback first; then its switched-on sub-maps, then (for a material)
// its sub-materials, each with the sub-material number handed down. False when the callback
// stopped the walk.
bool WalkMaterialTree(MtlBase* material, int subMaterial, const std::function<bool(MtlBase*, int)>& callback);
