// Blocks of memory kept from frame to frame for the passes' scratch: fresh memory costs a page
// fault on every first touch, which for a frame-sized image or a pool job's row window outweighs
// the pass itself. A few blocks are kept, so that a pass's jobs on the worker pool each find one.
#pragma once
#include <cstddef>

// A block of at least `bytes` with undefined contents, kept or made; its size in *capacity.
// Counted as an allocation (TryAllocationAllowed) whether or not a kept block serves; null when
// that says no or the memory cannot be had.
void* TakeKeptBlock(size_t bytes, size_t* capacity);

// Hands a taken block back for later takers; a block beyond what is kept is freed.
void GiveBackKeptBlock(void* block, size_t capacity);
