// Changes the width of an image row by row: linear interpolation when widening, area weighting
// over at most three source pixels when narrowing. Rows keep their place.
#pragma once
#include "base/HostDependent.h"

#include <cstdint>

class Host;
class PixWorld;

class AspectResample : public HostDependent {
public:
    // `ok` false when a table cannot be allocated. The source needs at least two columns unless
    // the widths are equal, and at least as many rows as the destination.
    AspectResample(Host* host, PixWorld* source, PixWorld* destination);
    ~AspectResample() override;

    // Every destination row, polling for abort; only when ok.
    void Run();
    void ResampleRow(int16_t row);

    AspectResample(const AspectResample&) = delete;
    AspectResample& operator=(const AspectResample&) = delete;

    PixWorld* source = nullptr;
    PixWorld* destination = nullptr;
    int32_t width = 0;
    int32_t lastSourceColumn = 0;
    bool ok = false;
    bool enlarging = false;
    int32_t* firstColumn = nullptr;
    int32_t* firstWeight = nullptr;
    int32_t* secondWeight = nullptr;
    int32_t* thirdWeight = nullptr;

private:
    // Equal widths copy the row: the area tables would move it by half a pixel.
    bool sameWidth = false;

    void BuildEnlargingTables(int32_t sourceWidth);
    void BuildReducingTables(int32_t sourceWidth);
};
