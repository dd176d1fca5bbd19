/*
 * Turns light percentages into integer coefficients and shades points with a diffuse term and a
 * mirror highlight read from a power table. InitForCylinder runs Init first, then places light and
 * eye, decides whether a colour pass is needed and fills the table. ShadePoint only reads that
 * state, so set-up must be finished before shading starts.
 */
#include "shapes/ShadingModel.h"

#include "shapes/LightArithmetic.h"

#include <cmath>
#include <new>

void ShadingModel::Init(float ambientPercent, float diffusePercent, float specularPercent,
                        uint32_t lightColor, float lightX, float lightY, float lightZ,
                        float falloff, uint8_t lightMode, Point lightOrigin, uint8_t fields)
{
    // Dropping the old table first lets a record be set up again without leaking it.
    Free();
    tinted = false;
    needsColorPass = false;
    mode = lightMode;
    passedLight[0] = lightX;
    passedLight[1] = lightY;
    passedLight[2] = lightZ;
    ambient = PercentToCoefficient(double(ambientPercent) * 2.565);
    diffuse = PercentToCoefficient(double(diffusePercent) * 2.565);
    specular = PercentToCoefficient(double(specularPercent) * 2.565);
    color = lightColor;
    for (int i = 0; i < 3; ++i) {
        light[i] = 0.0f;
        eye[i] = 0.0f;
    }
    falloffExponent = falloff;
    // Tested on the percentages as passed, not on the converted coefficients.
    flat = diffusePercent == 0.0f && specularPercent == 0.0f;
    lit = !flat;
    origin = lightOrigin;
    // Cleared only when the table's allocation fails, so true does not mean that a table exists.
    tableValid = true;
    fieldFlag = fields;
}

void ShadingModel::InitForCylinder(float ambientPercent, float diffusePercent, float specularPercent,
                                   uint32_t lightColor, float lightX, float lightY, float lightZ,
                                   float falloff, uint8_t lightMode, Point lightOrigin, uint8_t fields,
                                   float eyeZ, uint8_t lightsOff, float depthOffset, float scale,
                                   uint8_t horizontalAxis, float axisOffset, float depthScaleOffset)
{
    Init(ambientPercent, diffusePercent, specularPercent, lightColor, lightX, lightY, lightZ, falloff,
         lightMode, lightOrigin, fields);
    normalLength = depthOffset;
    axisDirY = axisOffset;
    axisDirZ = depthScaleOffset;

    float originV = float(lightOrigin.v);
    float ly = lightY;
    if (fields != 0) {
        // A field's rows are two frame rows apart.
        ly *= 2.0f;
        originV *= 2.0f;
    }

    if (lightsOff == 1) {
        diffuse = 0;
        specular = 0;
        if (ambient == 256)
            lit = false;
        flat = true;
    }
    // An ambient-only light ends here too, since Init left lit false: light and eye stay at zero
    // and no table is made.
    if (!lit) {
        tinted = false;
        needsColorPass = false;
        return;
    }

    const float ka = scale * axisOffset;
    const float kb = scale * depthScaleOffset;
    // The axis offset shifts light and eye along h for a horizontal axis, otherwise along v.
    if (horizontalAxis != 0) {
        light[0] = lightX - float(lightOrigin.h) - ka;
        light[1] = ly - originV;
        eye[0] = -ka;
    } else {
        light[0] = lightX - float(lightOrigin.h);
        light[1] = ly - originV - ka;
        eye[1] = -ka;
    }
    light[2] = lightZ + depthOffset - kb;
    eye[2] = eyeZ;

    const bool whiteLight = (lightColor & 0x00FFFFFFu) == 0x00FFFFFFu;
    needsColorPass = (diffuse != 0 || specular != 0) && !whiteLight;

    if (specular != 0) {
        powerTable = new (std::nothrow) int32_t[kPowerEntries];
        if (powerTable == nullptr) {
            tableValid = false;
        } else {
            // Entry i holds (i / 100) to the falloff power in 16.16: with falloff 2, entry 50 is
            // 0.25 x 65536 = 16384. The entries past 100 are headroom for a cosine rounded above
            // 1.
            for (int i = 0; i < kPowerEntries; ++i) {
                double power = std::pow(double(i) * 0.01, double(falloff));
                if (!(power < 1.0))  // also NaN from a corrupt exponent
                    power = 1.0;
                powerTable[i] = int32_t(65536.0 * power);
            }
        }
    }

    // Mode 1 forces the colour pass even for white light or with diffuse and specular both 0.
    tinted = lightMode == 1;
    if (tinted)
        needsColorPass = true;
}

void ShadingModel::ShadePoint(const float p[3], int32_t out[2], const float n[3], float nLength) const
{
    const double l0 = double(light[0]) - p[0];
    const double l1 = double(light[1]) - p[1];
    const double l2 = double(light[2]) - p[2];
    const double l = std::sqrt(l0 * l0 + l1 * l1 + l2 * l2);
    const double d = l0 * n[0] + l1 * n[1] + l2 * n[2];
    // Turned away from the light (or a NaN from degenerate geometry): nothing.
    if (!(d > 0.0)) {
        out[0] = 0;
        out[1] = 0;
        return;
    }
    // Neither vector is normalised, so d is divided by both lengths to get the cosine: a diffuse
    // of 256 at cosine 0.5 gives 128.
    out[0] = diffuse != 0 ? TruncateSafely(double(diffuse) * d / (double(nLength) * l)) : 0;
    // No table (none made, or no memory for it): no specular.
    if (specular == 0 || powerTable == nullptr) {
        out[1] = 0;
        return;
    }

    const double v0 = double(eye[0]) - p[0];
    const double v1 = double(eye[1]) - p[1];
    const double v2 = double(eye[2]) - p[2];
    const double e = v0 * n[0] + v1 * n[1] + v2 * n[2];
    const double v = std::sqrt(v0 * v0 + v1 * v1 + v2 * v2);
    // Cosine between the view direction and the light mirrored about the normal.
    double c = 2.0 * d * e / (double(nLength) * double(nLength) * l * v) - (v0 * l0 + v1 * l1 + v2 * l2) / (l * v);
    // An eye behind the surface sees no highlight; the negated test also turns a NaN into 0.
    if (e < 0.0 || !(c > 0.0))
        c = 0.0;

    // The cosine becomes a 16.16 table position: 0.625 gives 62.5, so i is 62, f is 128, and t
    // lies halfway between entries 62 and 63.
    int32_t q = TruncateSafely(c * 100.0 * 65536.0);
    int32_t i = q >> 16;
    // Keeps i + 1 inside the table for the blend below.
    if (i > kPowerEntries - 2)
        i = kPowerEntries - 2;
    const int32_t f = (q & 0xFFFF) >> 8;
    const int32_t t = (f * powerTable[i + 1] + (256 - f) * powerTable[i]) >> 8;
    out[1] = int32_t((int64_t(specular) * t) / 65536);
}

void ShadingModel::Free()
{
    // The null pointer makes a second Free harmless, as when the destructor follows an explicit
    // call, and tells ShadePoint to skip the specular term.
    delete[] powerTable;
    powerTable = nullptr;
}
