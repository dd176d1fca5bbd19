/*
 * Loads texts by resource id and divides a rate pair, so 30000 / 1001 gives about 29.97.
 */
#include "hosts/RazorStrings.h"

#include "port/StringHelpers.h"

bool LoadRazorString(int32_t stringId, std::string& out)
{
    return LoadStringResource(stringId, out);
}

float RazorFrameRate(int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return float(2997) / float(100);
    return float(numerator) / float(denominator);
}
