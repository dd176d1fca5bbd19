// The temporary image of a blur pass. Its pixel memory is kept for the next pass once released,
// because fresh memory costs a page fault on every first touch, which on a frame-sized image
// outweighs the pass itself.
#pragma once
#include "imaging/PixWorld.h"

#include <cstddef>
#include <cstdint>

class WorkImage {
public:
    // An image of `like`'s width and height with undefined contents; without pixels when the
    // memory cannot be had.
    explicit WorkImage(const PixWorld& like);
    ~WorkImage();
    WorkImage(const WorkImage&) = delete;
    WorkImage& operator=(const WorkImage&) = delete;

    PixWorld& World() { return mWorld; }
    bool HasPixels() const { return mWorld.HasPixels(); }

private:
    uint32_t* mPixels = nullptr;
    PixWorld mWorld;
};
