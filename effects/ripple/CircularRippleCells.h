// The polar cells of a circular ripple's quadrant table: per cell {distance, polar angle} in 24.8,
// the row lengths, and the sines and cosines that place the cell's two mirrored map points when
// nothing turns them. They depend only on the table's size, the effective radius and the field
// mode, not on the frame, so the last set built is kept for the next frame that matches (a
// sequence whose radius holds still then skips the roots and arc tangents). A kept set is never
// written again: renders on several threads share it.
#pragma once
#include "effects/ripple/FixedRippleSupport.h"

#include <cstdint>
#include <memory>

// Sine and cosine (16.16) of a cell's angle theta and of the half turn less theta.
struct RippleCellSines {
    int32_t sine;
    int32_t cosine;
    int32_t mirroredSine;
    int32_t mirroredCosine;
};

class CircularRippleCells {
public:
    struct Key {
        int32_t rows;
        int32_t cols;
        float effectiveRadius;
        uint8_t fieldMode;
    };

    // Uninitialised rows x cols cells; ok is 0 when they could not be had.
    explicit CircularRippleCells(const Key& key);
    ~CircularRippleCells();

    RippleCell* Polar(int32_t i) { return polar + ptrdiff_t(i) * key.cols; }
    RippleCellSines* Sines(int32_t i) { return sines + ptrdiff_t(i) * key.cols; }
    const RippleCell* Polar(int32_t i) const { return polar + ptrdiff_t(i) * key.cols; }
    const RippleCellSines* Sines(int32_t i) const { return sines + ptrdiff_t(i) * key.cols; }
    bool Matches(const Key& other) const;

    // The kept set for key, or null.
    static std::shared_ptr<const CircularRippleCells> Find(const Key& key);
    // Keeps a finished set in place of the one kept, when it is small enough to keep.
    static void Keep(const std::shared_ptr<const CircularRippleCells>& cells);
    // Drops the kept set (tests; the module's unload drops it too).
    static void Forget();

    Key key;
    int32_t* rowLength = nullptr;
    RippleCell* polar = nullptr;
    RippleCellSines* sines = nullptr;
    uint8_t ok = 0;

    CircularRippleCells(const CircularRippleCells&) = delete;
    CircularRippleCells& operator=(const CircularRippleCells&) = delete;
};
