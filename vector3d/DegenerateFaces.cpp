/*
 * Drops faces with coincident corners, object by object, and redirects the corners of the
 * remaining faces through a table of vertex indices; the vertices themselves stay where they are.
 * An object that lost a face gets its model edges rebuilt, and the scene's totals are corrected by
 * the difference.
 */
#include "vector3d/DegenerateFaces.h"

#include <vector>

namespace {

bool Close(const Vec3& a, const Vec3& b)
{
    const Vec3 d = Subtract(a, b);
    return Dot(d, d) < kCoincidentCornerDistance * kCoincidentCornerDistance;
}

// One object's scan; true when a face went. The table is grown and set to identity at the
// object's first degenerate face.
bool RemoveFromObject(SceneObject& object, std::vector<int32_t>& table)
{
    std::vector<MeshFace>& faces = object.faces;
    const std::vector<Vec3>& v = object.vertices;
    bool remapping = false;
    bool removedAny = false;
    bool removed;
    do {
        // A removal can redirect a corner of a face already passed over, so the scan repeats until
        // a whole round removes nothing.
        removed = false;
        // Going downwards, the face moved from the back into slot k has already been examined in
        // this round.
        for (size_t k = faces.size(); k-- > 0;) {
            int32_t c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = remapping ? table[size_t(faces[k].Corner(i))] : faces[k].Corner(i);
            const bool p01 = Close(v[size_t(c[0])], v[size_t(c[1])]);
            const bool p12 = Close(v[size_t(c[1])], v[size_t(c[2])]);
            const bool p20 = Close(v[size_t(c[2])], v[size_t(c[0])]);
            const int pairs = int(p01) + int(p12) + int(p20);
            if (pairs == 0)
                continue;
            if (!remapping) {
                // The table is shared by the objects and never shrinks; the identity overwrites
                // what an earlier object left in the entries used here.
                table.resize(v.size() > table.size() ? v.size() : table.size());
                for (size_t i = 0; i < v.size(); ++i)
                    table[i] = int32_t(i);
                remapping = true;
            }
            // One close pair folds one corner into the other: corners 4, 7, 9 with 4 close to 7
            // set table[4] = 7.
            if (pairs == 1) {
                if (p01)
                    table[size_t(c[0])] = c[1];
                else if (p12)
                    table[size_t(c[1])] = c[2];
                else
                    table[size_t(c[2])] = c[0];
            } else {
                // With two or three close pairs the whole face collapses onto its middle corner.
                table[size_t(c[0])] = c[1];
                table[size_t(c[2])] = c[1];
            }
            faces[k] = faces.back();
            faces.pop_back();
            removed = true;
            removedAny = true;
            if (faces.empty())
                break;
        }
    } while (removed && !faces.empty());
    if (remapping) {
        // One lookup per corner; chains of remapped corners are not followed.
        for (MeshFace& f : faces)
            for (int i = 0; i < 3; ++i)
                f.SetCorner(i, table[size_t(f.Corner(i))]);
    }
    return removedAny;
}

}  // namespace

void RemoveDegenerateFaces(VectorScene& scene)
{
    std::vector<int32_t> table;
    for (ObjectNode* node = scene.objects; node != nullptr; node = node->next) {
        SceneObject& object = *node->object;
        // Both counts are taken before the removal, because the totals are adjusted by the change.
        const int32_t faceCount = int32_t(object.faces.size());
        const int32_t edgeCount = int32_t(object.edges.size());
        if (!RemoveFromObject(object, table))
            continue;
        object.BuildModelEdges();
        scene.faceTotal += int32_t(object.faces.size()) - faceCount;
        scene.edgeTotal += int32_t(object.edges.size()) - edgeCount;
    }
}
