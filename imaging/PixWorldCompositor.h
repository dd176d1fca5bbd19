// Composites an image onto a frame in horizontal bands, four a share of the host's worker pool,
// taken by the calling thread (which starts with the first) and the pool's threads as they come,
// with the same pixels as the plain lit composite. A composite too small to gain from the pool is
// done here in one band.
#pragma once
#include "imaging/PixWorld.h"
#include "port/LException.h"
#include "port/MacTypes.h"

#include <cstdint>
#include <vector>

class Host;
class PixelLight;

class PixWorldCompositor {
public:
    // A null host throws 'nilP'.
    explicit PixWorldCompositor(Host* host) : mHost(ThrowIfNil(host)) {}
    virtual ~PixWorldCompositor();

    Host* GetHost() const { return mHost; }

    // The same result as source->CompositeLit(destination, mask, sourceRect, destinationRect,
    // opacity, light). Only the top-left of sourceRect counts.
    void CompositeInBands(PixWorld* source, PixWorld* destination, PixWorld* mask, Rect sourceRect,
                          Rect destinationRect, uint16_t opacity, PixelLight* light);

    // The rows top to bottom (exclusive) cut into at most `bands` bands, none thinner than 4 rows,
    // the last taking the rows the division leaves over. Answers the first row of each band
    // followed by `bottom`; one band when the rows are too few to cut, none when there is no row.
    static std::vector<int32_t> BandEdges(int32_t top, int32_t bottom, int bands);

private:
    Host* mHost = nullptr;
};
