// The material a geometry node without one is rendered with: its wire colour, a grey specular
// highlight, nothing else; its setters change nothing.
#pragma once
#include "sdk/max/Materials.h"

class DummyMaterial : public Mtl {
public:
    explicit DummyMaterial(const Color& colour);

    void GetClassName(TSTR& s) override { s = "Mtl"; }
    Class_ID ClassID() override;
    Color GetAmbient(int mtlNum, BOOL backFace) override { return colour; }
    Color GetDiffuse(int mtlNum, BOOL backFace) override { return colour; }
    Color GetSpecular(int mtlNum, BOOL backFace) override { return specular; }
    float GetShininess(int mtlNum, BOOL backFace) override { return 0.0f; }
    float GetShinStr(int mtlNum, BOOL backFace) override { return 0.0f; }
    float GetXParency(int mtlNum, BOOL backFace) override { return 0.0f; }
    BOOL GetSelfIllumColorOn(int mtlNum, BOOL backFace) override { return TRUE; }
    float GetSelfIllum(int mtlNum, BOOL backFace) override { return 0.0f; }
    Color GetSelfIllumColor(int mtlNum, BOOL backFace) override { return Color(); }
    void SetAmbient(Color c, TimeValue t) override {}
    void SetDiffuse(Color c, TimeValue t) override {}
    void SetSpecular(Color c, TimeValue t) override {}
    void SetShininess(float v, TimeValue t) override {}
    void Update(TimeValue t, Interval& valid) override {}
    void Reset() override {}
    Interval Validity(TimeValue t) override { return FOREVER; }
    void Shade(ShadeContext& sc) override;

    Color colour;
    Color specular = Color(0.5f, 0.5f, 0.5f);
};

// 2^2.5, the specular exponent of the dummy material.
const float kDummySpecularExponent = 5.656854f;
