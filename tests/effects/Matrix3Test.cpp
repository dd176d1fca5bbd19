/*
 * Checks the 3x3 float matrix: the order in which transforms combine, in-place multiplication, and
 * inversion with its failure result. Expected matrices are written row by row, and a
 * default-constructed matrix serves as the identity.
 */
#include "effects/shared/Matrix3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const Matrix3& a, const Matrix3& b, float tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

// Fills row by row, so value 5 lands in m[1][2]; takes at most nine values.
Matrix3 Of(std::initializer_list<float> values)
{
    Matrix3 m;
    int k = 0;
    for (float v : values) {
        m.m[k / 3][k % 3] = v;
        ++k;
    }
    return m;
}

}  // namespace

TEST(Matrix3, OperationsActInTheOrderTheyAreApplied)
{
    Matrix3 m;
    m.Translate(-1.0f, 0.0f);
    m.Rotate(3.14159265f / 2.0f);
    PagePoint out{9.0f, 9.0f, 7.0f};
    m.TransformPoint(out, PagePoint{1.0f, 0.0f, 1.0f});
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_EQ(out.w, 7.0f);  // not written
    // (2, 0) moves to (1, 0), then turns to (0, -1); rotating first would give (-1, -2).
    m.TransformPoint(out, PagePoint{2.0f, 0.0f, 1.0f});
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, -1.0f, 1e-6f);

    Matrix3 s;
    s.Scale(2.0f, 0.5f);
    s.Translate(1.0f, 1.0f);
    // 3 x 2 + 1 = 7 and 4 x 0.5 + 1 = 3; translating first would give 8 and 2.5.
    s.TransformPoint(out, PagePoint{3.0f, 4.0f, 1.0f});
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 3.0f);
}

TEST(Matrix3, MultiplyMayWriteIntoAnOperand)
{
    Matrix3 a = Of({1, 2, 0, 3, 4, 0, 5, 6, 1});
    const Matrix3 b = Of({0, 1, 0, 1, 0, 0, 0, 0, 1});
    // a x b swaps columns 0 and 1 of a, while b x a would swap rows.
    a.Multiply(a, b);
    ExpectNear(a, Of({2, 1, 0, 4, 3, 0, 6, 5, 1}), 0.0f);
}

TEST(Matrix3, InverseUndoesTheMatrix)
{
    Matrix3 identity;
    ASSERT_TRUE(identity.Invert());
    ExpectNear(identity, Matrix3(), 0.0f);

    const Matrix3 cases[] = {
        Of({2, 1, 0, -1, 3, 0, 4, -2, 1}),
        // Equal magnitudes in column 0: the later row is the pivot; the inverse is the same.
        Of({1, 2, 0, -1, 1, 0, 1, 0, 1}),
        Of({0, 1, 0, 1, 0, 0, 5, 7, 1}),
    };
    for (const Matrix3& m : cases) {
        Matrix3 inverse = m;
        ASSERT_TRUE(inverse.Invert());
        Matrix3 product;
        product.Multiply(m, inverse);
        ExpectNear(product, Matrix3(), 1e-5f);
    }
}

TEST(Matrix3, SingularMatrixReportsFailure)
{
    Matrix3 zeroColumn = Of({0, 1, 0, 0, 2, 0, 0, 3, 1});
    EXPECT_FALSE(zeroColumn.Invert());
    // Row 1 is twice row 0, so elimination leaves column 1 without a pivot.
    Matrix3 proportional = Of({1, 2, 0, 2, 4, 0, 0, 0, 1});
    EXPECT_FALSE(proportional.Invert());
}
