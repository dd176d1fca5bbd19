// Moves an image by less than a pixel in each direction: the caller draws into `scratch` (clear,
// transparent black, at the start), then Run writes it, shifted by (dx, dy), into the target,
// replacing or laying over the target's pixels.
#pragma once
#include "imaging/LineGroup.h"
#include "imaging/PixWorld.h"

#include <cstdint>

class Host;

// Bilinear weights of a fractional offset in 1/256; the four corner weights sum to 256.
struct NudgeWeights {
    int32_t w00 = 256;
    int32_t w01 = 0;
    int32_t w10 = 0;
    int32_t w11 = 0;
    int32_t leftSum = 256;
    int32_t rightSum = 0;
    int32_t topSum = 256;
    int32_t bottomSum = 0;

    // a: weight of the right-hand neighbour, b: of the lower one, each in [0, 1).
    void Set(float a, float b);
};

class NudgePixWorld : public LineGroup {
public:
    // A null host throws 'nilP'. `ok` false when the scratch image gets no pixels. Without
    // `clearScratch` the scratch holds whatever its kept block held: the caller writes every row.
    NudgePixWorld(Host* host, PixWorld* target, float dx, float dy, uint8_t composite, int16_t opacity,
                  bool clearScratch = true);
    ~NudgePixWorld() override;

    // Every row: in one group per share of the host's pool when it has one and the image is worth
    // it (the calling thread runs one), else in order on the calling thread; nothing when not ok.
    virtual void Run();

    NudgePixWorld(const NudgePixWorld&) = delete;
    NudgePixWorld& operator=(const NudgePixWorld&) = delete;

    uint8_t shiftRight = 0;
    uint8_t shiftDown = 0;
    NudgeWeights weights;
    PixWorld* target = nullptr;
    PixWorld* scratch = nullptr;
    uint8_t ok = 0;
    uint8_t composite = 0;
    int16_t opacity = 255;
};

// Rows firstLine..lastLine of the owner's target.
class NudgeLineSequence : public LineSequence {
public:
    explicit NudgeLineSequence(NudgePixWorld* owner);
    NudgeLineSequence();  // owner set before it runs
    ~NudgeLineSequence() override;
    NudgeLineSequence(const NudgeLineSequence&) = delete;
    NudgeLineSequence& operator=(const NudgeLineSequence&) = delete;

    void Run() override;

    // Row r of the output from scratch rows a (upper) and b (lower).
    void ShiftRow(const uint32_t* a, const uint32_t* b, uint32_t* out) const;
    void ShiftRowOver(const uint32_t* a, const uint32_t* b, uint32_t* out) const;

    uint8_t shiftRight = 0;
    uint8_t shiftDown = 0;
    NudgePixWorld* owner = nullptr;
    NudgeWeights weights;
    int32_t rowWidth = 0;

private:
    uint32_t* mixed = nullptr;  // one row, when laying over

    uint32_t Pixel(const uint32_t* a, const uint32_t* b, int32_t c) const;
};
