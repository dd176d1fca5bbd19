// The geometry library: transform products and inverses.
#include "sdk/max/Matrix3.h"

#include <cmath>

// Builds, composes and inverts affine transforms under a row-vector convention: rows 0 to 2 are
// the images of the axes and row 3 is the translation. Points pass through VectorTransform for the
// 3x3 part and then gain row 3, and both the matrix product and the inverse rest on that split.
// NoScale sets the three axis rows to unit length but leaves shear and translation alone.
void Matrix3::NoScale()
{
    for (int i = 0; i < 3; ++i)
        rows[i] = Normalize(rows[i]);
}

bool Matrix3::Parity() const
{
    // The triple product is negative when the axes are mirrored: rows (1,0,0), (0,1,0), (0,0,-1)
    // give -1, hence true.
    return DotProd(rows[0] ^ rows[1], rows[2]) < 0.0f;
}

Matrix3 Matrix3::operator*(const Matrix3& b) const
{
    Matrix3 r(false);
    for (int i = 0; i < 3; ++i)
        r.rows[i] = VectorTransform(b, rows[i]);
    // Row 3 is a position, so it also takes b's translation, while the axis rows above must not.
    // As a result p * (a * b) equals (p * a) * b: the left matrix acts first.
    r.rows[3] = rows[3] * b;
    return r;
}

Point3 operator*(const Point3& p, const Matrix3& m)
{
    return VectorTransform(m, p) + m.GetTrans();
}

Point3 VectorTransform(const Matrix3& m, const Point3& p)
{
    const Point3 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2);
    return Point3(p.x * r0.x + p.y * r1.x + p.z * r2.x, p.x * r0.y + p.y * r1.y + p.z * r2.y,
                  p.x * r0.z + p.y * r1.z + p.z * r2.z);
}

Matrix3 Inverse(const Matrix3& m)
{
    // Cofactors of the 3x3 part in double, so that near-singular transforms keep their digits.
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = m.GetRow(i)[j];
    const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // Only an exactly zero determinant takes this way out, and the caller gets a default matrix
    // with no other sign of failure.
    if (det == 0.0)
        return Matrix3();
    double inv[3][3];
    inv[0][0] = c00 / det;
    inv[1][0] = c01 / det;
    inv[2][0] = c02 / det;
    inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    Matrix3 r(false);
    for (int i = 0; i < 3; ++i)
        r.SetRow(i, Point3(inv[i][0], inv[i][1], inv[i][2]));
    const Point3 t = m.GetTrans();
    double tr[3];
    // Undoing p * M + t means (q - t) * inv, so the new translation is -t * inv. With scale 2 and
    // t.x = 4, x = 1 maps to 6, and back as 6 * 0.5 - 2 = 1.
    for (int j = 0; j < 3; ++j)
        tr[j] = -(t.x * inv[0][j] + t.y * inv[1][j] + t.z * inv[2][j]);
    r.SetTrans(Point3(tr[0], tr[1], tr[2]));
    return r;
}

Matrix3 TransMatrix(const Point3& p)
{
    Matrix3 m;
    m.SetTrans(p);
    return m;
}

Matrix3 ScaleMatrix(const Point3& s)
{
    Matrix3 m;
    m.SetRow(0, Point3(s.x, 0.0f, 0.0f));
    m.SetRow(1, Point3(0.0f, s.y, 0.0f));
    m.SetRow(2, Point3(0.0f, 0.0f, s.z));
    return m;
}

Matrix3 RotateXMatrix(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix3 m;
    m.SetRow(1, Point3(0.0f, c, s));
    m.SetRow(2, Point3(0.0f, -s, c));
    return m;
}

Matrix3 RotateYMatrix(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix3 m;
    m.SetRow(0, Point3(c, 0.0f, -s));
    m.SetRow(2, Point3(s, 0.0f, c));
    return m;
}

Matrix3 RotateZMatrix(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix3 m;
    m.SetRow(0, Point3(c, s, 0.0f));
    m.SetRow(1, Point3(-s, c, 0.0f));
    return m;
}
