/*
 * Keeps a private, per-frame copy of one scene node's mesh together with its material, matrices
 * and bounds. The constructor settles the material once; then, for each frame, UpdateInstanceMesh
 * copies the mesh and stores objToWorld, SetInstanceTransforms derives the other matrices and the
 * bounds from it, and TransformInstanceMesh moves the copy to camera space and back. That order
 * matters, since the bounds are measured on vertices that are still in object space.
 */
#include "vector3d/max/NodeInstance.h"

#include "sdk/max/MaxDebug.h"
#include "vector3d/max/DummyMaterial.h"
#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/VectorRenderer.h"

#include <new>

NodeInstance::NodeInstance(INode* n, MtlBaseLib& library, int nodeId) : node(n)
{
    flags = 0;
    mesh = nullptr;
    mtl = node != nullptr ? node->GetMtl() : nullptr;
    if (mtl == nullptr && node != nullptr) {
        mtl = new (std::nothrow) DummyMaterial(Color(node->GetWireColor()));
        if (mtl != nullptr)
            DebugPrint("\tCreated dummy material for: %s.\n", node->GetName());
    }
    if (mtl != nullptr)
        library.AddMtl(mtl);
    nodeID = nodeId;
}

NodeInstance::~NodeInstance()
{
    delete mesh;
    // The class id tells a dummy material from one assigned in the scene, which the instance does
    // not own and leaves alone.
    if (mtl != nullptr && mtl->ClassID() == kDummyMaterialClassId) {
        delete mtl;
        DebugPrint("\tDeleted dummy material.\n");
    }
}

ULONG NodeInstance::MtlRequirements(int mtlNum, int faceNum)
{
    return mtl != nullptr ? mtl->Requirements(mtlNum) : 0;
}

void NodeInstance::GetObjVerts(int faceNum, Point3 p[3])
{
    if (mesh == nullptr || faceNum < 0 || faceNum >= mesh->numFaces)
        return;
    for (int i = 0; i < 3; ++i) {
        const DWORD v = mesh->faces[faceNum].v[i];
        p[i] = v < DWORD(mesh->numVerts) ? mesh->verts[v] : Point3();
    }
}

int NodeInstance::UpdateInstanceMesh(TimeValue t, View& view, VectorRenderer& renderer)
{
    delete mesh;
    mesh = nullptr;
    vis = node->GetVisibility(t);
    // A hidden node returns before any mesh is made, so mesh stays null and the later per-frame
    // methods skip their mesh work.
    if (vis < 0.0f) {
        vis = 0.0f;
        flags |= INST_HIDE;
        return 1;
    }
    if (vis > 1.0f)
        vis = 1.0f;
    flags &= ~INST_HIDE;
    objToWorld = node->GetObjTMAfterWSM(t);
    if (objToWorld.Parity())
        flags |= INST_TM_NEGPARITY;
    else
        flags &= ~INST_TM_NEGPARITY;
    const ObjectState& os = node->EvalWorldState(t);
    evalObject = os.obj;
    if (evalObject == nullptr || evalObject->SuperClassID() != GEOMOBJECT_CLASS_ID)
        return 1;
    BOOL needDelete = FALSE;
    Mesh* objectMesh = static_cast<GeomObject*>(evalObject)->GetRenderMesh(t, node, view, needDelete);
    if (objectMesh == nullptr)
        return 1;
    // TransformInstanceMesh rewrites vertices in place, so the instance needs its own copy; the
    // object's mesh is deleted only when GetRenderMesh asked for that.
    mesh = new (std::nothrow) Mesh(*objectMesh);
    if (needDelete)
        delete objectMesh;
    if (mesh != nullptr)
        renderer.frameFaceCount += mesh->numFaces;
    return 1;
}

void NodeInstance::SetInstanceTransforms(const Matrix3& worldToCamera)
{
    objToCam = objToWorld * worldToCamera;
    camToObj = Inverse(objToCam);
    // The transpose of camera-to-object's 3x3 part, no translation.
    normalObjToCam.IdentityMatrix();
    for (int i = 0; i < 3; ++i) {
        // Normals need the inverse transpose to stay perpendicular to their faces under uneven
        // scale. With x scaled by 2, the normal (1,1,0) becomes (0.5,1,0), not (2,1,0).
        const Point3 column(camToObj.GetRow(0)[i], camToObj.GetRow(1)[i], camToObj.GetRow(2)[i]);
        normalObjToCam.SetRow(i, column);
    }
    inverseNormalTransform = Inverse(normalObjToCam);
    ComputeInstanceBounds();
}

void NodeInstance::ComputeInstanceBounds()
{
    obBox.Init();
    radsq = 0.0f;
    if (mesh == nullptr)
        return;
    for (int f = 0; f < mesh->numFaces; ++f)
        for (int i = 0; i < 3; ++i) {
            const DWORD v = mesh->faces[f].v[i];
            if (v < DWORD(mesh->numVerts))
                obBox += mesh->verts[v];
        }
    // An affine transform keeps midpoints, so the middle of the two transformed corners is the
    // box's centre in camera space.
    center = (obBox.pmin * objToCam + obBox.pmax * objToCam) * 0.5f;
    for (int i = 0; i < mesh->numVerts; ++i) {
        const Point3 d = mesh->verts[i] * objToCam - center;
        const float r = DotProd(d, d);
        if (r > radsq)
            radsq = r;
    }
}

void NodeInstance::TransformInstanceMesh(const Matrix3& vertexTm, const Matrix3& normalTm)
{
    if (mesh == nullptr)
        return;
    for (int i = 0; i < mesh->numVerts; ++i)
        mesh->verts[i] = mesh->verts[i] * vertexTm;
    for (int f = 0; f < mesh->numFaces; ++f)
        mesh->setFaceNormal(f, VectorTransform(normalTm, mesh->getFaceNormal(f)));
}
