// Pixel blocks of frame-sized images kept from one render to the next. Renders make and drop the
// same few frame-sized images every frame (channel and media images, soft-edge mattes, their
// scratch), and a block that size comes back from the system as fresh pages: under a virtual
// machine the first touch of each page costs tens of microseconds, which was most of a frame.
//
// A block's contents are whatever its last user left: every user writes what it reads.
#pragma once
#include "imaging/PixWorld.h"

#include <cstddef>

// Gives `world` its own pixels for rect, as SetBounds does, from a kept block of the same size
// when there is one. A world already holding pixels just takes the new bounds (SetBounds). False
// when no memory could be had; the world is then left as it was.
bool TakeKeptPixels(PixWorld& world, const Rect& rect);
// Keeps the world's own block for a later take (or frees it when enough is kept already) and
// leaves the world empty, as DisposePixels does. A world over foreign pixels is just emptied.
void GiveBackKeptPixels(PixWorld& world);
// Frees every kept block (tests, and a host closing down).
void FreeKeptPixels();
// Bytes held in kept blocks now.
size_t KeptPixelBytes();

// A world whose block is taken at construction and given back when it goes.
class KeptPixWorld : public PixWorld {
public:
    KeptPixWorld() = default;
    explicit KeptPixWorld(const Rect& rect) { TakeKeptPixels(*this, rect); }
    ~KeptPixWorld() override { GiveBackKeptPixels(*this); }
    KeptPixWorld(const KeptPixWorld&) = delete;
    KeptPixWorld& operator=(const KeptPixWorld&) = delete;
};
