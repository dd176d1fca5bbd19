/*
 * Turns each object's view edges into polylines. The edges of the wanted mode are indexed by their
 * end vertices, then chained greedily from vertex to vertex, and each of them ends up in exactly
 * one stroke.
 */
#include "vector3d/StrokeExtraction.h"

#include <vector>

namespace {

void ExtractObject(const SceneObject& object, StrokeList& out, StrokeMode mode)
{
    const std::vector<MeshEdge>& edges = object.viewEdges;
    const int32_t vertexCount = int32_t(object.viewVertices.size());
    // Set both for edges left out from the start and for edges already drawn, so the later loops
    // need only this one test.
    std::vector<uint8_t> used(edges.size(), 0);

    // Incidence lists, each in edge index order, packed one after another.
    std::vector<int32_t> start(size_t(vertexCount) + 1, 0);
    for (size_t k = 0; k < edges.size(); ++k) {
        const bool highlight = (edges[k].classFlags & kHighlightEdge) != 0;
        const bool taken = mode == kOutlineStrokes ? !highlight : highlight;
        const MeshEdge& e = edges[k];
        if (!taken || e.va < 0 || e.va >= vertexCount || e.vb < 0 || e.vb >= vertexCount) {
            used[k] = 1;
            continue;
        }
        // Counts go one slot up so that the running sum turns them into first positions. Edges 0-1
        // and 1-2 count as 0,1,2,1 and sum to 0,1,3,4: vertex 1 owns entries 1 and 2.
        ++start[size_t(e.va) + 1];
        ++start[size_t(e.vb) + 1];
    }
    for (int32_t v = 0; v < vertexCount; ++v)
        start[size_t(v) + 1] += start[size_t(v)];
    std::vector<int32_t> incidence(size_t(start.back()));
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (size_t k = 0; k < edges.size(); ++k) {
        if (used[k])
            continue;
        incidence[size_t(fill[size_t(edges[k].va)]++)] = int32_t(k);
        incidence[size_t(fill[size_t(edges[k].vb)]++)] = int32_t(k);
    }

    const float width = mode == kOutlineStrokes ? object.style.outlineWidth : object.style.highlightWidth;
    const RgbColor colour = mode == kOutlineStrokes ? object.style.outlineColour : object.style.highlightColour;
    for (size_t k = 0; k < edges.size(); ++k) {
        if (used[k])
            continue;
        Stroke* stroke = new Stroke();
        out.Adopt(stroke);
        stroke->width = width;
        stroke->colour = colour;
        stroke->AppendPoint(object.viewVertices[size_t(edges[k].va)]);
        stroke->AppendPoint(object.viewVertices[size_t(edges[k].vb)]);
        used[k] = 1;
        int32_t current = edges[k].vb;
        for (;;) {
            int32_t next = -1;
            // Takes the unused edge of lowest index at this vertex. The chain grows only from its
            // vb end: with edges 1-2 and 0-1 in that order, the first stroke is 1,2 and the second
            // 0,1.
            for (int32_t i = start[size_t(current)]; i < start[size_t(current) + 1]; ++i) {
                const int32_t e = incidence[size_t(i)];
                if (!used[size_t(e)]) {
                    next = e;
                    break;
                }
            }
            if (next < 0)
                break;
            used[size_t(next)] = 1;
            const MeshEdge& e = edges[size_t(next)];
            current = e.va != current ? e.va : e.vb;
            stroke->AppendPoint(object.viewVertices[size_t(current)]);
        }
    }
}

}  // namespace

void ExtractStrokes(const VectorScene& scene, StrokeList& out, StrokeMode mode)
{
    for (const ObjectNode* node = scene.objects; node != nullptr; node = node->next) {
        // An object without view faces gives no strokes, even if it has view edges.
        if (node->object->viewFaces.empty())
            continue;
        ExtractObject(*node->object, out, mode);
    }
}
