// A 2D affine transform as a 3 x 3 float matrix, m[row][column]. Points are row vectors
// {x, y, w} multiplied from the left (p' = p M), so the translation lives in row 2 and each
// operation below multiplies on the right: it acts after everything already in the matrix.
#pragma once

struct PagePoint {
    float x;
    float y;
    float w;
};

class Matrix3 {
public:
    Matrix3() { SetIdentity(*this); }

    static void SetIdentity(Matrix3& out);

    void Translate(float tx, float ty);
    void Scale(float sx, float sy);
    void Rotate(float radians);  // rows (cos, -sin, 0), (sin, cos, 0), (0, 0, 1)
    // This = a b; a or b may be this matrix.
    void Multiply(const Matrix3& a, const Matrix3& b);
    // out.x and out.y from in.x, in.y and in.w; out.w is not written.
    void TransformPoint(PagePoint& out, const PagePoint& in) const;
    // The inverse in place; false for a singular matrix, whose contents are then meaningless.
    bool Invert();

    float m[3][3];
};
