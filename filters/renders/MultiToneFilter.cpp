/*
 * Recolours an image through a 256-entry map indexed by each pixel's tone level. Render gathers
 * the sliders and stop options; RunMultiToneFilter then sets up the chooser and the filter, has
 * BuildColorMap fill the map, runs the rows and lets RowCombiner limit the result to some
 * channels. The map gives a level a plain colour, the unfiltered pixel, or a share of both.
 * usesSource picks between the table-only row path and the one that also reads unfilteredWorld,
 * and BuildColorMap can raise it, so the map must be built before rows run.
 */
#include "filters/renders/MultiToneFilter.h"

#include "base/Host.h"
#include "filters/keys/KeyArithmetic.h"
#include "filters/pixel/RowCombiner.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"

#include <memory>

namespace {

enum : int32_t {
    kBlackParam = 122,
    kWhiteParam = 123,
    kColor2Param = 125,
    kMidpointParam = 126,
    kColor1Param = 170,
    kColor3Param = 171,
    kColor1LevelParam = 172,
    kColor3LevelParam = 173,
};
enum : uint32_t { kColor3Mode = 10002, kBlackMode = 10003, kInputSetting = 10004, kWhiteMode = 10005,
                  kColor1Mode = 10006, kColor2Mode = 10007, kChannelsSetting = 10008 };

// Red, green and blue of a pixel word.
inline int32_t ChannelOf(uint32_t colour, int c)
{
    // c = 0 shifts by 16 for red, 1 by 8 for green, 2 by 0 for blue.
    return int32_t((colour >> (16 - 8 * c)) & 255u);
}

inline uint32_t Level(uint8_t input, uint32_t p)
{
    // The luminance weights 150, 77 and 29 add up to 256, so white gives exactly 255 and the
    // result can index the 256-entry tables without a clamp.
    const uint32_t r = PixelRed(p), g = PixelGreen(p), b = PixelBlue(p);
    switch (input) {
    case kToneLuminance:
        return (150u * g + 77u * r + 29u * b) >> 8;
    case kToneRed:
        return r;
    case kToneGreen:
        return g;
    case kToneBlue:
        return b;
    case kToneLumaInverse:
        return 255u - ((150u * g + 77u * r + 29u * b) >> 8);
    case kToneRedInverse:
        return 255u - r;
    case kToneGreenInverse:
        return 255u - g;
    default:
        return 255u - b;
    }
}

uint8_t StopMode(uint8_t stored)
{
    // A stored value that is neither Color nor Source counts as Off, so BuildColorMap sees only
    // the three known modes.
    return stored == kStopColor ? kStopColor : (stored == kStopSource ? kStopSource : kStopOff);
}

}  // namespace

MultiToneFilterRender::MultiToneFilterRender(PixWorld* source, PixWorld* target, float mix, PixelChooser* chooserIn,
                                             uint8_t inputChannel, PixWorld* unfiltered, bool uses)
    : PixelFilter(source, target, target, mix, kPixelModeMultiTone, chooserIn, 0, inputChannel),
      unfilteredWorld(unfiltered),
      usesSource(uses ? 1 : 0)
{
}

void MultiToneFilterRender::BuildColorMap(const uint32_t colours[5], const uint8_t modes[5], const float positions[5])
{
    struct Stop {
        uint32_t colour;
        uint8_t mode;
        float position;
    } stops[5];
    int32_t n = 0;
    // Off stops are dropped and the rest move together, so a ramp runs directly between neighbours
    // that are still active: with only Black and White on, it spans 0 to 256.
    for (int i = 0; i < 5; ++i)
        if (modes[i] != kStopOff)
            stops[n++] = Stop{colours[i], modes[i], positions[i]};

    auto setColour = [this](int32_t level, uint32_t colour) {
        table0[level] = uint8_t(ChannelOf(colour, 0));
        table1[level] = uint8_t(ChannelOf(colour, 1));
        table2[level] = uint8_t(ChannelOf(colour, 2));
        levelKind[level] = kLevelColor;
        levelWeight[level] = 0;
    };
    // Raising usesSource here covers the case of five Off stops, where the constructor was told
    // false but every level needs the unfiltered pixel.
    auto setSource = [this](int32_t level) {
        table0[level] = table1[level] = table2[level] = 0;
        levelKind[level] = kLevelSource;
        levelWeight[level] = 256;
        usesSource = 1;
    };
    // One stop colours everything after it; none leaves every pixel as it was.
    auto setStop = [&](int32_t level, const Stop& s) {
        if (s.mode == kStopSource)
            setSource(level);
        else
            setColour(level, s.colour);
    };

    for (int32_t level = 0; level < 256; ++level) {
        if (n == 0) {
            setSource(level);
            continue;
        }
        const double x = level;
        // Finds the first stop above the level, starting at 1 so that stops[k - 1] exists. A stop
        // placed exactly on the level becomes the start of the next ramp, not the end of the
        // previous one.
        int32_t k = 1;
        while (k < n && !(double(stops[k].position) > x))
            ++k;
        if (n == 1 || k >= n) {
            setStop(level, stops[n - 1]);
            continue;
        }
        const Stop& from = stops[k - 1];
        const Stop& to = stops[k];
        // The divisor of all the ramps below. It is above zero only because the positions strictly
        // increase, which MultiToneStopPositions ensures.
        const double w = float(to.position - from.position);
        double t = x - double(from.position);
        if (t < 0.0)
            t = 0.0;  // below the first stop: its colour
        if (usesSource == 0 || (from.mode == kStopColor && to.mode == kStopColor)) {
            for (int c = 0; c < 3; ++c) {
                // Plain linear mix. From 0 at position 0 to 255 at position 256, level 128 gives
                // 255 * 128 / 256 = 127.5 before the conversion to a byte.
                const double v = (ChannelOf(from.colour, c) * (w - t) + ChannelOf(to.colour, c) * t) / w;
                (c == 0 ? table0 : (c == 1 ? table1 : table2))[level] = TruncToByte(v);
            }
            levelKind[level] = kLevelColor;
            levelWeight[level] = 0;
            continue;
        }
        // The ramp position in 1/256, which is the second stop's share: level 64 between stops at
        // 0 and 256 gives 64.
        const int32_t f = TruncSaturated(t * 256.0 / w);
        if (from.mode == kStopSource && to.mode == kStopSource) {
            setSource(level);
        } else if (from.mode == kStopColor) {
            // Colour fading into Source. The table holds the colour already scaled by its share,
            // and the weight is left for the pixel: at level 64 between 0 and 256, a colour byte
            // of 200 is stored as 150 with weight 64, so an unfiltered byte of 100 adds 25 and
            // gives 175.
            const double rest = double(to.position) - x;
            for (int c = 0; c < 3; ++c)
                (c == 0 ? table0 : (c == 1 ? table1 : table2))[level] = TruncToByte(ChannelOf(from.colour, c) * rest / w);
            levelKind[level] = kLevelBlend;
            levelWeight[level] = f;
        } else {
            // Source fading into colour, the mirror case: the same level 64 stores 200 as 50 with
            // weight 192, and an unfiltered 100 adds 75 to make 125.
            for (int c = 0; c < 3; ++c)
                (c == 0 ? table0 : (c == 1 ? table1 : table2))[level] = TruncToByte(ChannelOf(to.colour, c) * t / w);
            levelKind[level] = kLevelBlend;
            levelWeight[level] = 256 - f;
        }
    }
}

void MultiToneFilterRender::TransformRowAt(const uint32_t* s, uint32_t* out, int32_t row)
{
    // Tested for each row, after BuildColorMap has settled the flag.
    if (usesSource != 0)
        TransformRowWithSource(s, out, row);
    else
        TransformRow(s, out);
}

void MultiToneFilterRender::TransformRowWithSource(const uint32_t* s, uint32_t* out, int32_t row)
{
    const int32_t n = destination->Width();
    if (toneInput > kToneBlueInverse) {
        // An input the menu does not have leaves the pixels as they were.
        for (int32_t i = 0; i < n; ++i)
            out[i] = s[i];
        return;
    }
    // The level comes from s, but Source and Blend levels take their colour from this row of the
    // unfiltered image. It may be the same memory as out, which works because o[i] is read before
    // out[i] is written.
    const uint32_t* o = unfilteredWorld->PixelRow(row);
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t p = s[i];
        const uint32_t level = Level(toneInput, p);
        uint32_t d;
        switch (levelKind[level]) {
        case kLevelColor:
            d = uint32_t(table0[level]) << 16 | uint32_t(table1[level]) << 8 | table2[level];
            break;
        case kLevelSource:
            d = o[i] & 0x00FFFFFFu;
            break;
        default: {
            // Only the unfiltered byte is multiplied here, because BuildColorMap has already
            // scaled the table's part.
            const uint32_t w = uint32_t(levelWeight[level]), u = o[i];
            const uint32_t r = (table0[level] + ((PixelRed(u) * w) >> 8)) & 255u;
            const uint32_t g = (table1[level] + ((PixelGreen(u) * w) >> 8)) & 255u;
            const uint32_t b = (table2[level] + ((PixelBlue(u) * w) >> 8)) & 255u;
            d = r << 16 | g << 8 | b;
            break;
        }
        }
        // Alpha comes from the row being filtered, whatever kind the level is.
        out[i] = d | (p & 0xFF000000u);
    }
}

void MultiToneStopPositions(float midpoint, float colour1Level, float colour3Level, float positions[5])
{
    // Not above 0.1 or not below the top bound, and NaN, go to the bounds: the stops never meet.
    const float mid = !(midpoint > 0.1f) ? 0.1f : (!(midpoint < 255.9f) ? 255.9f : midpoint);
    const float a = !(colour1Level > 0.1f) ? 0.1f : (!(colour1Level < 99.9f) ? 99.9f : colour1Level);
    const float b = !(colour3Level > 0.1f) ? 0.1f : (!(colour3Level < 99.9f) ? 99.9f : colour3Level);
    positions[0] = 0.0f;
    // Midpoint 128 with both levels at 50 gives stops at 0, 64, 128, 192 and 256. Percentages held
    // within 0.1 to 99.9 keep the two inner stops strictly between their neighbours.
    positions[1] = float(double(a) * double(mid) * 0.01);
    positions[2] = mid;
    positions[3] = float(double(mid) + (256.0 - double(mid)) * double(b) * 0.01);
    positions[4] = 256.0f;
}

void RunMultiToneFilter(Host* host, PixWorld* source, PixWorld* target, FilterGeneralSettings settings, float mix,
                        const uint32_t colours[5], const uint8_t modes[5], const float positions[5],
                        PixWorld* unfiltered, uint8_t inputChannel, uint8_t channels, uint8_t fieldRendering)
{
    PixelChooser chooser(fieldRendering != 0, settings, source);
    if (!chooser.ok)
        return;
    bool usesSource = false;
    for (int i = 0; i < 5; ++i)
        usesSource = usesSource || modes[i] == kStopSource;
    MultiToneFilterRender filter(source, target, mix, &chooser, inputChannel, unfiltered, usesSource);
    if (!filter.ready)
        return;
    // Difference: the chooser acts once, on the difference.
    filter.selectAll = channels == kChannelsDifference ? 1 : 0;
    // Must come before the choice of pass below, since five Off stops turn usesSource on and so
    // rule out the table-only lookup.
    filter.BuildColorMap(colours, modes, positions);
    if (chooser.soft || mix > 0)
        filter.RunRowOperationWithMix(host);
    else if (filter.usesSource == 0)
        filter.RunToneLookup(host);  // the row operation of plain stops, without the row buffer
    else
        filter.RunRowOperation(host);
    // Values from 8 up (no item of the menu) combine nothing.
    if (channels != kChannelsRGB && channels <= kChannelsDifference) {
        // Only finished rows are combined. In a row the filter never reached, source and target
        // are still equal, so Difference would turn its colours to 0.
        RowCombiner combiner(source, target, target, channels);
        combiner.CombineRows(&chooser, filter.rowsDone);
    }
}

void MultiToneFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    const float mix = ParamFloat(kMixParam);
    // Ramp order, not parameter number order. The modes and positions below use the same five
    // indexes, so the three arrays must change together.
    const uint32_t colours[5] = {ParamBits(kBlackParam), ParamBits(kColor1Param), ParamBits(kColor2Param),
                                 ParamBits(kColor3Param), ParamBits(kWhiteParam)};
    const uint8_t modes[5] = {StopMode(SettingByte(kBlackMode)), StopMode(SettingByte(kColor1Mode)),
                              StopMode(SettingByte(kColor2Mode)), StopMode(SettingByte(kColor3Mode)),
                              StopMode(SettingByte(kWhiteMode))};
    float positions[5];
    MultiToneStopPositions(ParamFloat(kMidpointParam), ParamFloat(kColor1LevelParam), ParamFloat(kColor3LevelParam),
                           positions);
    const uint8_t channels = SettingByte(kChannelsSetting);
    const uint8_t input = SettingByte(kInputSetting);
    const uint8_t field = GetHost()->IsFieldRendering() ? 1 : 0;
    if (channels != kChannelsRGB) {
        // The filter writes into target, so combining channels needs a separate unfiltered image;
        // with one shared image there would be nothing to restore and every difference would be 0.
        // If the copy has no pixels, the target is left as it was.
        std::unique_ptr<PixWorld> copy(new PixWorld(&target->bounds));
        if (!copy->HasPixels())
            return;
        copy->CopyFrom(*target);
        RunMultiToneFilter(GetHost(), copy.get(), target, settings, mix, colours, modes, positions, copy.get(), input,
                           channels, field);
        return;
    }
    // With all channels wanted, one image serves as source, target and unfiltered picture, and no
    // copy is made.
    RunMultiToneFilter(GetHost(), target, target, settings, mix, colours, modes, positions, target, input, channels,
                       field);
}
