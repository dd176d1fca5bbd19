/*
 * Keeps the feature bits in one process-wide word, all clear until set.
 */
#include "framework/UEnvironment.h"

static uint32_t gFeatures = 0;

bool UEnvironment::HasFeature(uint32_t feature)
{
    return (gFeatures & feature) != 0;
}

void UEnvironment::SetFeature(uint32_t feature, bool present)
{
    gFeatures = present ? gFeatures | feature : gFeatures & ~feature;
}
