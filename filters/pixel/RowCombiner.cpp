/*
 * Merges a filtered image with its unfiltered source channel by channel, and builds pixel rows out
 * of chosen channels. For the first job a mask picks the bytes of the filtered pixel that stay,
 * and RestoreBytes fills the others from the source, so the source must still hold unfiltered
 * pixels when CombineRows or ApplyChannelOp runs. The second job goes through four byte rows,
 * allocated by the longer constructor, which ExtractChannelRow fills and ShiftChannelsRow
 * interleaves.
 */
#include "filters/pixel/RowCombiner.h"

#include "filters/pixel/Pixel32.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "port/TryAllocate.h"

#include <cstring>

namespace {

// Bytes a channel choice keeps from the filtered row; the rest come back from the source.
uint32_t CombineKeepMask(uint8_t channelMode)
{
    // Each mask here has 0xFF in its alpha byte, so none of them brings back the source's alpha.
    // Choice 8 brings back all three colours and keeps the filtered alpha.
    switch (channelMode) {
    case 1: return 0xFFFF0000u;  // red and alpha
    case 2: return 0xFF00FF00u;  // green
    case 3: return 0xFF0000FFu;  // blue
    case 4: return 0xFFFFFF00u;  // red, green
    case 5: return 0xFFFF00FFu;  // red, blue
    case 6: return 0xFF00FFFFu;  // green, blue
    case 8: return 0xFF000000u;  // alpha
    default: return 0xFFFFFFFFu;
    }
}

// Numbered differently from CombineKeepMask, and a colour choice here gives up the filtered alpha
// as well: type 3 keeps only 0x00FF0000, so green, blue and alpha come from the source.
uint32_t ChannelOpKeepMask(uint8_t type)
{
    switch (type) {
    case 1: return 0x00FFFFFFu;  // RGB
    case 2: return 0xFF000000u;  // alpha
    case 3: return 0x00FF0000u;  // red
    case 4: return 0x0000FF00u;  // green
    case 5: return 0x000000FFu;  // blue
    case 6: return 0x00FFFF00u;  // red, green
    case 7: return 0x00FF00FFu;  // red, blue
    case 8: return 0x0000FFFFu;  // green, blue
    default: return 0xFFFFFFFFu;
    }
}

// With keep 0xFFFF0000, a filtered 0x80102030 and a source 0xFF405060 give 0x80105060.
void RestoreBytes(const uint32_t* s, uint32_t* d, int32_t n, uint32_t keep)
{
    for (int32_t i = 0; i < n; ++i)
        d[i] = (d[i] & keep) | (s[i] & ~keep);
}

// The operands are unsigned, so the smaller is taken from the larger; 20 - 50 would wrap instead
// of giving 30.
inline uint32_t AbsDiff(uint32_t a, uint32_t b)
{
    return a > b ? a - b : b - a;
}

}  // namespace

RowCombiner::RowCombiner(PixWorld* sourceIn, PixWorld* destinationIn, PixWorld* choice, uint8_t mode)
    : source(sourceIn), destination(destinationIn), choiceImage(choice), channelMode(mode), width(destinationIn->Width())
{
    // channelRows stay null and ready stays 0 here, so ShiftChannelsRow must not be called on such
    // an object: it would write through the null rows.
    std::memset(foldRamp, 0, sizeof foldRamp);
}

RowCombiner::RowCombiner(PixWorld* sourceIn, PixWorld* destinationIn, uint8_t redFrom, uint8_t greenFrom,
                         uint8_t blueFrom, uint8_t alphaFrom, uint8_t kindIn)
    : source(sourceIn), destination(destinationIn), choiceImage(sourceIn), width(destinationIn->Width()), kind(kindIn)
{
    channelSources[0] = redFrom;
    channelSources[1] = greenFrom;
    channelSources[2] = blueFrom;
    channelSources[3] = alphaFrom;
    // A negative width cast straight to size_t would ask for a huge block.
    const size_t n = size_t(width > 0 ? width : 1);
    bool all = true;
    // A failed row does not end the loop. The destructor copes with any mix of rows, since
    // delete[] ignores null, but callers must check ready before using them.
    for (uint8_t*& row : channelRows) {
        row = TryNewArray<uint8_t>(n);
        all = all && row != nullptr;
    }
    ready = all ? 1 : 0;
    // Filled from both ends towards the middle: entries 0 and 255 get 0, entries 127 and 128 both
    // get 254.
    for (int i = 0; i < 128; ++i) {
        foldRamp[i] = uint8_t(2 * i);
        foldRamp[255 - i] = uint8_t(2 * i);
    }
}

RowCombiner::~RowCombiner()
{
    for (uint8_t* row : channelRows)
        delete[] row;
}

void RowCombiner::CombineRows(PixelChooser* chooser, int32_t rows)
{
    const int32_t height = destination->Height();
    // A count of 0 is valid and touches nothing; only a negative or too large one means the full
    // height.
    const int32_t count = rows < 0 || rows > height ? height : rows;
    if (channelMode == kChannelsDifference) {
        for (int32_t y = 0; y < count; ++y) {
            const uint32_t* s = source->PixelRow(y);
            uint32_t* d = destination->PixelRow(y);
            for (int32_t i = 0; i < width; ++i) {
                // Both words are read before d[i] is overwritten. A source red of 200 against a
                // filtered 50 leaves 150; the alpha stays the filtered one.
                const uint32_t a = s[i], b = d[i];
                d[i] = (b & 0xFF000000u) | AbsDiff(PixelRed(a), PixelRed(b)) << 16 |
                       AbsDiff(PixelGreen(a), PixelGreen(b)) << 8 | AbsDiff(PixelBlue(a), PixelBlue(b));
            }
            chooser->MixRow(s, d, choiceImage->PixelRow(y), y);
        }
        return;
    }
    if (channelMode == kChannelsRGB || channelMode > kChannelsAlpha)
        return;
    const uint32_t keep = CombineKeepMask(channelMode);
    for (int32_t y = 0; y < count; ++y)
        RestoreBytes(source->PixelRow(y), destination->PixelRow(y), width, keep);
}

void RowCombiner::ApplyChannelOp(uint8_t type)
{
    if (type == 0 || type > 8)
        return;
    const uint32_t keep = ChannelOpKeepMask(type);
    const int32_t height = destination->Height();
    for (int32_t y = 0; y < height; ++y)
        RestoreBytes(source->PixelRow(y), destination->PixelRow(y), width, keep);
}

void RowCombiner::ExtractChannelRow(uint8_t* out, const uint32_t* s, uint8_t code)
{
    const int32_t n = width;
    // Bytes of a pixel in memory: blue, green, red, alpha.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(s);
    switch (code) {
    case kSourceRed:
        for (int32_t i = 0; i < n; ++i) out[i] = bytes[4 * i + 2];
        break;
    case kSourceGreen:
        for (int32_t i = 0; i < n; ++i) out[i] = bytes[4 * i + 1];
        break;
    case kSourceBlue:
        for (int32_t i = 0; i < n; ++i) out[i] = bytes[4 * i];
        break;
    case kSourceAlpha:
        for (int32_t i = 0; i < n; ++i) out[i] = bytes[4 * i + 3];
        break;
    case kSourceLuminance:
        for (int32_t i = 0; i < n; ++i) out[i] = uint8_t(PixelLuminance(s[i]));
        break;
    case kSourceFullOn:
        // memset takes a size_t, so a negative width has to become 0 first.
        std::memset(out, 255, size_t(n > 0 ? n : 0));
        break;
    case kSourceRedInverse:
        for (int32_t i = 0; i < n; ++i) out[i] = uint8_t(255u - PixelRed(s[i]));
        break;
    case kSourceGreenInverse:
        for (int32_t i = 0; i < n; ++i) out[i] = uint8_t(255u - PixelGreen(s[i]));
        break;
    case kSourceBlueInverse:
        for (int32_t i = 0; i < n; ++i) out[i] = uint8_t(255u - PixelBlue(s[i]));
        break;
    case kSourceLumaInverse:
        for (int32_t i = 0; i < n; ++i) out[i] = uint8_t(255u - PixelLuminance(s[i]));
        break;
    case kSourceRedFold:
        // The fold peaks at mid level: 127 reads 254, while 200 reads 110, the same as 55.
        for (int32_t i = 0; i < n; ++i) out[i] = foldRamp[PixelRed(s[i])];
        break;
    case kSourceGreenFold:
        for (int32_t i = 0; i < n; ++i) out[i] = foldRamp[PixelGreen(s[i])];
        break;
    case kSourceBlueFold:
        for (int32_t i = 0; i < n; ++i) out[i] = foldRamp[PixelBlue(s[i])];
        break;
    case kSourceLumaFold:
        for (int32_t i = 0; i < n; ++i) out[i] = foldRamp[PixelLuminance(s[i])];
        break;
    default:
        // Full Off, and codes the menus do not have.
        std::memset(out, 0, size_t(n > 0 ? n : 0));
        break;
    }
}

void RowCombiner::ShiftChannelsRow(const uint32_t* s, uint32_t* out)
{
    // All four rows are complete before the first byte of out is written, so out may be the same
    // row as s.
    for (int c = 0; c < 4; ++c)
        ExtractChannelRow(channelRows[c], s, channelSources[c]);
    const uint8_t* r = channelRows[0];
    const uint8_t* g = channelRows[1];
    const uint8_t* b = channelRows[2];
    const uint8_t* a = channelRows[3];
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    for (int32_t i = 0; i < width; ++i, o += 4) {
        // Memory order is blue, green, red, alpha, the reverse of channelRows' colour order.
        o[0] = b[i];
        o[1] = g[i];
        o[2] = r[i];
        o[3] = a[i];
    }
}
