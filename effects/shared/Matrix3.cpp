/*
 * Composes and inverts the affine matrices. Each builder puts its few entries into a fresh
 * identity and passes it to Multiply as the right factor, so points meet the operations in call
 * order. Invert reduces the matrix in place, so a caller that still needs the original must copy
 * it first.
 */
#include "effects/shared/Matrix3.h"

#include <cmath>

void Matrix3::SetIdentity(Matrix3& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = r == c ? 1.0f : 0.0f;
}

void Matrix3::Translate(float tx, float ty)
{
    Matrix3 t;
    t.m[2][0] = tx;
    t.m[2][1] = ty;
    Multiply(*this, t);
}

// Scales earlier translation too: after Translate(10, 0), Scale(2, 2) sends the origin to (20, 0).
void Matrix3::Scale(float sx, float sy)
{
    Matrix3 s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    Multiply(*this, s);
}

// A quarter turn sends (1, 0) to (0, -1).
void Matrix3::Rotate(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix3 r;
    r.m[0][0] = c;
    r.m[0][1] = -s;
    r.m[1][0] = s;
    r.m[1][1] = c;
    Multiply(*this, r);
}

void Matrix3::Multiply(const Matrix3& a, const Matrix3& b)
{
    // Collected apart, since writing into an operand would corrupt later sums.
    Matrix3 t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
    *this = t;
}

bool Matrix3::Invert()
{
    // Gauss-Jordan with partial pivoting; pivot rows are used where they stand and the inverse's
    // rows are put in order at the end.
    Matrix3 inverse;
    bool used[3] = {false, false, false};
    int pivotOf[3] = {0, 0, 0};
    for (int col = 0; col < 3; ++col) {
        int p = -1;
        float best = -1.0f;
        // On equal magnitudes the later row wins.
        for (int r = 0; r < 3; ++r) {
            if (used[r])
                continue;
            const float size = std::fabs(m[r][col]);
            if (size >= best) {
                best = size;
                p = r;
            }
        }
        const float pivot = m[p][col];
        // The bound is absolute: a uniform scale of 1e-11 already counts as singular.
        if (pivot > -1e-10f && pivot < 1e-10f)
            return false;
        const float reciprocal = 1.0f / pivot;
        for (int c = 0; c < 3; ++c) {
            m[p][c] *= reciprocal;
            inverse.m[p][c] *= reciprocal;
        }
        // Removes rounding, so the elimination leaves exact zeros in this column.
        m[p][col] = 1.0f;
        for (int r = 0; r < 3; ++r) {
            if (r == p)
                continue;
            // Copied first because the loop overwrites this entry.
            const float f = m[r][col];
            for (int c = 0; c < 3; ++c) {
                m[r][c] -= f * m[p][c];
                inverse.m[r][c] -= f * inverse.m[p][c];
            }
        }
        used[p] = true;
        pivotOf[col] = p;
    }
    // Pivot rows 1, 0, 2 make row 1 the result's row 0.
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            m[k][c] = inverse.m[pivotOf[k]][c];
    return true;
}
