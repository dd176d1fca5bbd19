// One renderable geometry node of a render run: its material, its render mesh of the current
// frame (object space, or camera space while the frame is drawn), transforms and bounds.
#pragma once
#include "sdk/max/RenderTypes.h"

class VectorRenderer;

class NodeInstance : public RenderInstance {
public:
    // Takes the node's material, or makes a dummy material in its wire colour, and adds it to the
    // library.
    NodeInstance(INode* node, MtlBaseLib& library, int nodeId);
    ~NodeInstance() override;
    NodeInstance(const NodeInstance&) = delete;
    NodeInstance& operator=(const NodeInstance&) = delete;

    RenderInstance* Next() override { return next; }
    Interval MeshValidity() override { return FOREVER; }
    int NumLights() override { return 0; }
    LightDesc* Light(int n) override { return nullptr; }
    BOOL CastsShadowsFrom(const ObjLightDesc& light) override { return FALSE; }
    INode* GetINode() override { return node; }
    Object* GetEvalObject() override { return evalObject; }
    ULONG MtlRequirements(int mtlNum, int faceNum) override;
    Point3 GetFaceNormal(int faceNum) override { return Point3(); }
    Point3 GetFaceVertNormal(int faceNum, int vertNum) override { return Point3(); }
    void GetFaceVertNormals(int faceNum, Point3 n[3]) override {}
    Point3 GetCamVert(int vertNum) override { return Point3(); }
    // The face's corners from the instance mesh as it is at the time of the call.
    void GetObjVerts(int faceNum, Point3 p[3]) override;
    void GetCamVerts(int faceNum, Point3 p[3]) override {}
    INT_PTR Execute(int cmd, ULONG_PTR arg1, ULONG_PTR arg2, ULONG_PTR arg3) override { return 0; }

    // The frame's render mesh, visibility, object transform and parity; 1.
    int UpdateInstanceMesh(TimeValue t, View& view, VectorRenderer& renderer);
    void SetInstanceTransforms(const Matrix3& worldToCamera);
    // Vertices by the first transform (with translation), face normals by the second (without).
    void TransformInstanceMesh(const Matrix3& vertexTm, const Matrix3& normalTm);
    void ComputeInstanceBounds();

    Matrix3 inverseNormalTransform;
    INode* node;
    Object* evalObject = nullptr;
    Matrix3 objToWorld;
    NodeInstance* next = nullptr;
};
