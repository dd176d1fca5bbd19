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
// GiveBackKeptPixels under a claim, answered (0 when the block was not kept): other takes use a
// claimed block only when no other fits, so that its owner can have it back as it left it.
uint32_t GiveBackKeptPixelsClaimed(PixWorld& world);
// TakeKeptPixels, with the block given back under `claim` when it is still kept and fits;
// *untouched tells whether the world got that block, its pixels as they were given back.
bool TakeKeptPixelsBack(PixWorld& world, const Rect& rect, uint32_t claim, bool* untouched);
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
