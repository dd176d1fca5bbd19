#include "effects/ripple/CircularRippleCells.h"

#include "effects/shared/EffectAllocation.h"
#include "imaging/RecycledBlocks.h"

#include <cstring>
#include <mutex>

namespace {

// A 32-bit host has little address space to spare: a full-HD quadrant fits, larger frames
// rebuild their cells each frame.
const int64_t kMostKeptBytes = 16 * 1024 * 1024;

struct Kept {
    std::mutex lock;
    std::shared_ptr<const CircularRippleCells> cells;
};

Kept& TheKept()
{
    static Kept kept;
    return kept;
}

}  // namespace

CircularRippleCells::CircularRippleCells(const Key& key_) : key(key_)
{
    rowLength = NewEffectArray<int32_t>(key.rows);
    // Recycled blocks: a radius that moves every frame builds a set every frame, and fresh pages
    // would cost more to touch than the cells to fill.
    polar = TakeRecycledArray<RippleCell>(key.rows, key.cols);
    sines = TakeRecycledArray<RippleCellSines>(key.rows, key.cols);
    ok = (rowLength != nullptr && polar != nullptr && sines != nullptr) ? 1 : 0;
    if (rowLength != nullptr)
        std::memset(rowLength, 0, size_t(key.rows > 0 ? key.rows : 0) * sizeof(int32_t));
}

CircularRippleCells::~CircularRippleCells()
{
    delete[] rowLength;
    GiveBackRecycledBlock(polar);
    GiveBackRecycledBlock(sines);
}

bool CircularRippleCells::Matches(const Key& other) const
{
    // The radius by its bits: a NaN never matches, and -0 and 0 are different radii anyway.
    return key.rows == other.rows && key.cols == other.cols && key.fieldMode == other.fieldMode &&
           std::memcmp(&key.effectiveRadius, &other.effectiveRadius, sizeof(float)) == 0;
}

std::shared_ptr<const CircularRippleCells> CircularRippleCells::Find(const Key& key)
{
    Kept& k = TheKept();
    std::lock_guard<std::mutex> hold(k.lock);
    if (k.cells && k.cells->Matches(key))
        return k.cells;
    return nullptr;
}

void CircularRippleCells::Keep(const std::shared_ptr<const CircularRippleCells>& cells)
{
    if (!cells || !cells->ok)
        return;
    const int64_t bytes =
        int64_t(cells->key.rows) * cells->key.cols * int64_t(sizeof(RippleCell) + sizeof(RippleCellSines));
    if (bytes > kMostKeptBytes)
        return;
    // Declared before the lock: the old set is freed, when this was its last user, after the lock
    // is let go.
    std::shared_ptr<const CircularRippleCells> old;
    Kept& k = TheKept();
    std::lock_guard<std::mutex> hold(k.lock);
    old.swap(k.cells);
    k.cells = cells;
}

void CircularRippleCells::Forget()
{
    std::shared_ptr<const CircularRippleCells> old;
    Kept& k = TheKept();
    std::lock_guard<std::mutex> hold(k.lock);
    old.swap(k.cells);
}
