#include "keying/composite/CompositeKeyer.h"

#include <algorithm>
#include <cstdlib>

namespace keying {
namespace composite {

namespace {

inline int Clamp255(int v) { return v > 255 ? 255 : v; }
inline int Clamp0(int v) { return v < 0 ? 0 : v; }
inline int Max3(int a, int b, int c) { return std::max(a, std::max(b, c)); }

// The parabolic mid-tone bend: 0 and 255 stay in place.
inline int Bend(int x, float g)
{
    return x + int(g / 255 / 255 * float(255 - x) * float(x));
}

// Byte offset of a colour channel (red 0, green 1, blue 2) in a blue-green-red-alpha pixel.
inline int ByteOf(int channel) { return 2 - channel; }

}  // namespace

int CompositeKeyer::RawMatte(int s, int p1, int p2) const
{
    const int k = Max3(mDA[p1 & 255], mDB[p2 & 255], std::min(p1, p2) & 255);
    const int d = s - mMD[k] - mBlackGloss;
    return d <= 0 ? 0 : std::min(d, int(mLimit[s & 255]));
}

int CompositeKeyer::SampleScale(int raw) const
{
    return (mSampleScale * raw + 255) >> 8;
}

void CompositeKeyer::PrePass(CntrlRecord& record, bool preview, int32_t frameWidth)
{
    mRecord = record;
    CompositeClampRecord(mRecord);
    const CntrlRecord& r = mRecord;

    // P1: the clean-up split between foreground and background.
    cleanFg = 4 * r.cleanUp;
    cleanBg = 3 * r.cleanUp;
    if (r.cleanUpBalance > 50)
        cleanFg = float((100 - r.cleanUpBalance) * cleanFg * 0.02);
    else if (r.cleanUpBalance < 50)
        cleanBg = float(r.cleanUpBalance * cleanBg * 0.02);
    mBgGain = r.bgLevelBalance + cleanBg;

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
        mLowered[i] = int16_t(i - int(float(255 - i) * r.blackGloss2 / 255));
        const int c = i + int(r.blackBalance * float(o) / 255);
        mFlare[i] = uint8_t(Clamp255(Clamp0(int(r.whiteBalance * float(Bend(c, r.grayBalance))))));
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
    backing[mS] = std::max(0, sb - int(r.blackGloss2 * float(255 - sb) / 255));
    const int sref = backing[mS];

    // P4, P5: the raw matte of the backing itself, and the level that counts as full matte.
    const int kb = Max3(mDA[backing[mP1]], mDB[backing[mP2]], std::min(backing[mP1], backing[mP2]));
    const float rawB = float(sref) - r.blackGloss - float(mMD[kb]);
    mBackingMatteLevel = r.shadowNoise * rawB;
    if (mBackingMatteLevel < 1)
        mBackingMatteLevel = 1;
    record.backingMatteLevel = mBackingMatteLevel;
    // A backing channel of 0 has no matte to limit: the ceiling then follows the pixel.
    const float limitRatio = sref > 0 ? mBackingMatteLevel / float(sref) : 1.0f;
    mMatteScale = 255 / mBackingMatteLevel;
    mSampleScale = int32_t(65280 / mBackingMatteLevel);

    // P6: the matte-indexed tables and the ceiling.
    for (int i = 0; i < 256; ++i)
        mLimit[i] = int16_t(int(float(i) * limitRatio) + 1);
    const float screen[3] = {r.screenRed, r.screenGreen, r.screenBlue};
    for (int ch = 0; ch < 3; ++ch) {
        const float unit = (float(backing[ch]) - screen[ch]) / 255;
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
}

void CompositeKeyer::ProcessRows(const CompositeFrame& f, int32_t firstRow, int32_t rows) const
{
    const CntrlRecord& r = mRecord;
    const int sByte = ByteOf(mS), p1Byte = ByteOf(mP1), p2Byte = ByteOf(mP2);
    const int width = f.width;
    const float bgSat[3] = {r.bgSaturation[0], r.bgSaturation[1], r.bgSaturation[2]};
    const float fgSat[3] = {r.fgSaturation[0], r.fgSaturation[1], r.fgSaturation[2]};
    const int testColour[3] = {int(r.bgTestRed), int(r.bgTestGreen), int(r.bgTestBlue)};

    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* a = f.imageA + y * f.strideA;
        const uint8_t* b = f.imageB + y * f.strideB;
        uint8_t* out = f.output + y * f.outputStride;
        uint8_t* matteRow = f.matte != nullptr ? f.matte + y * f.matteStride : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* pa = a + 4 * x;
            const uint8_t* pb = b + 4 * x;
            int ch[3] = {pa[2], pa[1], pa[0]};

            // 1-2: the raw matte from the lowered backing channel, then to scale.
            const int sLowered = mLowered[ch[mS]];
            ch[mS] = sLowered;
            const int p1 = ch[mP1], p2 = ch[mP2];
            const int k = Max3(mDA[p1], mDB[p2], std::min(p1, p2));
            const int d = sLowered - mMD[k] - mBlackGloss;
            const int raw = d <= 0 ? 0 : std::min(d, int(mLimit[sLowered]));
            int m = int(float(raw) * mMatteScale);

            // 3: sizing widens the matte toward the larger difference to a neighbour.
            if (mSizing != 0 && x > 0 && x < width - 1) {
                const uint8_t* left = pa - 4;
                const uint8_t* right = pa + 4;
                const int nl = SampleScale(RawMatte(left[sByte], left[p1Byte], left[p2Byte]));
                const int nr = SampleScale(RawMatte(right[sByte], right[p1Byte], right[p2Byte]));
                m = m + int(mSizing * float(std::max(std::abs(m - nl), std::abs(m - nr))));
            }

            // 4: a holdout matte from an image's alpha.
            if (r.fgMatteSource == 1 || r.fgMatteSource == 2) {
                int h = r.fgMatteSource == 1 ? pa[3] : pb[3];
                if (r.fgMatteInvert)
                    h = 255 - h;
                m = std::min(m, h);
            }

            // 5: the backing colour removed in proportion to the matte; a matte beyond the
            // table's end takes its last entry.
            const int mi = m > 511 ? 511 : m;
            for (int c = 0; c < 3; ++c)
                ch[c] = Clamp0(ch[c] - mScreen[c][mi]);

            // 6: flare suppression of the backing channel.
            {
                const int q1 = ch[mP1], q2 = ch[mP2], s = ch[mS];
                int fl;
                if (q1 < q2)
                    fl = mFlare[s] - mG13C[q1] - mG13[q2] - mG13[q2 - q1];
                else
                    fl = mFlare[s] - mG13[q2] - mG13C[q2] - mG2[q1 - q2];
                ch[mS] = Clamp0(s - Clamp0(fl));
            }

            // 7: foreground saturation against the luma.
            if (mAnyFgSaturation) {
                const float luma = float(0.299 * ch[0] + 0.587 * ch[1] + 0.114 * ch[2]);
                for (int c = 0; c < 3; ++c)
                    if (fgSat[c] != 1.0f)
                        ch[c] = Clamp255(Clamp0(int(fgSat[c] * float(ch[c]) + (1 - fgSat[c]) * luma)));
            }

            // 8: foreground black lift where the foreground shows.
            if (mAnyFgBlack) {
                const float w = m <= 255 ? float(255 - m) / 255 : 0.0f;
                for (int c = 0; c < 3; ++c)
                    if (r.fgBlack[c] != 0)
                        ch[c] = Clamp0(ch[c] + int(float(mFgBlack[c][ch[c]]) * w));
            }

            // 9: foreground level and gamma.
            for (int c = 0; c < 3; ++c)
                ch[c] = mFg[c][Clamp255(ch[c])];

            // 10: clean-up and the background matte.
            bool background = true;
            if (r.bgMatteSource == 0) {
                if (cleanFg != 0) {
                    const float t = float(m) * cleanFg / 255;
                    const float keep = t > 1 ? 0.0f : 1 - t;
                    for (int c = 0; c < 3; ++c)
                        ch[c] = int(keep * float(ch[c]));
                }
                if (m == 0)
                    background = false;
                else
                    m = Clamp255(int(float(m) * mBgGain));
            } else {
                int q = r.bgMatteSource == 1 ? pa[3] : pb[3];
                if (r.bgMatteInvert)
                    q = 255 - q;
                const int e = std::max(int(cleanFg * float(m)), q);
                const float keep = float(Clamp0(255 - e)) / 255;
                for (int c = 0; c < 3; ++c)
                    ch[c] = int(float(ch[c]) * keep);
                if (m != 0)
                    m = Clamp255(int(float(m) * mBgGain));
                m = std::max(m, q);
            }

            // 11: the background through the matte.
            if (background && m != 0) {
                int bg[3];
                if (r.bgTestEnabled) {
                    bg[0] = testColour[0];
                    bg[1] = testColour[1];
                    bg[2] = testColour[2];
                } else {
                    bg[0] = pb[2];
                    bg[1] = pb[1];
                    bg[2] = pb[0];
                    if (mAnyBgSaturation) {
                        const float luma = float(0.299 * bg[0] + 0.587 * bg[1] + 0.114 * bg[2]);
                        for (int c = 0; c < 3; ++c)
                            if (bgSat[c] != 1.0f)
                                bg[c] = Clamp255(Clamp0(int(bgSat[c] * float(bg[c]) + (1 - bgSat[c]) * luma)));
                    }
                    for (int c = 0; c < 3; ++c)
                        bg[c] = mBackground[c][bg[c]];
                }
                const float weight = float(m) / 255;
                for (int c = 0; c < 3; ++c)
                    ch[c] += int(weight * float(bg[c]));
            }

            // 12: out.
            uint8_t* po = out + 4 * x;
            if (f.preview) {
                po[0] = uint8_t(Clamp255(ch[2]));
                po[1] = uint8_t(Clamp255(ch[1]));
                po[2] = uint8_t(Clamp255(ch[0]));
                if (matteRow != nullptr) {
                    uint8_t* pm = matteRow + 4 * x;
                    pm[0] = pm[1] = pm[2] = uint8_t(Clamp255(m));
                }
            } else {
                const int shown = r.matteOutInvert ? 255 - m : m;
                if (r.matteOnly) {
                    po[0] = po[1] = po[2] = uint8_t(shown);
                } else {
                    po[0] = uint8_t(Clamp255(ch[2]));
                    po[1] = uint8_t(Clamp255(ch[1]));
                    po[2] = uint8_t(Clamp255(ch[0]));
                    po[3] = uint8_t(r.matteOutEnable ? shown : 0);
                }
            }
        }
    }
}

}  // namespace composite
}  // namespace keying
