// Materials, texture maps, atmospheres, the shading context they are evaluated in, and the
// material library a renderer collects them in.
#pragma once
#include "sdk/max/Animatable.h"
#include "sdk/max/Objects.h"
#include "sdk/max/Tab.h"

// Defines what a renderer and a material exchange while a point is shaded. The ShadeContext offers
// lights, normal and position; Mtl::Shade takes it by reference and can leave its result in the
// out member, while Texmap::EvalColor returns its colour directly. Materials and maps share
// MtlBase, whose sub-map queries let a caller walk from a material down to its maps. MtlBaseLib
// gathers both kinds through that base and presents them as its references.
class Texmap;

class ShadeOutput {
public:
    Color c;  // colour
    Color t;  // transparency
    float ior = 1.0f;
    int gbufId = 0;
};

class ShadeContext {
public:
    virtual ~ShadeContext() {}
    virtual LightDesc* Light(int n) = 0;
    virtual Point3 Normal() = 0;
    virtual Point3 ReflectVector() = 0;
    // The shading point, camera space.
    virtual Point3 P() = 0;
    virtual TimeValue CurTime() { return 0; }

    ShadeOutput out;
    int nLights = 0;
    Color ambientLight;
    BOOL backFace = FALSE;
    int mtlNum = 0;
};

class MtlBase : public ReferenceTarget {
public:
    virtual ULONG Requirements(int subMtlNum) { return 0; }
    virtual int NumSubTexmaps() { return 0; }
    virtual Texmap* GetSubTexmap(int i) { return nullptr; }
    // Answers 1 for every index, so a class whose maps can be switched off must override it.
    virtual int SubTexmapOn(int i) { return 1; }
    virtual void Update(TimeValue t, Interval& valid) = 0;
    virtual void Reset() = 0;
    virtual Interval Validity(TimeValue t) = 0;
    // Loads the files the map reads for the time; 1 on success.
    virtual int LoadMapFiles(TimeValue t) { return 1; }
};

class Mtl : public MtlBase {
public:
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
    virtual Color GetAmbient(int mtlNum = 0, BOOL backFace = FALSE) = 0;
    virtual Color GetDiffuse(int mtlNum = 0, BOOL backFace = FALSE) = 0;
    virtual Color GetSpecular(int mtlNum = 0, BOOL backFace = FALSE) = 0;
    virtual float GetShininess(int mtlNum = 0, BOOL backFace = FALSE) = 0;
    virtual float GetShinStr(int mtlNum = 0, BOOL backFace = FALSE) = 0;
    virtual float GetXParency(int mtlNum = 0, BOOL backFace = FALSE) = 0;
    // The three self-illumination defaults agree: colour flag off, amount 0. A material that
    // overrides none of them reports no glow.
    virtual BOOL GetSelfIllumColorOn(int mtlNum = 0, BOOL backFace = FALSE) { return FALSE; }
    virtual float GetSelfIllum(int mtlNum = 0, BOOL backFace = FALSE) { return 0.0f; }
    virtual Color GetSelfIllumColor(int mtlNum = 0, BOOL backFace = FALSE) { return Color(); }
    virtual void SetAmbient(Color c, TimeValue t) = 0;
    virtual void SetDiffuse(Color c, TimeValue t) = 0;
    virtual void SetSpecular(Color c, TimeValue t) = 0;
    virtual void SetShininess(float v, TimeValue t) = 0;
    virtual void Shade(ShadeContext& sc) = 0;
    // A material that holds others overrides both; a count above 0 with the default getter would
    // yield null children.
    virtual int NumSubMtls() { return 0; }
    virtual Mtl* GetSubMtl(int i) { return nullptr; }
};

class Texmap : public MtlBase {
public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    virtual AColor EvalColor(ShadeContext& sc) { return AColor(); }
};

class Atmospheric : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return ATMOSPHERIC_CLASS_ID; }
    virtual void Update(TimeValue t, Interval& valid) {}
};

// The materials and maps of a render, each held once; the library owns none of them.
class MtlBaseLib : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return 0xC80; }
    // The entry's index; an entry already held is not added again.
    int AddMtl(MtlBase* m)
    {
        // Compares addresses, not contents: adding A, B, then A again returns 0, 1, 0 and leaves
        // two entries.
        const int found = FindMtl(m);
        if (found >= 0)
            return found;
        return entries.Append(1, &m, 10);
    }
    int FindMtl(MtlBase* m) const
    {
        for (int i = 0; i < entries.Count(); ++i)
            if (entries[i] == m)
                return i;
        return -1;
    }
    void DeleteAll()
    {
        // The count goes to zero first, so that Shrink has no entries to keep room for. Indices
        // AddMtl returned earlier no longer hold.
        entries.ZeroCount();
        entries.Shrink();
    }
    int Count() const { return entries.Count(); }
    MtlBase* operator[](int i) const { return entries[i]; }
    int NumRefs() override { return entries.Count(); }
    // An index out of range gives null here, while operator[] does no check of its own.
    ReferenceTarget* GetReference(int i) override { return i >= 0 && i < entries.Count() ? entries[i] : nullptr; }

private:
    Tab<MtlBase*> entries;
};
