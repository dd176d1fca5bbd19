// The mesh library: storage of vertices, faces and face normals.
#include "sdk/max/Mesh.h"

#include <cstdlib>
#include <cstring>

namespace {

// Owns a mesh's vertices, faces and per-face normals as C-heap arrays, copied deeply on
// assignment. Resizing goes through Regrow, and setNumFaces also discards the normals, since they
// are indexed by face. Normals are not refreshed when vertices or faces are edited, so
// buildNormals has to run again afterwards.
template <class T>
bool Regrow(T*& items, int oldCount, int newCount, bool keep)
{
    if (newCount <= 0) {
        std::free(items);
        items = nullptr;
        return true;
    }
    T* grown = static_cast<T*>(std::calloc(size_t(newCount), sizeof(T)));
    // The old array is still untouched here, so a failed resize leaves both the data and the
    // caller's count valid.
    if (grown == nullptr)
        return false;
    // Growing from 3 to 5 items keeps 3 and leaves 2 zeroed; shrinking from 5 to 3 copies just the
    // first 3.
    if (keep && items != nullptr)
        std::memcpy(grown, items, sizeof(T) * size_t(oldCount < newCount ? oldCount : newCount));
    std::free(items);
    items = grown;
    return true;
}

}  // namespace

Mesh::Mesh() {}

Mesh::Mesh(const Mesh& from)
{
    *this = from;
}

Mesh::~Mesh()
{
    std::free(verts);
    std::free(faces);
    std::free(faceNormals);
}

Mesh& Mesh::operator=(const Mesh& from)
{
    // Without this test, self-assignment would free the normals before they could be copied.
    if (this == &from)
        return *this;
    if (setNumVerts(from.numVerts) && from.numVerts > 0)
        std::memcpy(verts, from.verts, sizeof(Point3) * size_t(from.numVerts));
    if (setNumFaces(from.numFaces) && from.numFaces > 0)
        std::memcpy(faces, from.faces, sizeof(Face) * size_t(from.numFaces));
    std::free(faceNormals);
    faceNormals = nullptr;
    normalCount = 0;
    if (from.faceNormals != nullptr && from.normalCount > 0) {
        faceNormals = static_cast<Point3*>(std::malloc(sizeof(Point3) * size_t(from.normalCount)));
        if (faceNormals != nullptr) {
            std::memcpy(faceNormals, from.faceNormals, sizeof(Point3) * size_t(from.normalCount));
            normalCount = from.normalCount;
        }
    }
    return *this;
}

BOOL Mesh::setNumVerts(int n, BOOL keep)
{
    if (!Regrow(verts, numVerts, n, keep != FALSE))
        return FALSE;
    numVerts = n > 0 ? n : 0;
    return TRUE;
}

BOOL Mesh::setNumFaces(int n, BOOL keep)
{
    if (!Regrow(faces, numFaces, n, keep != FALSE))
        return FALSE;
    numFaces = n > 0 ? n : 0;
    std::free(faceNormals);
    faceNormals = nullptr;
    normalCount = 0;
    return TRUE;
}

void Mesh::buildRenderNormals()
{
    buildNormals();
}

void Mesh::buildNormals()
{
    std::free(faceNormals);
    normalCount = 0;
    faceNormals = numFaces > 0 ? static_cast<Point3*>(std::calloc(size_t(numFaces), sizeof(Point3))) : nullptr;
    if (faceNormals == nullptr)
        return;
    normalCount = numFaces;
    for (int i = 0; i < numFaces; ++i) {
        const Face& f = faces[i];
        // A face with an out-of-range index keeps the zero normal from calloc, so normals stay
        // aligned with face numbers.
        if (f.v[0] >= DWORD(numVerts) || f.v[1] >= DWORD(numVerts) || f.v[2] >= DWORD(numVerts))
            continue;
        const Point3 a = verts[f.v[0]], b = verts[f.v[1]], c = verts[f.v[2]];
        // Winding sets the direction: (0,0,0), (1,0,0), (1,1,0) gives (0,0,1), and the reverse
        // order flips it.
        faceNormals[i] = Normalize((b - a) ^ (c - b));
    }
}

Point3 Mesh::getFaceNormal(int i) const
{
    // Checked against normalCount, which is 0 until normals are built, so an early call gets a
    // default point.
    return i >= 0 && i < normalCount ? faceNormals[i] : Point3();
}

void Mesh::setFaceNormal(int i, const Point3& n)
{
    if (i >= 0 && i < normalCount)
        faceNormals[i] = n;
}

Box3 Mesh::getBoundingBox(const Matrix3* tm) const
{
    Box3 box;
    for (int i = 0; i < numVerts; ++i)
        box += tm != nullptr ? verts[i] * *tm : verts[i];
    return box;
}
