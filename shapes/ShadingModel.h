// The lighting record of the cylinder drawing: integer light coefficients, the point light and the
// eye in the cylinder's frame, and a specular power table. A plain record; the drawing makes it,
// runs InitForCylinder, shades its points (from several threads at once) and then Free.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>

class ShadingModel {
public:
    static constexpr int kPowerEntries = 110;

    ShadingModel() = default;
    ~ShadingModel() { Free(); }
    ShadingModel(const ShadingModel&) = delete;
    ShadingModel& operator=(const ShadingModel&) = delete;

    // Stores the values, lit and flat; clears the light and eye positions. Drops any table.
    void Init(float ambientPercent, float diffusePercent, float specularPercent, uint32_t lightColor,
              float lightX, float lightY, float lightZ, float falloffExponent, uint8_t lightMode,
              Point lightOrigin, uint8_t fields);
    // The full set-up. lightsOff 1 keeps only the ambient; the light and eye are placed relative
    // to the origin and the cylinder's offsets, and the power table is made when specular is on.
    void InitForCylinder(float ambientPercent, float diffusePercent, float specularPercent,
                         uint32_t lightColor, float lightX, float lightY, float lightZ,
                         float falloffExponent, uint8_t lightMode, Point lightOrigin, uint8_t fields,
                         float eyeZ, uint8_t lightsOff, float depthOffset, float scale,
                         uint8_t horizontalAxis, float axisOffset, float depthScaleOffset);
    // out = {diffuse, specular} intensities of surface point p with normal n of length
    // normalLength (not necessarily 1). Only reads the record.
    void ShadePoint(const float p[3], int32_t out[2], const float n[3], float normalLength) const;
    void Free();

    bool tinted = false;
    uint8_t mode = 0;
    int32_t* powerTable = nullptr;  // kPowerEntries entries, 16.16
    float passedLight[3] = {0, 0, 0};
    int32_t ambient = 0;
    int32_t diffuse = 0;
    int32_t specular = 0;
    uint32_t color = 0;
    float light[3] = {0, 0, 0};
    float eye[3] = {0, 0, 0};
    float falloffExponent = 0;
    bool lit = false;
    bool needsColorPass = false;
    bool flat = true;
    Point origin = {0, 0};
    bool tableValid = false;
    uint8_t fieldFlag = 0;
    // The last three values of InitForCylinder as passed: for the cylinder these are its radius
    // and the cosine and sine of its tilt, which the cylinder rows read under these names.
    float normalLength = 0;
    float axisDirY = 0;
    float axisDirZ = 0;
};
