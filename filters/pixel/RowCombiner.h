// Limits a filter's effect to some channels, and builds rows from chosen channel sources.
//
// CombineRows (the colour filters' Channels: 0 RGB, 1 Red, 2 Green, 3 Blue, 4 Red/Green, 5 Red/Blue,
// 6 Green/Blue, 7 Difference, 8 Alpha) copies back from the unfiltered source the colour channels
// the choice leaves out, or turns the colours into |source - filtered| re-chosen by the chooser.
// ApplyChannelOp (the blurs' Channels: 0 RGBA, 1 RGB, 2 Alpha, 3 Red, 4 Green, 5 Blue, 6 Red/Green,
// 7 Red/Blue, 8 Green/Blue) copies back every channel the choice leaves out, alpha included.
// ShiftChannelsRow makes each of red, green, blue and alpha from one of fifteen channel sources.
// Rows count from the top; the three images have one size. Calling thread only; no abort polls.
#pragma once
#include <cstdint>

class PixelChooser;
class PixWorld;

// Channel sources: the items of the "Red From", "Green From", "Blue From" and "Alpha From" menus.
enum : uint8_t {
    kSourceRed = 0,
    kSourceGreen = 1,
    kSourceBlue = 2,
    kSourceAlpha = 3,
    kSourceLuminance = 4,
    kSourceFullOn = 5,
    kSourceFullOff = 6,
    kSourceRedInverse = 7,
    kSourceGreenInverse = 8,
    kSourceBlueInverse = 9,
    kSourceLumaInverse = 10,
    kSourceRedFold = 11,
    kSourceGreenFold = 12,
    kSourceBlueFold = 13,
    kSourceLumaFold = 14,
};

enum : uint8_t { kChannelsRGB = 0, kChannelsDifference = 7, kChannelsAlpha = 8 };

class RowCombiner {
public:
    // For CombineRows and ApplyChannelOp; allocates nothing.
    RowCombiner(PixWorld* source, PixWorld* destination, PixWorld* choiceImage, uint8_t channelMode);
    // For ShiftChannelsRow and ExtractChannelRow: four channel rows of the destination's width;
    // ready is false when one of them could not be had.
    RowCombiner(PixWorld* source, PixWorld* destination, uint8_t redFrom, uint8_t greenFrom, uint8_t blueFrom,
                uint8_t alphaFrom, uint8_t kind);
    ~RowCombiner();
    RowCombiner(const RowCombiner&) = delete;
    RowCombiner& operator=(const RowCombiner&) = delete;

    // channelMode over the first `rows` rows (all of them when negative): a driver stopped by an
    // abort hands over the rows it did, so the rows it never reached keep their pixels.
    void CombineRows(PixelChooser* chooser, int32_t rows = -1);
    void ApplyChannelOp(uint8_t type);
    void ShiftChannelsRow(const uint32_t* source, uint32_t* out);
    // width bytes from the source pixels by the channel-source code; a code above 14 (only a
    // damaged record holds one) gives 0.
    void ExtractChannelRow(uint8_t* out, const uint32_t* source, uint8_t code);

    uint8_t ready = 0;
    uint8_t* channelRows[4] = {nullptr, nullptr, nullptr, nullptr};  // red, green, blue, alpha
    PixWorld* source;
    PixWorld* destination;
    PixWorld* choiceImage;
    uint8_t channelMode = 0;
    uint8_t channelSources[4] = {0, 0, 0, 0};
    int32_t width;
    uint8_t kind = 0;
    uint8_t foldRamp[256];  // 0, 2 .. 254, 254 .. 2, 0
};
