/*
 * Visits the objects a render depends on, in two separate ways. WalkReferences follows references
 * without remembering where it has been, so RenderBeginAll and RenderEndAll add the A_WORK1 mark
 * through CallOnce to reach each maker once. WalkMaterialTree follows sub-maps and sub-materials
 * instead, and its callback can end the walk early.
 */
#include "vector3d/max/ReferenceWalks.h"

#include "sdk/max/MaxTypes.h"
#include "vector3d/max/NodeInstance.h"
#include "vector3d/max/VectorRenderer.h"

#include <vector>

namespace {

// Deeper than any scene's references; guards against a reference cycle.
const int kMaxReferenceDepth = 256;

void Walk(ReferenceMaker* maker, const std::function<void(ReferenceMaker*)>& callback, int depth)
{
    // The first maker has depth 0, so makers at depth 256 are still visited and deeper ones are
    // not.
    if (maker == nullptr || depth > kMaxReferenceDepth)
        return;
    callback(maker);
    const int n = maker->NumRefs();
    for (int i = 0; i < n; ++i) {
        ReferenceTarget* target = maker->GetReference(i);
        if (target != nullptr)
            Walk(target, callback, depth + 1);
    }
}

std::vector<ReferenceMaker*> RenderStarts(VectorRenderer& renderer)
{
    std::vector<ReferenceMaker*> starts;
    for (int i = 0; i < renderer.instances.Count(); ++i)
        if (renderer.instances[i]->node != nullptr)
            starts.push_back(renderer.instances[i]->node);
    if (renderer.atmosphere != nullptr)
        starts.push_back(renderer.atmosphere);
    if (renderer.environmentMap != nullptr)
        starts.push_back(renderer.environmentMap);
    return starts;
}

void CallOnce(VectorRenderer& renderer, bool begin)
{
    const TimeValue t = renderer.renderContext.time;
    const std::vector<ReferenceMaker*> starts = RenderStarts(renderer);
    const auto clearMarks = [&starts]() {
        for (ReferenceMaker* start : starts)
            WalkReferences(start, [](ReferenceMaker* m) { m->ClearAFlag(A_WORK1); });
    };
    try {
        for (ReferenceMaker* start : starts)
            WalkReferences(start, [t, begin](ReferenceMaker* m) {
                // Two nodes sharing a material reach it twice, and the mark stops the second call.
                // Returning skips only the call; the walk still goes on into the maker's
                // references.
                if (m->TestAFlag(A_WORK1))
                    return;
                // Marking before the call means that a maker whose call throws is also covered by
                // the clean-up.
                m->SetAFlag(A_WORK1);
                if (begin)
                    m->RenderBegin(t, 0);
                else
                    m->RenderEnd(t);
            });
    } catch (...) {
        // A mark left behind would keep the maker from every later walk of any renderer.
        clearMarks();
        throw;
    }
    // Marks go only after the last start is done; clearing them between starts would let a shared
    // maker be called again.
    clearMarks();
}

}  // namespace

void WalkReferences(ReferenceMaker* maker, const std::function<void(ReferenceMaker*)>& callback)
{
    Walk(maker, callback, 0);
}

void RenderBeginAll(VectorRenderer& renderer)
{
    CallOnce(renderer, true);
}

void RenderEndAll(VectorRenderer& renderer)
{
    CallOnce(renderer, false);
}

void AddTextureMap(ReferenceMaker* maker, MtlBaseLib& library)
{
    if (maker != nullptr && maker->SuperClassID() == TEXMAP_CLASS_ID)
        library.AddMtl(static_cast<MtlBase*>(maker));
}

bool WalkMaterialTree(MtlBase* material, int subMaterial, const std::function<bool(MtlBase*, int)>& callback)
{
    if (material == nullptr)
        return true;
    // Only texture maps reach the callback; a material just passes the walk on to its children.
    if (material->SuperClassID() == TEXMAP_CLASS_ID && !callback(material, subMaterial))
        return false;
    const bool multi = material->ClassID() == MULTI_MTL_CLASS_ID;
    for (int i = 0; i < material->NumSubTexmaps(); ++i) {
        Texmap* map = material->GetSubTexmap(i);
        // The outermost multi-material sets the number. Starting from -1, its slot 2 hands 2 to
        // everything below, and a multi-material nested there keeps 2 because the number is no
        // longer negative.
        if (map != nullptr && material->SubTexmapOn(i) &&
            !WalkMaterialTree(map, multi && subMaterial < 0 ? i : subMaterial, callback))
            return false;
    }
    if (material->SuperClassID() == MATERIAL_CLASS_ID) {
        Mtl* m = static_cast<Mtl*>(material);
        for (int i = 0; i < m->NumSubMtls(); ++i) {
            Mtl* sub = m->GetSubMtl(i);
            if (sub != nullptr && !WalkMaterialTree(sub, multi && subMaterial < 0 ? i : subMaterial, callback))
                return false;
        }
    }
    return true;
}
