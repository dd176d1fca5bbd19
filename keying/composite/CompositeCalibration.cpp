/*
 * Turns eyedropper colours into slider values, going through the keyer's own lookups for the matte
 * arithmetic. gCalibration keeps the samples between calls: one bright and one dark sample for the
 * black matte, and a white, mid and black pair for colour matching. MatchColours prepares one
 * pair, stores it and then solves from all three. Both iterative solvers run a fixed number of
 * rounds of small corrections. CompositeLoadGlobals gives the samples their starting values, so it
 * has to run before the first solve.
 */
#include "keying/composite/CompositeCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace keying {
namespace composite {

// bright and dark are stored by channel role, not as red, green, blue, so they mean something only
// for the backing type they were taken with.
CalibrationSamples gCalibration;

namespace {

// The amount of the other two channels that is weighed against the backing channel. The smaller
// one is a floor, whatever the two density lookups return.
int K(const CompositeKeyer& keyer, int p1, int p2)
{
    return std::max(keyer.DA(p1), std::max(keyer.DB(p2), std::min(p1, p2)));
}

// S, P1, P2 of a colour (red, green, blue) by the keyer's backing type.
void Roles(const CompositeKeyer& keyer, const int colour[3], int& s, int& p1, int& p2)
{
    s = colour[keyer.BackingChannel()];
    p1 = colour[keyer.FirstChannel()];
    p2 = colour[keyer.SecondChannel()];
}

double Luma(const int c[3])
{
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}

void SetAll(int target[3], int value)
{
    target[0] = target[1] = target[2] = value;
}

// The background's hue carried at the level of one foreground channel; false when a component
// it divides by is 0.
bool HueTarget(const int fg[3], const int bg[3], int target[3])
{
    if (bg[0] == 0 || bg[1] == 0 || bg[2] == 0)
        return false;
    // Candidate k keeps fg[k] and scales the other channels by the background's proportions; the
    // one nearest in luma is wanted. For fg 100, 100, 100 and bg 200, 100, 50 the lumas are 62.1,
    // 124.2 and 248.4 against 100, so the second, 200, 100, 50, is taken.
    int candidates[3][3];
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            candidates[k][c] = c == k ? fg[k] : int(float(fg[k]) * float(bg[c]) / float(bg[k]));
    const double y = Luma(fg);
    int d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = std::abs(int(y - Luma(candidates[k])));
    const int pick = d[0] < d[1] && d[0] < d[2] ? 0 : (d[1] < d[0] && d[1] < d[2] ? 1 : 2);
    for (int c = 0; c < 3; ++c)
        target[c] = candidates[pick][c];
    return true;
}

// A model of one channel's correction: black, then gamma, then level. Black fades out toward 255
// and gamma has no effect at 0 or 255. With gamma 0 and level 1, x = 100 and black 10 give int(100
// + 6.08) = 106.
struct Transfer {
    int black;
    int gamma;
    float level;

    int operator()(int x) const
    {
        int u = int(float(x) + float((255 - x) * black) / 255);
        if (u < 0)
            u = 0;
        const int v = int(float(u + int(float((255 - u) * u) * float(gamma) / 65025)) * level);
        return v > 255 ? 255 : v;
    }
};

// Solves black, gamma and level of the "from" picture so its samples meet the "to" picture's.
bool Solve(const int fromBlack[3], const int fromMid[3], const int fromWhite[3], const int toBlack[3],
           const int toMid[3], const int toWhite[3], int black[3], int gamma[3], float level[3])
{
    int midTarget[3], whiteTarget[3];
    // Mid and white are matched in hue at about the "from" picture's own brightness, whereas black
    // is matched directly, channel by channel.
    if (!HueTarget(fromMid, toMid, midTarget) || !HueTarget(fromWhite, toWhite, whiteTarget))
        return false;
    // HueTarget checks the "to" colours it divides by, but the starting level below divides by
    // fromWhite.
    if (fromWhite[0] == 0 || fromWhite[1] == 0 || fromWhite[2] == 0)
        return false;
    Transfer t[3];
    for (int c = 0; c < 3; ++c) {
        t[c].black = toBlack[c] - fromBlack[c];
        t[c].gamma = 0;
        t[c].level = float(toWhite[c]) / float(fromWhite[c]);
    }
    // Black, gamma and level affect each other's samples, so they are corrected in turn, one small
    // step per round. A value that already meets its target stays put. The limits are -50..50,
    // -200..200 and 0..1.25, so a target out of reach ends at a limit or wherever the rounds stop.
    for (int round = 0; round < 100; ++round) {
        for (int c = 0; c < 3; ++c) {
            const int v = t[c](fromBlack[c]);
            if (v > toBlack[c])
                t[c].black -= 1;
            else if (v < toBlack[c])
                t[c].black += 1;
            t[c].black = std::max(-50, std::min(50, t[c].black));
        }
        for (int c = 0; c < 3; ++c) {
            const int v = t[c](fromMid[c]);
            if (v > midTarget[c])
                t[c].gamma -= 4;
            else if (v < midTarget[c])
                t[c].gamma += 4;
            t[c].gamma = std::max(-200, std::min(200, t[c].gamma));
        }
        for (int c = 0; c < 3; ++c) {
            const int v = t[c](fromWhite[c]);
            if (v > whiteTarget[c])
                t[c].level -= 0.0125f;
            else if (v < whiteTarget[c])
                t[c].level += 0.0125f;
            if (t[c].level < 0)
                t[c].level = 0;
        }
        for (int c = 0; c < 3; ++c)
            if (t[c].level > 1.25f)
                t[c].level = 1.25f;
    }
    for (int c = 0; c < 3; ++c) {
        black[c] = t[c].black;
        gamma[c] = t[c].gamma;
        level[c] = t[c].level;
    }
    return true;
}

}  // namespace

void ResetBrightSample()
{
    SetAll(gCalibration.bright, 255);
}

void ResetDarkSample()
{
    SetAll(gCalibration.dark, 0);
}

// Both pictures start with equal pairs, so a pair that has not been sampled asks for no change.
void CompositeLoadGlobals()
{
    ResetBrightSample();
    ResetDarkSample();
    SetAll(gCalibration.whiteFg, 255);
    SetAll(gCalibration.whiteBg, 255);
    SetAll(gCalibration.midFg, 127);
    SetAll(gCalibration.midBg, 127);
    SetAll(gCalibration.blackFg, 0);
    SetAll(gCalibration.blackBg, 0);
}

void CompositeWhiteMatte(CntrlRecord& record, const CompositeKeyer& keyer, int red, int green, int blue)
{
    const int colour[3] = {red, green, blue};
    int s, p1, p2;
    Roles(keyer, colour, s, p1, p2);
    float d = float(s) - keyer.Settings().blackGloss - float(keyer.MD(K(keyer, p1, p2)));
    if (d > 0)
        d = std::min(d, float(keyer.Limit(s)));
    // Three levels are taken off as a margin, and the divisor is at least 1. The result satisfies
    // g * (1 + 3 * cleanUp) = 1 up to the limit of 3: g = 0.5 gives about 0.33, g = 1 gives 0, and
    // g = 0 gets 3 without a division.
    float g = (d - 3) / std::max(keyer.BackingMatteLevel(), 1.0f);
    g = std::max(0.0f, std::min(1.0f, g));
    record.cleanUp = g == 0 ? 3.0f : std::min(float((1 / g - 1) * 0.33333334f), 3.0f);
    record.cleanUpBalance = 50.0f;
}

void CompositeBlackMatte(CntrlRecord& record, const CompositeKeyer& keyer, int red, int green, int blue)
{
    const int colour[3] = {red, green, blue};
    int s, p1, p2;
    Roles(keyer, colour, s, p1, p2);
    const int k = K(keyer, p1, p2);
    // Such a colour has no matte even at density 1 and gloss 0, so there is nothing to solve and
    // the kept samples stay.
    if (s <= k)
        return;
    int* bright = gCalibration.bright;
    int* dark = gCalibration.dark;
    float f;
    if (p1 > 125 || p2 > 125) {
        // Only a bright sample is divided by its K; a dark one may have K = 0.
        const int kh = K(keyer, bright[1], bright[2]);
        if (k == 0 || kh == 0)
            return;
        const float ratio = float(s) / float(k);
        const float figure = float(bright[1]) / float(kh);
        if (ratio > figure) {
            bright[0] = s;
            bright[1] = p1;
            bright[2] = p2;
            f = ratio;
        } else {
            f = figure;
        }
        f = std::min(f, 2.0f);
    } else {
        // Of the dark samples, the one with the largest excess over its K is kept, since it needs
        // the most gloss.
        if (s - k > dark[0] - K(keyer, dark[1], dark[2])) {
            dark[0] = s;
            dark[1] = p1;
            dark[2] = p2;
        }
        f = 1.0f;
    }
    const int kl = K(keyer, dark[1], dark[2]);
    const int kh = K(keyer, bright[1], bright[2]);
    if (kh == 0)
        return;
    int gloss = 0;
    // Gloss is fitted to the dark sample and density to the bright one, in turn. With dark 40 and
    // kl 20, bright 200 and kh 160, and f = 1.25, gloss goes 15, 17, 18 and f settles at 182 / 160
    // = 1.1375.
    for (int i = 0; i < 25; ++i) {
        gloss = std::max(0, std::min(50, dark[0] - int(f * float(kl))));
        f = std::max(0.0f, std::min(2.0f, float(bright[0] - gloss) / float(kh)));
    }
    record.matteDensity = std::max(f, 1.0f);
    record.blackGloss = float(gloss);
}

void ProcessForegroundSample(const CompositeKeyer& keyer, const int in[3], int out[3])
{
    int s, p1, p2;
    Roles(keyer, in, s, p1, p2);
    const int raw = keyer.RawMatte(s, p1, p2);
    const int m = std::min(255, keyer.SampleScale(raw));
    for (int c = 0; c < 3; ++c)
        out[c] = std::max(0, in[c] - keyer.Screen(c, m));
    // Flare is worked out from the channels after backing removal, so these values have to be read
    // after the loop above.
    const int q1 = out[keyer.FirstChannel()], q2 = out[keyer.SecondChannel()], sb = out[keyer.BackingChannel()];
    int fl;
    if (q1 < q2)
        fl = keyer.Flare(sb) - keyer.G13C(q1) - keyer.G13(q2) - keyer.G13(q2 - q1);
    else
        fl = keyer.Flare(sb) - keyer.G13(q2) - keyer.G13C(q2) - keyer.G2(q1 - q2);
    out[keyer.BackingChannel()] = std::max(0, sb - std::max(0, fl));
}

void ProcessBackgroundSample(const CompositeKeyer& keyer, const int in[3], int out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = keyer.Background(c, in[c]);
}

bool MatchForegroundToBackground(CntrlRecord& record)
{
    const CalibrationSamples& s = gCalibration;
    int black[3], gamma[3];
    float level[3];
    if (!Solve(s.blackFg, s.midFg, s.whiteFg, s.blackBg, s.midBg, s.whiteBg, black, gamma, level))
        return false;
    for (int c = 0; c < 3; ++c) {
        record.fgBlack[c] = float(black[c]);
        record.fgGamma[c] = float(gamma[c]);
        record.fgLevel[c] = level[c];
    }
    return true;
}

bool MatchBackgroundToForeground(CntrlRecord& record)
{
    const CalibrationSamples& s = gCalibration;
    int black[3], gamma[3];
    float level[3];
    if (!Solve(s.blackBg, s.midBg, s.whiteBg, s.blackFg, s.midFg, s.whiteFg, black, gamma, level))
        return false;
    for (int c = 0; c < 3; ++c) {
        record.bgBlack[c] = float(black[c]);
        record.bgGamma[c] = float(gamma[c]);
        record.bgLevel[c] = level[c];
    }
    return true;
}

bool MatchColours(CntrlRecord& record, const CompositeKeyer& keyer, bool fromForeground, MatchKind kind,
                  const int16_t fgColour[3], const int16_t bgColour[3])
{
    const int fgIn[3] = {fgColour[0], fgColour[1], fgColour[2]};
    const int bgIn[3] = {bgColour[0], bgColour[1], bgColour[2]};
    int fg[3], bg[3];
    // The foreground goes through matte, removal and flare but none of its level, gamma or black
    // corrections. The background gets its current adjustments only when it is the target; when it
    // is being solved it has to go in unadjusted.
    ProcessForegroundSample(keyer, fgIn, fg);
    if (fromForeground)
        ProcessBackgroundSample(keyer, bgIn, bg);
    else
        std::copy(bgIn, bgIn + 3, bg);
    int* fgPair = kind == kMatchLevels ? gCalibration.whiteFg : (kind == kMatchGammas ? gCalibration.midFg : gCalibration.blackFg);
    int* bgPair = kind == kMatchLevels ? gCalibration.whiteBg : (kind == kMatchGammas ? gCalibration.midBg : gCalibration.blackBg);
    // The pair is stored before solving and stays stored if the solver fails. The solver uses all
    // three pairs, so matching levels also sets gamma and black again.
    std::copy(fg, fg + 3, fgPair);
    std::copy(bg, bg + 3, bgPair);
    return fromForeground ? MatchForegroundToBackground(record) : MatchBackgroundToForeground(record);
}

}  // namespace composite
}  // namespace keying
