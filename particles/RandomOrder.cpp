#include "particles/RandomOrder.h"

#include "imaging/RecycledBlocks.h"
#include "imaging/ReferenceRandom.h"
#include "port/LException.h"
#include "port/MacTypes.h"

RandomOrder::RandomOrder(int32_t width, int32_t height, int32_t seedValue)
{
    const int64_t cells = int64_t(width) * int64_t(height);
    if (width <= 0 || height <= 0 || cells > INT32_MAX)
        throw LException(paramErr);
    count = int32_t(cells);
    lastIndex = float(count - 1);
    randMax = 32767.0f;
    seed = seedValue;
    // Kept blocks: a fresh array every frame would be fresh pages every frame.
    entries = TakeRecycledArray<int32_t>(count);
    if (entries == nullptr)
        throw LException(memFullErr);
    for (int32_t i = 0; i < count; ++i)
        entries[i] = i;
    // The draws of srand(seed) on this thread, from a local copy handed back at the end. Each swap
    // is SwapWithRandom's in whole numbers: the product of a draw and lastIndex (a whole number
    // below 2^32) is exact, and a quotient by 32767 that is not whole lies at least 1 / 32767 from
    // the next whole number, far beyond the rounding of the extended division, so its truncation
    // is the integer quotient.
    const int64_t last = int64_t(lastIndex);
    ReferenceRandom random{uint32_t(seed)};
    for (int32_t i = 0; i < count; ++i) {
        const int64_t drawn = int64_t(random.Next()) * last / 32767;
        const int32_t j = drawn < count ? int32_t(drawn) : count - 1;
        const int32_t t = entries[i];
        entries[i] = entries[j];
        entries[j] = t;
    }
    ThreadReferenceRandom().state = random.state;
}

RandomOrder::~RandomOrder()
{
    GiveBackRecycledBlock(entries);
}

void RandomOrder::SwapWithRandom(int32_t i)
{
    SwapWithRandom(i, ThreadReferenceRandom());
}

void RandomOrder::SwapWithRandom(int32_t i, ReferenceRandom& random)
{
    // In extended precision: j reaches count - 1 only for the draw 32767.
    const long double r = (long double)random.Next();
    int32_t j = int32_t(r * (long double)lastIndex / (long double)randMax);
    if (j < 0 || j >= count)
        j = count - 1;
    const int32_t t = entries[i];
    entries[i] = entries[j];
    entries[j] = t;
}

int32_t RandomOrder::Next()
{
    if (cursor < 0 || cursor >= count)
        return -1;
    return entries[cursor++];
}

int32_t RandomOrder::Seek(int32_t position)
{
    cursor = position;
    return Next();
}
