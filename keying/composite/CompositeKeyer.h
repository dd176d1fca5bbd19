// The compositing keyer: a pre-pass turns the control record into lookup tables once per frame,
// then bands of rows are keyed through the tables (matte from the backing, backing and flare
// removal, foreground and background corrections, the background laid in through the matte).
#pragma once
#include "keying/composite/CompositeRecord.h"
#include "keying/composite/WideKeyRows.h"

#include <cstddef>
#include <cstdint>

namespace keying {
namespace composite {

// The pictures of one run. Pixels are 4 bytes: blue, green, red, alpha; rows follow at each
// image's stride.
struct CompositeFrame {
    const uint8_t* imageA = nullptr;  // foreground in front of the backing
    ptrdiff_t strideA = 0;
    const uint8_t* imageB = nullptr;  // background
    ptrdiff_t strideB = 0;
    uint8_t* output = nullptr;        // destination (render) or composite image (preview)
    ptrdiff_t outputStride = 0;
    uint8_t* matte = nullptr;         // preview only: the matte as a grey picture
    ptrdiff_t matteStride = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool preview = false;
};

class CompositeKeyer {
public:
    // Builds the tables from the record and writes backingMatteLevel into it. The sizing factor
    // depends on the run: the preview's is fixed, a render's grows with the frame width.
    void PrePass(CntrlRecord& record, bool preview, int32_t frameWidth);
    // Keys rows firstRow .. firstRow + rows - 1 of the frame.
    void ProcessRows(const CompositeFrame& frame, int32_t firstRow, int32_t rows) const;

    // Values of the last pre-pass, read by the calibrations.
    float BackingMatteLevel() const { return mBackingMatteLevel; }
    const CntrlRecord& Settings() const { return mRecord; }
    int MD(int i) const { return mMD[i & 255]; }
    int DA(int i) const { return mDA[i & 255]; }
    int DB(int i) const { return mDB[i & 255]; }
    int Limit(int i) const { return mLimit[i & 255]; }
    int Flare(int i) const { return mFlare[i & 255]; }
    int G13(int i) const { return mG13[i & 255]; }
    int G13C(int i) const { return mG13C[i & 255]; }
    int G2(int i) const { return mG2[i & 255]; }
    int Screen(int channel, int k) const { return mScreen[channel][k < 0 ? 0 : (k > 511 ? 511 : k)]; }
    int Background(int channel, int i) const { return mBackground[channel][i & 255]; }
    // Channel roles by backing type: the backing channel and the two others (red 0, green 1,
    // blue 2).
    int BackingChannel() const { return mS; }
    int FirstChannel() const { return mP1; }
    int SecondChannel() const { return mP2; }
    // The raw matte of a colour as an eyedropper sample sees it (no Black Gloss 2 lowering).
    int RawMatte(int s, int p1, int p2) const;
    // A raw matte brought to the 0-255 scale in 8.8 fixed point, as samples are.
    int SampleScale(int raw) const;

    float cleanFg = 0;
    float cleanBg = 0;

private:
    template <int S, int P1, int P2>
    void KeyRows(const CompositeFrame& frame, int32_t firstRow, int32_t rows) const;

    CntrlRecord mRecord{};  // the record as the tables were built, fields clamped
    float mBackingMatteLevel = 1;
    float mMatteScale = 1;        // 255 / backingMatteLevel
    int32_t mSampleScale = 0;     // trunc(65280 / backingMatteLevel)
    float mSizing = 0;            // C: 0 when sizing is off
    float mLimitRatio = 1;        // the ceiling's slope: mLimit[i] = trunc(i x ratio) + 1
    float mScreenUnit[3] = {};    // the screen tables' slopes: mScreen[ch][k] = trunc(unit x k)
    int mS = 2, mP1 = 0, mP2 = 1;
    int mBlackGloss = 0;          // trunc(blackGloss)
    bool mAnyFgSaturation = false;
    bool mAnyBgSaturation = false;
    bool mAnyFgBlack = false;
    // Tables that map every value to itself (as the defaults' do) are skipped per pixel.
    bool mLoweredIsIdentity = false;
    bool mDensitiesAreIdentity = false;
    bool mFgIsIdentity = false;
    bool mBackgroundIsIdentity = false;
    // FLARE and G13 map every value to itself, G13C and G2 to 0 (gates 1 and 0, the defaults).
    bool mFlareIsPlain = false;
    // G13 maps every value to itself, G13C and G2 to 0 (gates 1 and 0): FLARE alone is a table.
    bool mGatesArePlain = false;
    float mBgGain = 1;

    uint8_t mMD[256], mDA[256], mDB[256];
    int16_t mLowered[256];        // S' of a backing-channel value
    uint8_t mFlare[256];
    uint8_t mG13[256], mG13C[256], mG2[256];
    int16_t mFgBlack[3][256];
    uint8_t mFg[3][256];
    uint8_t mBackground[3][256];
    // The ceiling of the raw matte; 16 bits so a full-range backing's ceiling of 256 does not
    // wrap to 0.
    int16_t mLimit[256];
    int16_t mScreen[3][512];
    // trunc(raw x 255 / backingMatteLevel) for every raw matte the ceiling allows.
    int32_t mMatteOfRaw[257];
    // clamp255(trunc(m x bgGain)) for m up to 511; beyond, 255 (the gain is at least 0.75).
    uint8_t mGained[512];
    // The same pre-pass for the wide rows (renders without the saturation and black-lift
    // corrections).
    WideKeyTables mWide;
};

}  // namespace composite
}  // namespace keying
