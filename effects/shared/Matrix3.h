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
    // out.x and out.y from in.x, in.y and in.w; out.w is not written. Inline: the page turn
    // calls it up to three times a pixel.
    void TransformPoint(PagePoint& out, const PagePoint& in) const
    {
        const float x = in.x, y = in.y, w = in.w;
        out.x = x * m[0][0] + y * m[1][0] + w * m[2][0];
        out.y = x * m[0][1] + y * m[1][1] + w * m[2][1];
    }
    // The inverse in place; false for a singular matrix, whose contents are then meaningless.
    bool Invert();

    float m[3][3];
};
