// A triangle mesh: vertices, faces with their material ids, and the face normals that
// buildRenderNormals computes. The storage comes from the mesh library.
#pragma once
#include "sdk/max/Box3.h"
#include "sdk/max/Matrix3.h"
#include "sdk/max/MaxExport.h"
#include "sdk/max/MaxTypes.h"

typedef unsigned short MtlID;

class Face {
public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    // The material id in the high 16 bits, edge visibility and other bits below.
    DWORD flags = 0;
    void setVerts(DWORD a, DWORD b, DWORD c)
    {
        v[0] = a;
        v[1] = b;
        v[2] = c;
    }
    MtlID getMatID() const { return MtlID(flags >> 16); }
    void setMatID(MtlID id) { flags = (flags & 0xFFFFu) | (DWORD(id) << 16); }
};

class Mesh {
public:
    MeshExport Mesh();
    MeshExport Mesh(const Mesh& from);
    MeshExport ~Mesh();
    MeshExport Mesh& operator=(const Mesh& from);

    // False when the storage cannot be had; the mesh then keeps its old size.
    MeshExport BOOL setNumVerts(int n, BOOL keep = FALSE);
    MeshExport BOOL setNumFaces(int n, BOOL keep = FALSE);
    int getNumVerts() const { return numVerts; }
    int getNumFaces() const { return numFaces; }
    Point3& getVert(int i) { return verts[i]; }
    void setVert(int i, const Point3& p) { verts[i] = p; }

    // The face normals from the corners, (v1 - v0) x (v2 - v1) normalised.
    MeshExport void buildRenderNormals();
    MeshExport void buildNormals();
    // Zero until the normals were built.
    MeshExport Point3 getFaceNormal(int i) const;
    MeshExport void setFaceNormal(int i, const Point3& n);
    MeshExport Box3 getBoundingBox(const Matrix3* tm = nullptr) const;

    int numVerts = 0;
    int numFaces = 0;
    Point3* verts = nullptr;
    Face* faces = nullptr;

private:
    Point3* faceNormals = nullptr;
    int normalCount = 0;
};
