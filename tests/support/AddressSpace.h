// Blocks of about 2 GB fail only in a 32-bit address space: the tests of those failures run in
// the 32-bit suite, and the x86-64 suite skips them, saying why.
#pragma once
#include <gtest/gtest.h>

constexpr bool kHugeBlocksFail = sizeof(void*) == 4;

#define SKIP_WHERE_HUGE_BLOCKS_FIT()                                                                   \
    do {                                                                                               \
        if (!kHugeBlocksFail)                                                                          \
            GTEST_SKIP() << "a block of about 2 GB fails only in a 32-bit address space";              \
    } while (0)
