// Fills a destination from a source turned by an angle about a point, by mapping each destination
// pixel back to a source position in 1/256 pixel and sampling it at the nearest pixel or
// bilinearly. Rows may stand for two frame rows (one video field), so the turn is made in frame
// proportions. Groups of rows run as jobs on the host's worker pool when there is one, else here.
#pragma once
#include "base/HostDependent.h"
#include "imaging/WorkerPool.h"

#include <cstdint>

class Host;
class PixWorld;
class RotateResample;
class SampledPixWorld;

// Destination rows row .. lastRow, one job on the worker pool.
class RotateResampleLine : public Job {
public:
    ~RotateResampleLine() override;
    void Run() override;

    RotateResample* owner = nullptr;
    int32_t row = 0;
    int32_t lastRow = -1;
};

class RotateResample : public HostDependent {
public:
    // angle in degrees (positive turns clockwise as displayed); destination point (px - cx, py - cy)
    // shows source point (px, py); rowScale: frame rows per image row (not above 0 counts as 1).
    // `reserved` makes every row do nothing; `flag` is stored and changes nothing.
    RotateResample(Host* host, PixWorld* source, PixWorld* destination, float angle, float cx, float cy,
                   float rowScale, float px, float py, bool reserved, bool bilinear, bool flag);
    ~RotateResample() override;
    RotateResample(const RotateResample&) = delete;
    RotateResample& operator=(const RotateResample&) = delete;

    // Fills the whole destination; false, with nothing drawn, when the tables could not be had.
    bool Run();
    void ResampleRow(int32_t row, uint32_t* target) const;
    // The tables are made: rows may be drawn.
    bool Ready() const { return mTablesOk; }
    // The source rows that destination rows first .. last may read, held to the source; *top >
    // *bottom when they read none.
    void RowsRead(int32_t first, int32_t last, int32_t* top, int32_t* bottom) const;

    PixWorld* source;
    PixWorld* destination;
    int32_t destinationWidth = 0;
    int32_t destinationHeight = 0;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t* columnCos = nullptr;
    int32_t* columnSin = nullptr;
    int32_t* rowCos = nullptr;
    int32_t* rowSin = nullptr;
    RotateResampleLine* lineJobs = nullptr;
    SampledPixWorld* sampler = nullptr;
    int32_t rowOrigin = 0;
    int32_t columnOrigin = 0;
    bool reserved;
    bool bilinear;
    bool flag;
    float rowScale;

private:
    uint32_t SampleBilinear(int32_t x, int32_t y) const;
    bool mTablesOk = false;
    int32_t mColumnSinLeast = 0;  // of columnSin
    int32_t mColumnSinMost = 0;
};
