// Curls a flat page in screen space round a cylinder: the part of the page beyond a fold line wraps
// round the cylinder and comes back flat on top, showing the back face. The bending front is
// shaded, the back lit with a highlight, the curl's silhouette antialiased, and the turned part
// may be made partly transparent. Groups of rows run as jobs on the host's worker pool.
//
// Page coordinates are floats: pixel column c and row r sit at (c + 1, r + 1); the page covers
// [0, W + 1) x [0, H + 1) for W x H face images.
#pragma once
#include "base/HostDependent.h"
#include "effects/shared/Matrix3.h"
#include "imaging/WorkerPool.h"

#include <cstdint>
#include <memory>

class PageTurnEffect;
class PixWorld;

// Page rows firstY..lastY (1..H) of the result: a group of rows, run on the worker pool.
class PageTurnLine : public Job {
public:
    void Run() override;

    const PageTurnEffect* effect = nullptr;
    int32_t firstY = 1;
    int32_t lastY = 0;
};

class PageTurnEffect : public HostDependent {
public:
    // front, back and result have one size; back may be front. quality 2 samples bilinearly.
    // Light, Shade, Offset, Radius in percent; transparency = 100 - Front Opacity; direction in
    // degrees. A null host throws 'nilP'.
    PageTurnEffect(Host* host, int16_t quality, PixWorld* front, PixWorld* back, PixWorld* result, float light,
                   float shade, float transparency, float offset, float direction, float radius);
    ~PageTurnEffect() override;

    void SetGeometry(float offset, float direction, float radius, bool field);
    // Every row of the result; false when the host asked to stop (asked before each row, or before
    // each group of rows handed to the pool), the rows not rendered then keep what the result held.
    bool Render();
    void RenderRow(int32_t y, uint32_t* row) const;
    // Rows firstY..lastY (1-based) of the result.
    void RenderRows(int32_t firstY, int32_t lastY) const;

    // A face sample shaded by amount; out's alpha holds the coverage (0..255) on entry. Without a
    // face point (has false) the sample is transparent black.
    void ShadeSample(bool useBack, uint32_t* out, bool has, float x, float y, int32_t amount) const;
    // Bilinear in best quality, else nearest; outside the page the edge pixel with alpha 0.
    void SampleFace(uint32_t* out, const PixWorld* image, float x, float y) const;
    // row and column 1-based.
    void FetchPixel(uint32_t* out, const PixWorld* image, int32_t row, int32_t column) const;

    PixWorld* front;
    PixWorld* back;
    PixWorld* result;
    Matrix3 toCurl;  // page -> curl coordinates (u along the turn, v across), origin at the centre
    Matrix3 toPage;
    float light;
    float shade;
    float radius = 0.0f;
    float quarter = 0.0f;        // quarter turn's arc length
    float inverseRadius = 0.0f;  // only when radius is not 0
    float fold = 0.0f;           // the fold line on the u axis
    float minX = 0.0f, minY = 0.0f, maxX, maxY;
    int32_t rowCount;
    int32_t columnCount;
    std::unique_ptr<PageTurnLine[]> lines;  // one job per row group, with a pool only
    int16_t quality;
    int16_t opacity;  // of the turned part, 0..255

    PageTurnEffect(const PageTurnEffect&) = delete;
    PageTurnEffect& operator=(const PageTurnEffect&) = delete;

private:
    // count (1..64) pixels of row y from column first (1-based) on.
    void RenderRun(int32_t y, int32_t first, int32_t count, uint32_t* row) const;

    const float* mLightProfile;
    const float* mShadeProfile;
};
