/*
 * Keys a foreground shot on a coloured backing over a background image. PrePass turns the control
 * record into lookup tables and scale factors; ProcessRows then takes a band of rows through them,
 * by the wide routine for plain renders or by KeyRows for previews and the extra colour steps. For
 * a pixel, the excess of the backing channel over the other two becomes a matte, which removes the
 * backing colour and then weights the background that is added. PrePass must finish before rows
 * are processed; after that the row methods are const and read the tables, so bands can run in
 * parallel.
 */
#include "keying/composite/CompositeKeyer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace keying {
namespace composite {

namespace {

inline int Clamp255(int v) { return v > 255 ? 255 : v; }
inline int Clamp0(int v) { return v < 0 ? 0 : v; }
inline int Max3(int a, int b, int c) { return std::max(a, std::max(b, c)); }

// The parabolic mid-tone bend: 0 and 255 stay in place.
inline int Bend(int x, float g)
{
    // The bend is strongest near the middle: with g = 100, x = 100 gains int(100 x 155 x 100 /
    // 65025) = 23 and becomes 123. A negative g darkens instead.
    return x + int(g / 255 / 255 * float(255 - x) * float(x));
}

// Byte offset of a colour channel (red 0, green 1, blue 2) in a blue-green-red-alpha pixel.
inline int ByteOf(int channel) { return 2 - channel; }

}  // namespace

int CompositeKeyer::RawMatte(int s, int p1, int p2) const
{
    // The largest of the two density-scaled channels and the unscaled smaller channel stands for
    // the pixel's own colour; what the backing channel has above it counts as backing.
    const int k = Max3(mDA[p1 & 255], mDB[p2 & 255], std::min(p1, p2) & 255);
    const int d = s - mMD[k] - mBlackGloss;
    // The ceiling mLimit grows with the backing channel, so a dark pixel cannot reach the matte of
    // a bright one.
    return d <= 0 ? 0 : std::min(d, int(mLimit[s & 255]));
}

int CompositeKeyer::SampleScale(int raw) const
{
    // Fixed point with 8 fraction bits: 65280 is 255 x 256. With a backing matte level of 102 the
    // scale is 640, so raw 102 gives 65535 >> 8 = 255 and raw 40 gives 100.
    return (mSampleScale * raw + 255) >> 8;
}

void CompositeKeyer::PrePass(CntrlRecord& record, bool preview, int32_t frameWidth)
{
    // The tables are built from a clamped copy; the caller's record keeps its settings and
    // receives just the backing matte level below.
    mRecord = record;
    CompositeClampRecord(mRecord);
    const CntrlRecord& r = mRecord;

    // P1: the clean-up split between foreground and background.
    cleanFg = 4 * r.cleanUp;
    cleanBg = 3 * r.cleanUp;
    // At a balance of 50 both sides keep their full strength. Moving away weakens one side alone:
    // 75 halves the foreground part (25 x 0.02 = 0.5), 25 halves the background part.
    if (r.cleanUpBalance > 50)
        cleanFg = float((100 - r.cleanUpBalance) * cleanFg * 0.02);
    else if (r.cleanUpBalance < 50)
        cleanBg = float(r.cleanUpBalance * cleanBg * 0.02);
    mBgGain = r.bgLevelBalance + cleanBg;

    // The same channel roles are fixed as template arguments in ProcessRows. The two switches must
    // agree, because the density tables belong to mP1 and mP2 by position.
    switch (r.backingType) {
    case kRedBacking: mS = kRed; mP1 = kBlue; mP2 = kGreen; break;
    case kGreenBacking: mS = kGreen; mP1 = kRed; mP2 = kBlue; break;
    default: mS = kBlue; mP1 = kRed; mP2 = kGreen; break;
    }
    mBlackGloss = int(r.blackGloss);

    // P2: the 256-entry tables.
    for (int i = 0; i < 256; ++i) {
        const int o = 255 - i;
        mMD[i] = uint8_t(Clamp255(int(float(i) * r.matteDensity)));
        mDA[i] = uint8_t(Clamp255(int(float(i) * r.densityA)));
        mDB[i] = uint8_t(Clamp255(int(float(i) * r.densityB)));
        // The lowering fades out toward white: with blackGloss2 = 51, 255 stays, 100 becomes 69
        // and 0 becomes -51, so the table has to be signed.
        mLowered[i] = int16_t(i - int(float(255 - i) * r.blackGloss2 / 255));
        const int c = i + int(r.blackBalance * float(o) / 255);
        // Black balance shifts the input, gray balance bends it and white balance scales the
        // result, in that order. The product is clamped before it is narrowed to a byte.
        mFlare[i] = uint8_t(Clamp255(Clamp0(int(r.whiteBalance * float(Bend(c, r.grayBalance))))));
        // The two gate shares are truncated separately, so they can add up to one less than i: at
        // a gate of 0.5, 101 gives 50 and 50.
        mG13[i] = uint8_t(int(float(i) * r.gate13));
        mG13C[i] = uint8_t(int(float(i) * (1 - r.gate13)));
        mG2[i] = uint8_t(int(float(i) * r.gate2));
        for (int ch = 0; ch < 3; ++ch) {
            mFgBlack[ch][i] = int16_t(int(r.fgBlack[ch] * float(o) / 255));
            mFg[ch][i] = uint8_t(Clamp255(Clamp0(int(float(Bend(i, r.fgGamma[ch])) * r.fgLevel[ch]))));
            const int j = Clamp0(int(r.bgBlack[ch] * float(o) / 255 + float(i)));
            mBackground[ch][i] = uint8_t(Clamp255(Clamp0(int(float(Bend(j, r.bgGamma[ch])) * r.bgLevel[ch]))));
        }
    }

    // P3: the backing reference, its backing channel lowered by Black Gloss 2.
    int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
    const int sb = backing[mS];
    // The same formula as mLowered, so that the reference matches the lowered pixels, but held at
    // 0 because it serves as a colour value from here on.
    backing[mS] = std::max(0, sb - int(r.blackGloss2 * float(255 - sb) / 255));
    const int sref = backing[mS];

    // P4, P5: the raw matte of the backing itself, and the level that counts as full matte.
    const int kb = Max3(mDA[backing[mP1]], mDB[backing[mP2]], std::min(backing[mP1], backing[mP2]));
    const float rawB = float(sref) - r.blackGloss - float(mMD[kb]);
    // A raw matte at this level becomes 255. For example, a lowered backing channel of 200, a
    // density value of 64 and no gloss leave 136; a shadowNoise of 0.75 makes the level 102 and
    // the scale 2.5.
    mBackingMatteLevel = r.shadowNoise * rawB;
    // The level is a divisor below, so a backing with no usable difference is held at 1 instead of
    // giving a zero or negative scale.
    if (mBackingMatteLevel < 1)
        mBackingMatteLevel = 1;
    record.backingMatteLevel = mBackingMatteLevel;
    // A backing channel of 0 has no matte to limit: the ceiling then follows the pixel.
    const float limitRatio = sref > 0 ? mBackingMatteLevel / float(sref) : 1.0f;
    mLimitRatio = limitRatio;
    mMatteScale = 255 / mBackingMatteLevel;
    mSampleScale = int32_t(65280 / mBackingMatteLevel);

    // P6: the matte-indexed tables and the ceiling.
    for (int i = 0; i < 256; ++i)
        mLimit[i] = int16_t(int(float(i) * limitRatio) + 1);
    // The loop includes 256, since a ratio of 1 gives a ceiling of int(255) + 1.
    for (int raw = 0; raw <= 256; ++raw)
        mMatteOfRaw[raw] = int32_t(float(raw) * mMatteScale);
    // Scaled mattes can pass 255, and sizing can raise them further, so the tables indexed by
    // matte have 512 entries. The gained matte is back within a byte.
    for (int m = 0; m < 512; ++m)
        mGained[m] = uint8_t(Clamp255(int(float(m) * mBgGain)));
    const float screen[3] = {r.screenRed, r.screenGreen, r.screenBlue};
    for (int ch = 0; ch < 3; ++ch) {
        // The share of the backing colour to remove per matte step, less the screen setting. A
        // backing of 200 with a screen of 10 takes 95 off the channel at matte 128; a screen above
        // the backing takes nothing.
        const float unit = (float(backing[ch]) - screen[ch]) / 255;
        mScreenUnit[ch] = unit;
        for (int k = 0; k < 512; ++k)
            mScreen[ch][k] = int16_t(Clamp255(Clamp0(int(unit * float(k)))));
    }

    // The sizing factor: the preview is a third-of-a-frame picture; a render's grows with its
    // width up to a 720-pixel frame, and stays capped at 1 beyond.
    float c = preview ? r.sizing * 0.44444445f : float(frameWidth) * r.sizing / 720;
    mSizing = c > 1.0f ? 1.0f : c;

    mAnyFgSaturation = r.fgSaturation[0] != 1.0f || r.fgSaturation[1] != 1.0f || r.fgSaturation[2] != 1.0f;
    mAnyBgSaturation = r.bgSaturation[0] != 1.0f || r.bgSaturation[1] != 1.0f || r.bgSaturation[2] != 1.0f;
    mAnyFgBlack = r.fgBlack[0] != 0 || r.fgBlack[1] != 0 || r.fgBlack[2] != 0;

    // The flags are found by testing the finished tables, not the settings, so settings that
    // truncate to an unchanged table also get the shortcuts.
    mLoweredIsIdentity = mDensitiesAreIdentity = mFgIsIdentity = mBackgroundIsIdentity = mFlareIsPlain = true;
    mGatesArePlain = true;
    for (int i = 0; i < 256; ++i) {
        mGatesArePlain = mGatesArePlain && mG13[i] == i && mG13C[i] == 0 && mG2[i] == 0;
        mFlareIsPlain = mFlareIsPlain && mFlare[i] == i && mG13[i] == i && mG13C[i] == 0 && mG2[i] == 0;
        mLoweredIsIdentity = mLoweredIsIdentity && mLowered[i] == i;
        mDensitiesAreIdentity = mDensitiesAreIdentity && mMD[i] == i && mDA[i] == i && mDB[i] == i;
        for (int ch = 0; ch < 3; ++ch) {
            mFgIsIdentity = mFgIsIdentity && mFg[ch][i] == i;
            mBackgroundIsIdentity = mBackgroundIsIdentity && mBackground[ch][i] == i;
        }
    }

    // WideKeyRows works from this copy alone, so a table or setting it uses must be refreshed here
    // too. It receives the limit ratio, matte scale and screen units in place of the tables made
    // from them.
    WideKeyTables& w = mWide;
    w.backingChannel = mS;
    w.blackGloss = mBlackGloss;
    w.limitRatio = mLimitRatio;
    w.matteScale = mMatteScale;
    w.sampleScale = float(mSampleScale);
    w.sizing = mSizing;
    w.cleanFg = cleanFg;
    w.bgGain = mBgGain;
    for (int ch = 0; ch < 3; ++ch)
        w.screenUnit[ch] = mScreenUnit[ch];
    w.testColour[0] = int(r.bgTestRed);
    w.testColour[1] = int(r.bgTestGreen);
    w.testColour[2] = int(r.bgTestBlue);
    w.fgMatteSource = r.fgMatteSource;
    w.bgMatteSource = r.bgMatteSource;
    w.fgMatteInvert = r.fgMatteInvert != 0;
    w.bgMatteInvert = r.bgMatteInvert != 0;
    w.matteOnly = r.matteOnly != 0;
    w.matteOutEnable = r.matteOutEnable != 0;
    w.matteOutInvert = r.matteOutInvert != 0;
    w.bgTest = r.bgTestEnabled != 0;
    w.loweredIsIdentity = mLoweredIsIdentity;
    w.densitiesAreIdentity = mDensitiesAreIdentity;
    w.fgIsIdentity = mFgIsIdentity;
    w.backgroundIsIdentity = mBackgroundIsIdentity;
    w.flareIsPlain = mFlareIsPlain;
    w.gatesArePlain = mGatesArePlain;
    for (int i = 0; i < 256; ++i) {
        w.md[i] = mMD[i];
        w.da[i] = mDA[i];
        w.db[i] = mDB[i];
        w.lowered[i] = mLowered[i];
        w.flare[i] = mFlare[i];
        w.g13[i] = mG13[i];
        w.g13c[i] = mG13C[i];
        w.g2[i] = mG2[i];
        for (int ch = 0; ch < 3; ++ch) {
            w.fg[ch][i] = mFg[ch][i];
            w.background[ch][i] = mBackground[ch][i];
        }
    }
}

namespace {

// trunc(m / 255 x v) for mattes and channel values 0-255: the background's share, the same for
// every record.
struct WeightTable {
    // Row 255 returns v unchanged and row 0 is all zero; share[128][200] is int(100.39) = 100. The
    // first index must be a matte already brought within 0-255.
    uint8_t share[256][256];
    WeightTable()
    {
        for (int m = 0; m < 256; ++m) {
            const float weight = float(m) / 255;
            for (int v = 0; v < 256; ++v)
                share[m][v] = uint8_t(int(weight * float(v)));
        }
    }
};

const WeightTable& Weights()
{
    // Built on first use. Initialisation of a local static is thread-safe in C++, so zones
    // arriving together wait for one finished table.
    static const WeightTable table;
    return table;
}

}  // namespace

void CompositeKeyer::ProcessRows(const CompositeFrame& f, int32_t firstRow, int32_t rows) const
{
    // The wide tables carry no saturation or foreground black settings, so a frame that needs
    // them, like a preview, goes through KeyRows.
    if (!f.preview && !mAnyFgSaturation && !mAnyFgBlack && !mAnyBgSaturation) {
        WideKeyRows(mWide, f, firstRow, rows);
        return;
    }
    switch (mS) {
    case kRed: KeyRows<kRed, kBlue, kGreen>(f, firstRow, rows); break;
    case kGreen: KeyRows<kGreen, kRed, kBlue>(f, firstRow, rows); break;
    default: KeyRows<kBlue, kRed, kGreen>(f, firstRow, rows); break;
    }
}

// One band of rows with the channel roles fixed: S the backing channel, P1 and P2 the others.
template <int S, int P1, int P2>
void CompositeKeyer::KeyRows(const CompositeFrame& f, int32_t firstRow, int32_t rows) const
{
    const CntrlRecord& r = mRecord;
    const int sByte = ByteOf(S), p1Byte = ByteOf(P1), p2Byte = ByteOf(P2);
    const int32_t width = f.width;
    const float fgSat[3] = {r.fgSaturation[0], r.fgSaturation[1], r.fgSaturation[2]};
    const float bgSat[3] = {r.bgSaturation[0], r.bgSaturation[1], r.bgSaturation[2]};
    const float fgBlack[3] = {r.fgBlack[0], r.fgBlack[1], r.fgBlack[2]};
    const int testColour[3] = {int(r.bgTestRed), int(r.bgTestGreen), int(r.bgTestBlue)};
    const int fgMatteSource = r.fgMatteSource, bgMatteSource = r.bgMatteSource;
    const bool fgMatteInvert = r.fgMatteInvert != 0, bgMatteInvert = r.bgMatteInvert != 0;
    const bool matteOnly = r.matteOnly != 0, matteOutEnable = r.matteOutEnable != 0;
    const bool matteOutInvert = r.matteOutInvert != 0, bgTest = r.bgTestEnabled != 0;
    const bool preview = f.preview;
    const float sizing = mSizing, cleanForeground = cleanFg;
    const bool anyFgSaturation = mAnyFgSaturation, anyBgSaturation = mAnyBgSaturation, anyFgBlack = mAnyFgBlack;
    const int gloss = mBlackGloss;
    const bool loweredIsIdentity = mLoweredIsIdentity, densitiesAreIdentity = mDensitiesAreIdentity;
    const bool fgIsIdentity = mFgIsIdentity, backgroundIsIdentity = mBackgroundIsIdentity;
    const bool flareIsPlain = mFlareIsPlain;
    const uint8_t(*share)[256] = Weights().share;

    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* a = f.imageA + y * f.strideA;
        const uint8_t* b = f.imageB + y * f.strideB;
        uint8_t* out = f.output + y * f.outputStride;
        uint8_t* matteRow = f.matte != nullptr ? f.matte + y * f.matteStride : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* pa = a + 4 * x;
            const uint8_t* pb = b + 4 * x;
            // The bytes are reordered to red, green, blue so that the channel constants index ch
            // directly.
            int ch[3] = {pa[2], pa[1], pa[0]};

            // 1-2: the raw matte from the lowered backing channel, then to scale.
            const int sLowered = loweredIsIdentity ? ch[S] : mLowered[ch[S]];
            ch[S] = sLowered;
            // With identity densities the largest of the three terms is simply the larger channel,
            // since the smaller one cannot exceed it.
            const int d = densitiesAreIdentity
                              ? sLowered - std::max(ch[P1], ch[P2]) - gloss
                              : sLowered - mMD[Max3(mDA[ch[P1]], mDB[ch[P2]], std::min(ch[P1], ch[P2]))] - gloss;
            // The ceiling is read just when d is above 0. With a gloss of 0 or more this means
            // sLowered is positive, so a negative lowered value does not index mLimit.
            int m = d <= 0 ? 0 : mMatteOfRaw[std::min(d, int(mLimit[sLowered]))];

            // 3: sizing widens the matte toward the larger difference to a neighbour.
            if (sizing != 0 && x > 0 && x < width - 1) {
                const uint8_t* left = pa - 4;
                const uint8_t* right = pa + 4;
                const int nl = SampleScale(RawMatte(left[sByte], left[p1Byte], left[p2Byte]));
                const int nr = SampleScale(RawMatte(right[sByte], right[p1Byte], right[p2Byte]));
                // The added amount is not negative, so the matte can only grow: with m = 100,
                // neighbours at 100 and 180 and a sizing of 0.5 it becomes 140.
                m = m + int(sizing * float(std::max(std::abs(m - nl), std::abs(m - nr))));
            }

            // 4: a holdout matte from an image's alpha.
            if (fgMatteSource != 0) {
                int h = fgMatteSource == 1 ? pa[3] : pb[3];
                if (fgMatteInvert)
                    h = 255 - h;
                // Taking the minimum lets the holdout lower the matte but not raise it; a holdout
                // of 0 keeps the foreground whole.
                m = std::min(m, h);
            }

            // 5: the backing colour removed in proportion to the matte; a matte beyond the
            // table's end takes its last entry.
            const int mi = m > 511 ? 511 : m;
            if (m != 0) {  // the tables' first entries are 0
                ch[0] = Clamp0(ch[0] - mScreen[0][mi]);
                ch[1] = Clamp0(ch[1] - mScreen[1][mi]);
                ch[2] = Clamp0(ch[2] - mScreen[2][mi]);
            }

            // 6: flare suppression of the backing channel. When P1 < P2 the flare is
            // FLARE[S] - G13C[P1] - G13[P2] - G13[P2 - P1], else FLARE[S] - G13[P2] - G13C[P2] -
            // G2[P1 - P2]: written without a branch, as the two channels near the backing take
            // either order at random.
            {
                const int q1 = ch[P1], q2 = ch[P2], s = ch[S];
                const bool below = q1 < q2;
                const int gap = below ? q2 - q1 : q1 - q2;
                // In the plain case, S = 180, P1 = 100, P2 = 120 gives a flare of 180 - 120 - 20 =
                // 40 and leaves 140. With P1 and P2 swapped the flare is 80 and leaves 100. Where
                // m is 0 step 5 was skipped and s may still be negative, hence the floor on the
                // table index.
                const int fl = flareIsPlain ? s - q2 - (below ? gap : 0)
                                            : mFlare[s < 0 ? 0 : s] - mG13[q2] - mG13C[below ? q1 : q2] - (below ? mG13[gap] : mG2[gap]);
                // A negative flare counts as 0, so this step does not brighten a channel that is
                // already low.
                ch[S] = Clamp0(s - Clamp0(fl));
            }

            // 7: foreground saturation against the luma.
            if (anyFgSaturation) {
                // The luma is taken before the loop changes a channel, so all three are mixed with
                // the same value. A saturation of 0 gives the luma itself.
                const float luma = float(0.299 * ch[0] + 0.587 * ch[1] + 0.114 * ch[2]);
                for (int c = 0; c < 3; ++c)
                    if (fgSat[c] != 1.0f)
                        ch[c] = Clamp255(Clamp0(int(fgSat[c] * float(ch[c]) + (1 - fgSat[c]) * luma)));
            }

            // 8: foreground black lift where the foreground shows.
            if (anyFgBlack) {
                // The lift fades as the matte rises and is gone from 255 on, which keeps it out of
                // full backing areas.
                const float w = m <= 255 ? float(255 - m) / 255 : 0.0f;
                for (int c = 0; c < 3; ++c)
                    if (fgBlack[c] != 0)
                        ch[c] = Clamp0(ch[c] + int(float(mFgBlack[c][ch[c]]) * w));
            }

            // 9: foreground level and gamma.
            if (!fgIsIdentity) {
                // The black lift has no upper clamp, so a channel may be above 255 here and must
                // be limited before it indexes the table.
                ch[0] = mFg[0][Clamp255(ch[0])];
                ch[1] = mFg[1][Clamp255(ch[1])];
                ch[2] = mFg[2][Clamp255(ch[2])];
            }

            // 10: clean-up and the background matte.
            bool background = true;
            if (bgMatteSource == 0) {
                if (cleanForeground != 0) {
                    // With cleanForeground = 2 a matte of 64 keeps about half of the remaining
                    // foreground, and from 128 on nothing is kept.
                    const float t = float(m) * cleanForeground / 255;
                    const float keep = t > 1 ? 0.0f : 1 - t;
                    for (int c = 0; c < 3; ++c)
                        ch[c] = int(keep * float(ch[c]));
                }
                // With no matte the pixel is pure foreground, and the background step is skipped.
                if (m == 0)
                    background = false;
                else
                    m = mGained[mi];
            } else {
                int q = bgMatteSource == 1 ? pa[3] : pb[3];
                if (bgMatteInvert)
                    q = 255 - q;
                // The stronger of the clean-up and the background matte dims the foreground. No
                // division by 255 is needed yet, as e is on the matte's own scale.
                const int e = std::max(int(cleanForeground * float(m)), q);
                const float keep = float(Clamp0(255 - e)) / 255;
                for (int c = 0; c < 3; ++c)
                    ch[c] = int(float(ch[c]) * keep);
                if (m != 0)
                    m = mGained[mi];
                // The supplied matte can open the background where the key found none, but cannot
                // close it. Both terms fit a byte, so m stays a valid row of the share table.
                m = std::max(m, q);
            }

            // 11: the background through the matte.
            if (background && m != 0) {
                int bg[3];
                // The test colour replaces image B and bypasses the background's saturation,
                // black, level and gamma.
                if (bgTest) {
                    bg[0] = testColour[0];
                    bg[1] = testColour[1];
                    bg[2] = testColour[2];
                    const float weight = float(m) / 255;
                    for (int c = 0; c < 3; ++c)
                        ch[c] += int(weight * float(bg[c]));
                } else {
                    bg[0] = pb[2];
                    bg[1] = pb[1];
                    bg[2] = pb[0];
                    if (anyBgSaturation) {
                        const float luma = float(0.299 * bg[0] + 0.587 * bg[1] + 0.114 * bg[2]);
                        for (int c = 0; c < 3; ++c)
                            if (bgSat[c] != 1.0f)
                                bg[c] = Clamp255(Clamp0(int(bgSat[c] * float(bg[c]) + (1 - bgSat[c]) * luma)));
                    }
                    // The weighted background is added to what is left of the foreground, so a sum
                    // may pass 255; it is clamped when written.
                    const uint8_t* weighted = share[m];
                    if (backgroundIsIdentity) {
                        ch[0] += weighted[bg[0]];
                        ch[1] += weighted[bg[1]];
                        ch[2] += weighted[bg[2]];
                    } else {
                        ch[0] += weighted[mBackground[0][bg[0]]];
                        ch[1] += weighted[mBackground[1][bg[1]]];
                        ch[2] += weighted[mBackground[2][bg[2]]];
                    }
                }
            }

            // 12: out.
            uint8_t* po = out + 4 * x;
            if (preview) {
                // The composite view shows the colours a render writes.
                if (matteOnly) {
                    po[0] = po[1] = po[2] = uint8_t(matteOutInvert ? 255 - m : m);
                } else {
                    po[0] = uint8_t(Clamp255(ch[2]));
                    po[1] = uint8_t(Clamp255(ch[1]));
                    po[2] = uint8_t(Clamp255(ch[0]));
                }
                if (matteRow != nullptr) {
                    uint8_t* pm = matteRow + 4 * x;
                    // The matte picture shows m as it is, even when matteOutInvert is set.
                    pm[0] = pm[1] = pm[2] = uint8_t(m);
                }
            } else {
                const int shown = matteOutInvert ? 255 - m : m;
                if (matteOnly) {
                    po[0] = po[1] = po[2] = uint8_t(shown);
                } else {
                    po[0] = uint8_t(Clamp255(ch[2]));
                    po[1] = uint8_t(Clamp255(ch[1]));
                    po[2] = uint8_t(Clamp255(ch[0]));
                    // The matte goes out in the alpha byte beside the colours; with the matte
                    // output off, alpha is written as 0.
                    po[3] = uint8_t(matteOutEnable ? shown : 0);
                }
            }
        }
    }
}

}  // namespace composite
}  // namespace keying
