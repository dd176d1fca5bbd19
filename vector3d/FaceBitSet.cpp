/*
 * Grows and empties a bit array, zeroing words as they come into use so that added bits start
 * clear.
 */
#include "vector3d/FaceBitSet.h"

#include <cstring>
#include <new>

void FaceBitSet::AddBits(int32_t n)
{
    if (n <= 0)
        return;
    if (int64_t(bitCount) + n > 0x7FFFFFE0)
        throw std::bad_alloc();
    // Words needed after less words needed before: adding 5 bits to 30 gives (66 >> 5) - (61 >> 5)
    // = 2 - 1, one new word.
    const int32_t extra = ((bitCount + 31 + n) >> 5) - ((bitCount + 31) >> 5);
    const int32_t needed = wordsInUse + extra;
    if (needed > wordCapacity) {
        const int32_t grown = needed + 128;
        uint32_t* bigger = new uint32_t[size_t(grown)];
        if (wordsInUse > 0)
            std::memcpy(bigger, words, size_t(wordsInUse) * sizeof(uint32_t));
        delete[] words;
        words = bigger;
        wordCapacity = grown;
    }
    for (int32_t w = wordsInUse; w < needed; ++w)
        words[w] = 0;
    wordsInUse = needed;
    bitCount += n;
}

void FaceBitSet::Empty()
{
    for (int32_t w = 0; w < wordsInUse; ++w)
        words[w] = 0;
    bitCount = 0;
    wordsInUse = 0;
}
