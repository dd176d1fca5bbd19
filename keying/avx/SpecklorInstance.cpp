/*
 * Removes grain from the parts of a picture that lie close to the backing colour. ProcessFrame
 * packs the host's rectangle into mSource, MattePass decides for each pixel whether it belongs to
 * the filter area, and FilterPass runs the grain filter and writes the result out. The two passes
 * share mSource and mStaging, which ProcessFrame must size for the current rectangle first, and
 * MattePass must have put its flags into the alpha of mStaging before FilterPass runs. The
 * filter-area view stops after MattePass, which then draws straight into the output.
 */
#include "keying/avx/SpecklorInstance.h"

#include "keying/grain/GrainRemoval.h"

#include <algorithm>

namespace keying {
namespace avx {
namespace specklor {

namespace {

const AvxInput kInputs[] = {{"Foreground", "foreground"}};

}  // namespace

const AvxPluginDescription kDescription = {"Specklor", "Voskar", "Voskar", kInputs, 1, NewInstanceOf<PluginInstance>};

PluginInstance::PluginInstance() : params()
{
    params.backing[0] = params.backing[1] = params.backing[2] = 0;
    params.view = 0;
    params.matteDensity = 50;
    params.blackGloss = 0;
    params.screenArea = 0;
    params.ccir = 1;
}

PluginInstance::~PluginInstance() = default;

bool PluginInstance::DefineParameters()
{
    try {
        // The order matches the view numbers in ProcessFrame, and the null ends the list.
        static const char* const kViews[] = {"Foreground", "Filter Area", "Filtered Foreground", nullptr};
        Group("Backing Color", "Backing Color");
        Colour("Backing", "Backing", params.backing);
        Group("View", "view");
        List("View", "View", &params.view, kViews);
        Group("Filter Controls", "FilterControls");
        Number("Matte Density", "MatteDensity", &params.matteDensity);
        Number("Black Gloss", "BlackGloss", &params.blackGloss);
        Number("Screen Area", "ScreenArea", &params.screenArea);
        Group("CCIR Video Levels", "CCIR");
        Boolean("Enable", "Enable", &params.ccir);
        return true;
    } catch (...) {
        return false;
    }
}

bool PluginInstance::MattePass(const avxRect& rect, bool viewOnly)
{
    const bool ccir = params.ccir != 0;
    const double k1 = Limited(params.matteDensity, 0, 100, 50) * 0.02;
    const double k2 = Limited(params.blackGloss, 0, 100, 0) * 0.5;
    const double screen = Limited(params.screenArea, 0, 100, 0);
    const double colour[3] = {Limited(params.backing[0], 0, 1, 0), Limited(params.backing[1], 0, 1, 0),
                              Limited(params.backing[2], 0, 1, 0)};
    const int backing[3] = {BackingLevel(colour[0], ccir), BackingLevel(colour[1], ccir), BackingLevel(colour[2], ccir)};
    const int dom = DominantChannel(colour);
    const int o1 = (dom + 1) % 3, o2 = (dom + 2) % 3;
    // Starts from 95% of what the dominant level keeps after gloss and the higher of the other two
    // channels are taken off. Every pixel's level is divided by this value, so the floor of 10
    // also rules out a division by zero or by a negative number.
    double dref = 0.95 * (backing[dom] - k2 - k1 * std::max(backing[o1], backing[o2]));
    if (dref < 10)
        dref = 10;
    // A backing whose dominant level is 0 sets no cap on the level.
    const bool capped = backing[dom] > 0;
    const double cap = capped ? dref / backing[dom] : 0;
    const int32_t width = rect.right - rect.left + 1;
    avxImage* out = Output();
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        // Both buffers are packed without gaps and start at the rectangle's top left corner, so
        // the row is counted from rect.top and x from 0, unlike the host's image.
        const uint8_t* src = mSource.data() + size_t(y - rect.top) * size_t(width) * 4;
        uint8_t* staged = mStaging.data() + size_t(y - rect.top) * size_t(width) * 4;
        // Stays empty when only flags are wanted, since the output is not touched in that case.
        ImageRow o = {nullptr, 0};
        if (viewOnly && !RowOf(out, rect.left, y, o))
            return true;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = src + 4 * x;
            int c[3] = {p[2], p[1], p[0]};
            if (ccir)
                for (int& v : c)
                    v = std::max(0, v - 16);
            const double e = c[dom] - k2 - k1 * std::max(c[o1], c[o2]);
            // The level is 1 for a pixel of the backing colour when the cap applies, and falls
            // towards 0 as the pixel gets darker or less saturated. Pure blue backing at 255,
            // density 50, gloss 0 and no video levels give dref 242.25; a pixel with red 20, green
            // 0 and blue 200 has e = 180, below its cap of 190, so its level is about 0.743.
            const double level = (capped ? std::min(e, c[dom] * cap) : e) / dref;
            bool inArea = level > 0;
            // A pixel is in the area when no channel exceeds the backing scaled by its level plus
            // the screen allowance. For that pixel with a screen area of 25, red may reach 25 and
            // blue int(189.47 + 25) = 214, so 20 and 200 both pass; with a screen area of 10, red
            // 20 exceeds 10 and the pixel drops out.
            for (int k = 0; k < 3 && inArea; ++k)
                if (c[k] - int(backing[k] * level + screen) > 0)
                    inArea = false;
            if (viewOnly) {
                uint8_t* q = o.pixel;
                // Green marks pixels with no backing level at all, to tell them from black ones,
                // which have a level but fail the channel test.
                if (level <= 0) {
                    q[0] = 0;
                    q[1] = 255;
                    q[2] = 0;
                } else {
                    q[0] = q[1] = q[2] = inArea ? 255 : 0;
                }
                q[3] = 255;
                o.pixel += o.step;
            } else {
                // Only alpha is written here; the colour bytes of the staging picture are still
                // the zeros ProcessFrame filled in.
                staged[4 * x + 3] = inArea ? 255 : 0;
            }
        }
        if (AbortRequested())
            return false;
    }
    return true;
}

bool PluginInstance::FilterPass(const avxRect& rect)
{
    const int32_t width = rect.right - rect.left + 1;
    const int32_t height = rect.bottom - rect.top + 1;
    grain::GrainFrame frame;
    frame.source = mSource.data();
    frame.sourceStride = ptrdiff_t(width) * 4;
    frame.output = mStaging.data();
    frame.outputStride = ptrdiff_t(width) * 4;
    frame.width = width;
    frame.height = height;
    grain::GrainRemoval filter;
    // The filter gets one row per call so that the host can be asked about aborting between rows.
    for (int32_t row = 0; row < height; ++row) {
        filter.FilterPass(frame, row, 1);
        if (AbortRequested())
            return false;
    }
    // Output starts only after every row has been filtered, so an abort during filtering leaves
    // the output as it was.
    avxImage* out = Output();
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        ImageRow o;
        if (!RowOf(out, rect.left, y, o))
            return true;
        const uint8_t* staged = mStaging.data() + size_t(y - rect.top) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x) {
            o.pixel[0] = staged[4 * x];
            o.pixel[1] = staged[4 * x + 1];
            o.pixel[2] = staged[4 * x + 2];
            o.pixel[3] = 255;
            o.pixel += o.step;
        }
    }
    return true;
}

bool PluginInstance::ProcessFrame(const avxRect* rect)
{
    try {
        if (rect == nullptr || rect->right < rect->left || rect->bottom < rect->top)
            return !AbortRequested();
        const avxRect r = *rect;
        switch (params.view) {
        case 0:
            CopyPass(0, r);
            break;
        case 1:
        case 2: {
            // The rectangle of the input, packed, so every pass reads it the same way.
            const int32_t width = r.right - r.left + 1;
            const int32_t height = r.bottom - r.top + 1;
            // The product is taken in size_t rather than int32_t, which a large rectangle could
            // overflow. Assigning also clears what an earlier frame left in the buffers; a failed
            // allocation throws and ends in the catch below, which answers false.
            mSource.assign(size_t(width) * size_t(height) * 4, 0);
            mStaging.assign(mSource.size(), 0);
            avxImage* in = Input(0);
            for (int32_t y = r.top; y <= r.bottom; ++y) {
                ImageRow s;
                // A missing input row gives up the frame before anything has been drawn.
                if (!RowOf(in, r.left, y, s))
                    return !AbortRequested();
                uint8_t* packed = mSource.data() + size_t(y - r.top) * size_t(width) * 4;
                for (int32_t x = 0; x < width; ++x) {
                    packed[4 * x] = s.pixel[0];
                    packed[4 * x + 1] = s.pixel[1];
                    packed[4 * x + 2] = s.pixel[2];
                    packed[4 * x + 3] = s.pixel[3];
                    s.pixel += s.step;
                }
            }
            // The filter runs only when MattePass answers true, so an abort there skips it and
            // incomplete flags are not used.
            if (params.view == 1)
                MattePass(r, true);
            else if (MattePass(r, false))
                FilterPass(r);
            break;
        }
        default:
            break;
        }
        // Asks the host again instead of passing on the passes' answers, so an unknown view, which
        // draws nothing, still counts as done.
        return !AbortRequested();
    } catch (...) {
        return false;
    }
}

}  // namespace specklor
}  // namespace avx
}  // namespace keying
