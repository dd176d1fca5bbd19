// The kernel shape the table filters with a Channels choice share (Levels, Bright/Contrast, Tint,
// Tritone): a chooser and an engine over the images, every pixel chosen for Difference (the
// combiner re-applies the chooser to the difference), the tables, the weighted or plain driver,
// then the channel choice over the rows the driver finished. A chooser or engine that cannot be
// built leaves the image as it is.
#pragma once
#include "filters/pixel/PixelFilter.h"
#include "filters/pixel/RowCombiner.h"
#include "imaging/PixelChooser.h"

// toneInput below 0: the plain engine, else the tone engine with that input. fill(engine) fills
// its tables; plain(engine) runs the driver without weights.
template <class Fill, class Plain>
void RunChannelsKernel(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                       const FilterGeneralSettings& settings, float mix, int16_t mode, uint8_t channels,
                       uint8_t fieldRendering, int32_t toneInput, Fill fill, Plain plain)
{
    PixelChooser chooser(fieldRendering != 0, settings, source);
    if (!chooser.ok)
        return;
    const uint8_t alphaOnly = channels == kChannelsAlpha ? 1 : 0;
    PixelFilter filter = toneInput < 0
                             ? PixelFilter(source, destination, choiceImage, mix, mode, &chooser, alphaOnly)
                             : PixelFilter(source, destination, choiceImage, mix, mode, &chooser, alphaOnly,
                                           uint8_t(toneInput));
    if (!filter.ready)
        return;
    filter.selectAll = channels == kChannelsDifference ? 1 : 0;
    fill(filter);
    if (chooser.soft || mix > 0)
        filter.RunRowOperationWithMix(host);
    else
        plain(filter);
    if (channels != kChannelsRGB) {
        RowCombiner combiner(source, destination, choiceImage, channels);
        combiner.CombineRows(&chooser, filter.rowsDone);
    }
}
