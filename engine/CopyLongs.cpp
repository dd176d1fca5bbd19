/*
 * A guarded memcpy: without the test, a negative count would become a huge size_t.
 */
#include "engine/CopyLongs.h"
#include <cstring>

void CopyLongs(const void* source, void* destination, int32_t count)
{
    if (count > 0)
        std::memcpy(destination, source, size_t(count) * 4);
}
