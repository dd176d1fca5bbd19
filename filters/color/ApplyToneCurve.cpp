/*
 * Builds a chooser and a pixel engine over the images, fills the engine's first table with the
 * tone curve and runs one of two drivers. The table must be filled before either driver starts,
 * and a chooser or engine that fails ends the call early.
 */
#include "filters/color/ApplyToneCurve.h"

#include "engine/ToneCurve.h"
#include "filters/pixel/PixelFilter.h"
#include "imaging/PixelChooser.h"

void ApplyToneCurve(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                    FilterGeneralSettings settings, float mix, float gain, float contrast, float outputBlack,
                    float outputWhite, uint8_t fieldRendering)
{
    PixelChooser chooser(fieldRendering != 0, settings, source);
    if (!chooser.ok)
        return;
    PixelFilter filter(source, destination, choiceImage, mix, kPixelModeToneCurve, &chooser, 0);
    if (!filter.ready)
        return;
    BuildToneCurve(filter.table0, gain, contrast, outputBlack, outputWhite);
    // Soft choices and a mix above 0 need a weight per pixel; otherwise the plain lookup is
    // enough.
    if (chooser.soft || mix > 0)
        filter.RunRowOperationWithMix(host);
    else
        filter.RunLookup(host);
}
