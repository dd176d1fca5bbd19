// What the stand-in 3D program builds its small scenes of: plain materials, boxes and other meshes,
// cameras and lights.
#pragma once
#include "sdk/max/Materials.h"
#include "sdk/max/RenderTypes.h"

#include "testhosts/max/StandInNode.h"

#include <cmath>
#include <memory>

namespace standin_max {

// One colour answers for ambient, diffuse and the shaded result alike. The highlight colour is
// white, but shininess and strength are zero. Of the setters only SetDiffuse changes anything.
class PlainMaterial : public Mtl {
public:
    explicit PlainMaterial(Color d) : diffuse(d) {}
    Class_ID ClassID() override { return STANDARD_MTL_CLASS_ID; }
    Color GetAmbient(int, BOOL) override { return diffuse; }
    Color GetDiffuse(int, BOOL) override { return diffuse; }
    Color GetSpecular(int, BOOL) override { return Color(1.0f, 1.0f, 1.0f); }
    float GetShininess(int, BOOL) override { return 0.0f; }
    float GetShinStr(int, BOOL) override { return 0.0f; }
    float GetXParency(int, BOOL) override { return 0.0f; }
    void SetAmbient(Color, TimeValue) override {}
    void SetDiffuse(Color c, TimeValue) override { diffuse = c; }
    void SetSpecular(Color, TimeValue) override {}
    void SetShininess(float, TimeValue) override {}
    // Writes the flat colour without asking the context for lights, so the result is the same at
    // each shaded point.
    void Shade(ShadeContext& sc) override { sc.out.c = diffuse; }
    void Update(TimeValue, Interval&) override {}
    void Reset() override {}
    // The colour does not depend on time. A later SetDiffuse does not show in this interval.
    Interval Validity(TimeValue) override { return FOREVER; }

    Color diffuse;
};

// An axis-aligned box of half-size h around (cx, cy, cz), its faces turning counter-clockwise
// seen from outside: vertex i has x from bit 0, y from bit 1, z from bit 2.
class BoxObject : public GeomObject {
public:
    BoxObject(float cx, float cy, float cz, float h)
    {
        mesh.setNumVerts(8);
        for (int i = 0; i < 8; ++i)
            mesh.setVert(i, Point3(cx + ((i & 1) ? h : -h), cy + ((i & 2) ? h : -h), cz + ((i & 4) ? h : -h)));
        // Two triangles a side, in the order top, bottom, -y, +y, -x, +x. Vertex 5 (binary 101) is
        // at +x, -y, +z, so 4, 5, 7 runs counter-clockwise seen from above. Swapping two indices
        // would turn a face inward.
        const DWORD faces[12][3] = {{4, 5, 7}, {4, 7, 6}, {0, 2, 3}, {0, 3, 1}, {0, 1, 5}, {0, 5, 4},
                                    {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
        mesh.setNumFaces(12);
        for (int f = 0; f < 12; ++f)
            mesh.faces[f].setVerts(faces[f][0], faces[f][1], faces[f][2]);
    }
    Mesh* GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) override
    {
        // The mesh is a member, so the caller must not delete it, and the pointer lasts only as
        // long as this object.
        needDelete = FALSE;
        return &mesh;
    }
    Mesh mesh;
};

// A sphere of radius r around (cx, cy, cz) from rings of latitude (z up) and segments of
// longitude, its faces counter-clockwise seen from outside.
class SphereObject : public GeomObject {
public:
    // Needs at least 2 rings, since the pole triangles use circle 1 and circle rings - 1, and at
    // least 3 segments to enclose a volume.
    SphereObject(float cx, float cy, float cz, float r, int rings, int segments)
    {
        const float pi = 3.14159265f;
        // Two poles plus rings - 1 circles: 4 rings of 6 segments give 2 + 3 * 6 = 20 vertices
        // and, below, 2 * 6 * 3 = 36 faces.
        mesh.setNumVerts(2 + (rings - 1) * segments);
        mesh.setVert(0, Point3(cx, cy, cz + r));
        mesh.setVert(1, Point3(cx, cy, cz - r));
        for (int i = 1; i < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                const float theta = pi * float(i) / float(rings), phi = 2.0f * pi * float(j) / float(segments);
                mesh.setVert(Ring(i, j, segments), Point3(cx + r * std::sin(theta) * std::cos(phi),
                                                          cy + r * std::sin(theta) * std::sin(phi),
                                                          cz + r * std::cos(theta)));
            }
        mesh.setNumFaces(2 * segments * (rings - 1));
        int f = 0;
        for (int j = 0; j < segments; ++j) {
            // Wraps the last segment round to the first, so the seam shares its vertices.
            const int k = (j + 1) % segments;
            mesh.faces[f++].setVerts(0, Ring(1, j, segments), Ring(1, k, segments));
            // Two triangles for each four-sided patch between neighbouring circles; with 2 rings
            // there are none.
            for (int i = 1; i + 1 < rings; ++i) {
                mesh.faces[f++].setVerts(Ring(i, j, segments), Ring(i + 1, j, segments), Ring(i + 1, k, segments));
                mesh.faces[f++].setVerts(Ring(i, j, segments), Ring(i + 1, k, segments), Ring(i, k, segments));
            }
            mesh.faces[f++].setVerts(Ring(rings - 1, j, segments), 1, Ring(rings - 1, k, segments));
        }
    }
    Mesh* GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) override
    {
        needDelete = FALSE;
        return &mesh;
    }
    Mesh mesh;

private:
    // Indices 0 and 1 are the poles, so circles start at 2 and i counts from 1: with 6 segments, i
    // = 2 and j = 3 give 2 + 6 + 3 = 11.
    static DWORD Ring(int i, int j, int segments) { return DWORD(2 + (i - 1) * segments + j); }
};

// Whoever builds the scene fills state directly; it is handed out unchanged for any time, and the
// validity interval is left untouched.
class StandInLight : public LightObject {
public:
    RefResult EvalLightState(TimeValue, Interval&, LightState* ls) override
    {
        *ls = state;
        return REF_SUCCEED;
    }
    BOOL GetUseLight() override { return state.on; }
    LightState state;
};

// Looks down its own -z axis.
class StandInCamera : public CameraObject {
public:
    RefResult EvalCameraState(TimeValue, Interval&, CameraState* cs) override
    {
        *cs = state;
        return REF_SUCCEED;
    }
    CameraState state;
};

// Holds the object and material as plain pointers and deletes neither, so both must outlive the
// node's use.
class MeshNode : public SceneNode {
public:
    MeshNode(const char* n, GeomObject* object, Mtl* material) : SceneNode(n), mtl(material)
    {
        state.obj = object;
    }
    Mtl* GetMtl() override { return mtl; }
    Mtl* mtl;
};

}  // namespace standin_max
