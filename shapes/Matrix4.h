// A shape's placement in 3D space and the perspective camera that projects it back onto the frame.
// Points are row vectors (p' = p x matrix); every elementary operation multiplies on the right,
// so it acts after everything already in the matrix.
#pragma once
#include "base/HostDependent.h"
#include "engine/ParamDescription.h"
#include "imaging/FloatPoint.h"
#include "shapes/Vector3.h"
#include "port/MacTypes.h"

// Forward declarations are enough because this header only holds these types by pointer or
// reference.
class Host;
class KeyFrame;

// The matrix and the accumulated values are kept side by side because a product of scales, turns
// and moves cannot be split back into its separate values.
class Matrix4 : public HostDependent, public ParamDescriptionOwner {
public:
    // Transform values combined over the nested transforms applied since the last reset.
    enum Accumulated {
        kScaleX, kScaleY, kPositionX, kPositionY, kPositionZ,
        kTumble, kSpin, kRotate, kPivotX, kPivotY, kPivotZ,
        // Not a value but the count, 11, that sizes mAccumulated; new entries go before it, and
        // passing it to GetAccumulated would read past the end.
        kAccumulatedCount
    };

    // Explicit, so that a bare Host pointer never turns silently into a matrix.
    explicit Matrix4(Host* host);
    Matrix4(Host* host, float angleX, float angleY, float angleZ, const Rect& bounds);
    Matrix4(Host* host, float angleX, float angleY, float angleZ, const Rect& bounds,
            float offsetX, float offsetY, float offsetZ);
    // The matrix, camera and accumulated values are held by value, so changing a copy leaves those
    // of its source as they were.
    Matrix4(const Matrix4& other) = default;
    Matrix4& operator=(const Matrix4& other) = default;
    ~Matrix4() override = default;

    void Reset();
    void SetFromParams(KeyFrame& values, bool centreDepth);

    // Call order matters: x = 1 scaled by 2 and then moved by 10 gives 12, but moved first and
    // then scaled it gives 22.
    void Scale(float sx, float sy, float sz);
    void Translate(float tx, float ty, float tz);
    void RotateX(float degrees);
    void RotateY(float degrees);
    void RotateZ(float degrees);

    Vector3& TransformPoint(Vector3& out, const Vector3& in) const;
    Vector3& RotateVector(Vector3& out, const Vector3& in) const;
    FloatPoint& ProjectVector(FloatPoint& out, const Vector3& in) const;
    FloatPoint& ProjectPoint(FloatPoint& out, float v, float h) const;
    void ProjectQuad(FloatQuad quad) const;
    // The 4 is not enforced by the compiler, as an array parameter is only a pointer; the caller
    // must supply four corners.
    void ProjectCorners(const Vector3 corners[4], FloatQuad out) const;

    float GetElement(int row, int column) const { return mMatrix[row][column]; }
    // No range check; the pivots have no getter of their own and are read through here.
    float GetAccumulated(Accumulated which) const { return mAccumulated[which]; }
    float GetScaleX() const { return mAccumulated[kScaleX]; }
    float GetScaleY() const { return mAccumulated[kScaleY]; }
    float GetPositionX() const { return mAccumulated[kPositionX]; }
    float GetPositionY() const { return mAccumulated[kPositionY]; }
    float GetPositionZ() const { return mAccumulated[kPositionZ]; }
    float GetTumble() const { return mAccumulated[kTumble]; }
    float GetSpin() const { return mAccumulated[kSpin]; }
    float GetRotate() const { return mAccumulated[kRotate]; }

    float GetPixelAspect() const { return mPixelAspect; }
    bool IsFields() const { return mFields; }
    float GetCameraH() const { return mCameraH; }
    float GetCameraV() const { return mCameraV; }
    float GetCameraDistance() const { return mCameraDistance; }

private:
    void SetFieldValues();
    void SetAngleCamera(const Rect& bounds, float extraDistance);

    // Indexed [row][column]; with row vectors the translation sits in row 3.
    float mMatrix[4][4];
    float mPixelAspect;
    float mInverseAspect;
    float mFieldScale;
    float mFieldFactor;
    bool mFields;
    float mCameraH;
    float mCameraV;
    float mCameraDistance;
    float mAccumulated[kAccumulatedCount];
};
