// The light of one face of a lit shape: integer ambient, diffuse and specular coefficients read
// from the shape's parameters, and the per-pixel shading that uses them. FlatLight and CubeLight
// add the face's geometry; the compositors and the polygon distorter only see this class.
#pragma once
#include "base/HostDependent.h"
#include "imaging/PixelLight.h"
#include <cstdint>

class Host;
class KeyFrame;
struct Vector3;

class BaseLight : public HostDependent, public PixelLight {
public:
    // Parameter ids of the lighting coefficients.
    enum : int32_t { kParamAmbient = 53, kParamDiffuse = 54, kParamSpecular = 55, kParamColor = 56,
                     kParamFalloff = 57 };
    // The three effect flags, consecutive bytes; with all three clear a light leaves every pixel as
    // it is, so compositors skip it.
    enum EffectFlag { kScales = 0, kHasDiffuse = 1, kHasSpecular = 2 };
    static constexpr int kFalloffEntries = 101;

    BaseLight(const BaseLight&) = delete;
    BaseLight& operator=(const BaseLight&) = delete;
    ~BaseLight() override;

    bool Shades() const override { return (effectFlags[0] | effectFlags[1] | effectFlags[2]) != 0; }

    // Each rewrites B, G, R of one pixel word (blue in the low byte) in place; alpha stays.
    // One light is shared by all row and band jobs of a face, so these only read the light.
    //
    // Centre of the cell (v, h) to (v + dv, h + dh) of the face's image: the distorter's area sampler.
    virtual void ShadeCell(uint32_t* pixel, float v, float dv, float h, float dh) const;
    // `count` cells at once, cell i from (v[i], h[i]) and dv[i] by dh[i], each as ShadeCell shades it.
    virtual void ShadeCells(uint32_t* pixels, const float* v, const float* dv, const float* h, const float* dh,
                            int count) const;
    // Point (v, h) of the face's image: the distorter's point sampler.
    virtual void ShadePoint(uint32_t* pixel, float v, float h) const;
    // Destination position used as the surface point itself, with no transform: the compositors.
    void ShadePixel(uint32_t* pixel, float row, float column) override;

    int32_t GetAmbient() const { return mAmbient; }
    int32_t GetDiffuse() const { return mDiffuse; }
    int32_t GetSpecular() const { return mSpecular; }
    int32_t GetFalloffExponent() const { return mFalloffExponent; }
    uint32_t GetColor() const { return mColor; }
    bool IsTinted() const { return mTinted; }
    bool IsAmbientOnly() const { return mAmbientOnly; }
    // Entry i (0 to 100) of the specular falloff table, 16.16; 0 when there is no table.
    int32_t GetFalloffEntry(int i) const;

    uint8_t effectFlags[3] = {0, 0, 0};  // scales, has diffuse, has specular

protected:
    // A neutral light: ambient 256, no diffuse or specular, white.
    BaseLight() = default;
    explicit BaseLight(Host* host) : HostDependent(host) {}
    // Reads ambient, diffuse, specular, colour and falloff. Throws memFullErr when the falloff
    // table cannot be made.
    BaseLight(Host* host, KeyFrame& params);

    // Ambient-only lights scale the pixel here, without any geometry, and answer true.
    bool ShadeAmbientOnly(uint32_t* pixel) const;
    // Diffuse and specular shading of the surface point p with unit normal n, the light at
    // lightPosition and the eye at cameraPosition (all in world space).
    void ShadeSurface(uint32_t* pixel, const Vector3& p, const Vector3& n, const Vector3& lightPosition,
                      const Vector3& cameraPosition) const;
    // The same for `count` points (x[i], y[i], z[i]) of one face, four at a time in SSE lanes with
    // the single point's operations in its order, so each pixel comes out as ShadeSurface's.
    void ShadeSurfaces(uint32_t* pixels, const float* x, const float* y, const float* z, int count, const Vector3& n,
                       const Vector3& lightPosition, const Vector3& cameraPosition) const;

    bool mFieldRendering = false;  // rows of a field are two frame rows apart

private:
    int32_t SpecularTerm(const Vector3& p, const Vector3& n, const Vector3& lightPosition,
                         const Vector3& cameraPosition) const;
    // The specular term from |n . half| / 2, before its clamp to [0, 1].
    int32_t FalloffTerm(float s) const;
    // The same from the clamped value's 16.16 table position k = 100 x 65536 x s, 0 to 100 x 65536.
    int32_t FalloffAt(int32_t k) const;
    // The diffuse term from |n . toPoint / length| x diffuse and the length.
    static int64_t DiffuseTerm(float scaled, float length);
    // The pixel's channels from the diffuse and specular terms.
    void CombineTerms(uint32_t* pixel, int64_t d, int64_t s) const;

    int32_t mDiffuse = 0;
    int32_t mSpecular = 0;
    int32_t* mFalloffTable = nullptr;  // kFalloffEntries entries and the last again, only when specular is not 0
    bool mTinted = false;
    bool mAmbientOnly = false;
    int32_t mAmbientShifted = 256 << 8;
    int32_t mAmbient = 256;
    int32_t mFalloffExponent = 0;
    uint32_t mColor = 0xFFFFFFFFu;
};
