// Shapes with two curved faces (outside and inside, or front and flap): sphere, cylinder and page
// turn.
#pragma once
#include "shapes/BaseShape.h"

// Gives curved shapes with two faces one render sequence and one way of answering questions about
// their faces, leaving the differences to subclasses. A subclass's Render calls RenderCurved,
// which hands the target back to the virtual DrawFaces. The face queries combine the inherited
// single-face flag with the list and menu numbers from two pure virtual methods, so every concrete
// curved shape has to define both.
class CurviShape : public BaseShape {
public:
    CurviShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~CurviShape() override;

    int16_t GetFaceMenuId() const override;
    void GetFaceName(int16_t face, StringPtr out) const override;
    int16_t GetFaceCount() const override;
    bool SupportsSeveralFaces() const override { return true; }

protected:
    // The shared render frame; drawing the faces is the subclass's.
    void RenderCurved();
    // Called between clearing the shape's world and compositing it. RenderCurved has already ruled
    // out a null target, so an override can draw at once.
    virtual void DrawFaces(PixWorld& target);
    // Picks the list in which GetFaceName looks up a face, in single-face mode as well.
    virtual int16_t GetFaceListId() const = 0;
    // Asked for only when the shape is not in single-face mode; otherwise GetFaceMenuId returns
    // the common one-face menu.
    virtual int16_t GetSeveralFacesMenuId() const = 0;
};

class SphereShape : public CurviShape {
public:
    SphereShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~SphereShape() override;

    void Render() override;
    int16_t GetParamPagesID() override { return 2200; }
    void GetTypeName(StringPtr out) const override;
    uint8_t GetShapeKind() const override { return kShapeSphere; }
    void DrawOutline(PixWorld& target, float offsetV, float offsetH, float scaleH, float scaleV) override
    {
        DrawBoxOutline(target, offsetV, offsetH, scaleH, scaleV);
    }
    void GetOutlineQuads(float offsetV, float offsetH, float scaleH, float scaleV, FloatQuad* quads) override
    {
        GetBoxOutlineQuads(offsetV, offsetH, scaleH, scaleV, quads);
    }
    void SetDefaultParams(KeyFrame& frame, bool full) override;

protected:
    // Sphere and cylinder return the same list and the same menu number, so their faces carry the
    // same names.
    int16_t GetFaceListId() const override { return kFaceListCurved; }
    int16_t GetSeveralFacesMenuId() const override { return 1120; }
};

class CylinderShape : public CurviShape {
public:
    CylinderShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~CylinderShape() override;

    void Render() override;
    int16_t GetParamPagesID() override { return 2300; }
    void GetTypeName(StringPtr out) const override;
    uint8_t GetShapeKind() const override { return kShapeCylinder; }
    void DrawOutline(PixWorld& target, float offsetV, float offsetH, float scaleH, float scaleV) override
    {
        DrawBoxOutline(target, offsetV, offsetH, scaleH, scaleV);
    }
    void GetOutlineQuads(float offsetV, float offsetH, float scaleH, float scaleV, FloatQuad* quads) override
    {
        GetBoxOutlineQuads(offsetV, offsetH, scaleH, scaleV, quads);
    }
    void SetDefaultParams(KeyFrame& frame, bool full) override;

protected:
    int16_t GetFaceListId() const override { return kFaceListCurved; }
    int16_t GetSeveralFacesMenuId() const override { return 1120; }
};

// Differs from its two siblings in leaving DrawOutline and GetOutlineQuads as inherited instead of
// using the box outline, and in having a face list and menu of its own.
class PageTurnShape : public CurviShape {
public:
    PageTurnShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~PageTurnShape() override;

    void Render() override;
    int16_t GetParamPagesID() override { return 2400; }
    void GetTypeName(StringPtr out) const override;
    uint8_t GetShapeKind() const override { return kShapePageTurn; }
    void SetDefaultParams(KeyFrame& frame, bool full) override;

protected:
    int16_t GetFaceListId() const override { return kFaceListPageTurn; }
    int16_t GetSeveralFacesMenuId() const override { return 1119; }
};
