// The host's 4x3 transform: three axis rows and a translation row, applied to row vectors
// (p * M). Products and inverses come from the geometry library.
#pragma once
#include "sdk/max/MaxExport.h"
#include "sdk/max/Point3.h"

class Matrix3 {
public:
    Matrix3() { IdentityMatrix(); }
    // A zero matrix when asked for one.
    explicit Matrix3(bool identity)
    {
        if (identity)
            IdentityMatrix();
    }
    Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3)
    {
        rows[0] = r0;
        rows[1] = r1;
        rows[2] = r2;
        rows[3] = r3;
    }
    void IdentityMatrix()
    {
        rows[0] = Point3(1.0f, 0.0f, 0.0f);
        rows[1] = Point3(0.0f, 1.0f, 0.0f);
        rows[2] = Point3(0.0f, 0.0f, 1.0f);
        rows[3] = Point3(0.0f, 0.0f, 0.0f);
    }
    Point3 GetRow(int i) const { return rows[i]; }
    void SetRow(int i, const Point3& p) { rows[i] = p; }
    Point3 GetTrans() const { return rows[3]; }
    void SetTrans(const Point3& p) { rows[3] = p; }
    // Each axis row normalised: the scaling taken out.
    GeomExport void NoScale();
    // True when the axes make a left-handed frame (a mirroring transform).
    GeomExport bool Parity() const;
    GeomExport Matrix3 operator*(const Matrix3& b) const;
    bool operator==(const Matrix3& o) const
    {
        return rows[0] == o.rows[0] && rows[1] == o.rows[1] && rows[2] == o.rows[2] && rows[3] == o.rows[3];
    }

private:
    Point3 rows[4];
};

// The inverse; a singular matrix gives the identity.
GeomExport Matrix3 Inverse(const Matrix3& m);
// p * M with the translation.
GeomExport Point3 operator*(const Point3& p, const Matrix3& m);
// p * M without the translation.
GeomExport Point3 VectorTransform(const Matrix3& m, const Point3& p);
GeomExport Matrix3 TransMatrix(const Point3& p);
GeomExport Matrix3 ScaleMatrix(const Point3& s);
// Rotations about the axes, in radians.
GeomExport Matrix3 RotateXMatrix(float angle);
GeomExport Matrix3 RotateYMatrix(float angle);
GeomExport Matrix3 RotateZMatrix(float angle);
