#include "imaging/NoiseRowGenerators.h"

#include "imaging/ReferenceRandom.h"

namespace {

// Walks a row of the thread's generator: Draw() gives the deciding number of the next pixel and
// skips the rest of its stride. The state lives in a local while the row runs.
class RowDraws {
public:
    RowDraws(int32_t seed, int32_t stride) : shared(ThreadReferenceRandom()), local(uint32_t(seed)), skip(stride - 1) {}
    ~RowDraws() { shared.state = local.state; }

    int32_t Draw()
    {
        const int32_t v = local.Next();
        for (int32_t j = 0; j < skip; ++j)
            local.Next();
        return v;
    }

    RowDraws(const RowDraws&) = delete;
    RowDraws& operator=(const RowDraws&) = delete;

private:
    ReferenceRandom& shared;
    ReferenceRandom local;
    int32_t skip;
};

} // namespace

void RandomRowMask(uint8_t* mask, int32_t seed, int32_t count, int32_t stride, int32_t threshold)
{
    RowDraws draws(seed, stride);
    for (int32_t i = 0; i < count; ++i)
        mask[i] = draws.Draw() >= threshold ? 1 : 0;
}

void RandomRowMaskWeighted(uint8_t* mask, int32_t seed, int32_t count, int32_t stride, int32_t threshold,
                           const int32_t* weights)
{
    RowDraws draws(seed, stride);
    const int32_t limit = threshold * 256;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = draws.Draw();
        const int32_t w = weights[i];
        mask[i] = (w != 0 && v * w >= limit) ? 1 : 0;
    }
}

void RandomRowMaskWeighted2(uint8_t* mask, int32_t seed, int32_t count, int32_t stride, int32_t threshold,
                            const int32_t* weights1, const int32_t* weights2)
{
    RowDraws draws(seed, stride);
    const int32_t limit = threshold * 256;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = draws.Draw();
        const int32_t d = (weights1[i] * weights2[i]) >> 8;
        mask[i] = (d != 0 && v * d >= limit) ? 1 : 0;
    }
}

void RandomRowValues(int32_t* values, int32_t seed, int32_t count, int32_t stride)
{
    RowDraws draws(seed, stride);
    for (int32_t i = 0; i < count; ++i)
        values[i] = draws.Draw();
}

void RandomRowOffsets(int32_t* values, int32_t seed, int32_t count, int32_t stride)
{
    RowDraws draws(seed, stride);
    for (int32_t i = 0; i < count; ++i)
        values[i] = draws.Draw() - 16383;
}
