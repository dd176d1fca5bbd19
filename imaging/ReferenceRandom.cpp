/*
 * Each thread's generator starts from seed 1 on its first use.
 */
#include "imaging/ReferenceRandom.h"

ReferenceRandom& ThreadReferenceRandom()
{
    static thread_local ReferenceRandom generator(1);
    return generator;
}
