/*
 * Keys a foreground picture over a background picture, pixel by pixel, for the host. The
 * constructor sets the defaults, DefineParameters passes the host the addresses of the fields in
 * params, and ProcessFrame chooses a plain copy or KeyPass by the view. KeyPass turns the sliders
 * into one Key per call, works out the backing colour's own matte, and then takes the pixels
 * through Raw, backing removal, flare suppression, Correct and the final sum. Several steps cut to
 * whole levels, so the order of the arithmetic affects the picture. With video levels on, the work
 * is done on a scale whose white is 219.
 */
#include "keying/avx/VoskarInstance.h"

#include <algorithm>
#include <cmath>

namespace keying {
namespace avx {
namespace voskar {

namespace {

const AvxInput kInputs[] = {{"Foreground", "foreground"}, {"Background", "background"}};

// The per-call values of the key, from the parameters as the host left them.
struct Key {
    bool ccir;
    double top;  // L: 219 with video levels, 255 without
    // Indices into red, green, blue: s is the backing channel, p1 and p2 are the other two. Flare
    // suppression treats p1 and p2 differently, so their order matters.
    int s, p1, p2;
    double density[3];
    double matteDensity, blackGloss, blackGloss2, shadowNoise, sizing;
    // dref is the raw matte that counts as m = 1, and ratio is dref divided by the backing's
    // lowered level. KeyPass can set them only after the densities, glosses and shadow noise.
    double dref, ratio;
    double screen[3];  // backing removed per unit of matte
    double whiteBalance, grayBalance, blackBalance, gate13, gate2;
    double fgLevel[3], fgGamma[3], fgBlack[3];
    double bgLevel[3], bgGamma[3], bgBlack[3];
    double fgSaturation, bgSaturation;
    double cleanFg, cleanBg, bgGain;

    // Steps 2-3: the lowered backing channel and the raw matte d of a pixel.
    double Raw(const int c[3], int& lowered) const
    {
        // Dark levels lose more than bright ones. With top 219 and blackGloss2 50, a channel at
        // 100 loses int(119 * 50 / 219) = 27 and becomes 73, while one at 219 keeps its level.
        lowered = std::max(0, c[s] - int((top - c[s]) * blackGloss2 / top));
        // The smaller of the two other channels is a floor under k, so a grey pixel at 100 still
        // gets k = 100 when both densities are 0.
        const double k = std::max(std::max(density[p1] * c[p1], density[p2] * c[p2]), double(std::min(c[p1], c[p2])));
        double d = lowered - blackGloss - matteDensity * k;
        // Keeps d / dref at or below lowered / backing level. With neutral veil the later backing
        // removal then cannot take more than the channel holds, and a pixel like the backing stays
        // near m = 1 instead of overshooting when dref is below its raw matte.
        d = std::min(d, lowered * ratio);
        return std::max(d, 0.0);
    }

    // Steps 8-9 (and 12): saturation, black, gamma and level of one picture.
    void Correct(int c[3], double saturation, const double black[3], const double gamma[3], const double level[3],
                 double weight) const
    {
        // At 0 the picture becomes its luma. Above 1 the luma share is held at 0, so the channels
        // are just multiplied and capped at top.
        if (saturation != 1) {
            const double y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
            for (int k = 0; k < 3; ++k)
                c[k] = std::min(std::max(int(saturation * c[k] + std::max(0.0, 1 - saturation) * y), 0), int(top));
        }
        for (int k = 0; k < 3; ++k) {
            // Black moves dark levels most, and weight lets the caller fade it out. The gamma term
            // is 0 at both 0 and top: with top 255, v = 100 and gamma 40 it adds int(155 * 100 *
            // 40 / 65025) = 9, giving 109. Level comes last without a cap, so a result may pass
            // top, or fall below 0 with strongly negative gamma; KeyPass clamps it after the sum.
            int v = std::max(0, c[k] + int((top - c[k]) * black[k] / top * weight));
            v = int(int(v + int((top - v) * v * gamma[k] / (top * top))) * level[k]);
            c[k] = v;
        }
    }
};

void Pixel(const uint8_t* p, bool ccir, int c[3])
{
    // The bytes lie in blue, green, red order and come out as red, green, blue. With video levels,
    // bytes under 16 become 0, while 255 becomes 239, which is above top and is not cut here.
    c[0] = p[2];
    c[1] = p[1];
    c[2] = p[0];
    if (ccir)
        for (int k = 0; k < 3; ++k)
            c[k] = std::max(0, c[k] - 16);
}

}  // namespace

const AvxPluginDescription kDescription = {"Voskar", "Voskar", "Voskar", kInputs, 2, NewInstanceOf<PluginInstance>};

PluginInstance::PluginInstance() : params()
{
    // In KeyPass a 50 here gives a level or saturation of 1 and a gamma, black or veil offset of
    // 0. The same defaults are passed there as fallbacks to Limited, so a change has to be made in
    // both places.
    AvxParamBlock& p = params;
    p.backing[0] = p.backing[1] = p.backing[2] = 0;
    p.view = 0;
    p.matteDensity = 50;
    p.redDensity = p.greenDensity = p.blueDensity = 100;
    p.blackGloss = p.blackGloss2 = p.cleanUp = 0;
    p.cleanUpBalance = 50;
    p.shadowNoise = 50;
    p.bgLevelBalance = 50;
    p.matteSizing = 0;
    p.whiteBalance = p.grayBalance = p.blackBalance = 50;
    p.gate13 = 100;
    p.gate2 = 0;
    for (int i = 0; i < 4; ++i) {
        p.veil[i] = 50;
        p.fgLevel[i] = p.fgGamma[i] = p.fgBlack[i] = 50;
        p.bgLevel[i] = p.bgGamma[i] = p.bgBlack[i] = 50;
    }
    p.fgSaturation = p.bgSaturation = 50;
    p.ccir = 1;
    p.cropTop = p.cropBottom = p.cropLeft = p.cropRight = 0;
}

PluginInstance::~PluginInstance() = default;

bool PluginInstance::DefineParameters()
{
    try {
        // The position in this list is the number that ProcessFrame switches on, so the order
        // cannot change without changing its cases.
        static const char* const kViews[] = {"Foreground", "Matte", "Background", "Composite", nullptr};
        AvxParamBlock& p = params;
        Group("Backing Color", "Backing Color");
        Colour("Backing", "Backing", p.backing);
        Group("View", "view");
        List("View", "View", &p.view, kViews);
        Group("Matte Controls", "MatteControls");
        Number("Matte Density", "MatteDensity", &p.matteDensity);
        Number("Red Density", "RedDensity", &p.redDensity);
        Number("Green Density", "GreenDensity", &p.greenDensity);
        Number("Blue Density", "BlueDensity", &p.blueDensity);
        Number("Black Gloss", "BlackGloss", &p.blackGloss);
        Number("Black Gloss2", "BlackGloss2", &p.blackGloss2);
        Number("Clean Up", "CleanUp", &p.cleanUp);
        Number("Clean Up Balance", "CleanUpBalance", &p.cleanUpBalance);
        Number("Shadow Noise", "ShadowNoise", &p.shadowNoise);
        Number("BG Level Balance", "BGLevelBalance", &p.bgLevelBalance);
        Number("Matte Sizing", "MatteSizing", &p.matteSizing);
        Group("Flare", "Flare");
        Number("White Balance", "WhiteBalance", &p.whiteBalance);
        Number("Gray Balance", "GrayBalance", &p.grayBalance);
        Number("Black Balance", "BlackBalance", &p.blackBalance);
        Number("Gate 1/3", "Gate13", &p.gate13);
        Number("Gate 2", "Gate2", &p.gate2);
        // In these groups index 0 is the master and 1 to 3 are red, green and blue; KeyPass relies
        // on that when it reads 1 + c.
        struct Four {
            const char* group;
            const char* groupId;
            const char* ids[4];
            double* fields;
        };
        const Four fours[] = {
            {"Veil", "Veil", {"MasterVeil", "RedVeil", "GreenVeil", "BlueVeil"}, p.veil},
            {"Foreground Level", "ForegroundLevel", {"FGMasterLevel", "FGRedLevel", "FGGreenLevel", "FGBlueLevel"}, p.fgLevel},
            {"Foreground Gamma", "ForegroundGamma", {"FGMasterGamma", "FGRedGamma", "FGGreenGamma", "FGBlueGamma"}, p.fgGamma},
            {"Foreground Black", "ForegroundBlack", {"FGMasterBlack", "FGRedBlack", "FGGreenBlack", "FGBlueBlack"}, p.fgBlack},
            {"Background Level", "BackgroundLevel", {"BGMasterLevel", "BGRedLevel", "BGGreenLevel", "BGBlueLevel"}, p.bgLevel},
            {"Background Gamma", "BackgroundGamma", {"BGMasterGamma", "BGRedGamma", "BGGreenGamma", "BGBlueGamma"}, p.bgGamma},
            {"Background Black", "BackgroundBlack", {"BGMasterBlack", "BGRedBlack", "BGGreenBlack", "BGBlueBlack"}, p.bgBlack},
        };
        const char* const names[4] = {"Master", "Red", "Green", "Blue"};
        for (const Four& four : fours) {
            Group(four.group, four.groupId);
            for (int i = 0; i < 4; ++i)
                Number(names[i], four.ids[i], &four.fields[i]);
        }
        Group("Saturation", "Saturation");
        Number("Foreground", "Foreground", &p.fgSaturation);
        Number("Background", "Background", &p.bgSaturation);
        Group("CCIR Video Levels", "CCIR");
        Boolean("Enable", "Enable", &p.ccir);
        Group("Crop", "Crop");
        // T and L count inward from the near edge, B and R are negative offsets from the far edge,
        // and KeyPass takes 999 as the full height or width.
        Number("T", "T", &p.cropTop, 0, 999);
        Number("B", "B", &p.cropBottom, -999, 0);
        Number("L", "L", &p.cropLeft, 0, 999);
        Number("R", "R", &p.cropRight, -999, 0);
        return true;
    } catch (...) {
        return false;
    }
}

bool PluginInstance::KeyPass(const avxRect& rect, bool matteOnly)
{
    const AvxParamBlock& p = params;
    auto v = [](double value, double fallback) { return Limited(value, 0, 100, fallback); };
    Key key;
    key.ccir = p.ccir != 0;
    key.top = key.ccir ? 219 : 255;
    const double colour[3] = {Limited(p.backing[0], 0, 1, 0), Limited(p.backing[1], 0, 1, 0),
                              Limited(p.backing[2], 0, 1, 0)};
    int b[3];
    for (int c = 0; c < 3; ++c)
        b[c] = BackingLevel(colour[c], key.ccir);
    // The strictly largest component decides the backing channel. A tie for largest, such as the
    // default black or a grey, reaches the last branch and is keyed as red.
    if (colour[2] > colour[0] && colour[2] > colour[1]) {
        key.s = 2; key.p1 = 0; key.p2 = 1;
    } else if (colour[1] > colour[0] && colour[1] > colour[2]) {
        key.s = 1; key.p1 = 0; key.p2 = 2;
    } else {
        key.s = 0; key.p1 = 2; key.p2 = 1;
    }
    key.density[0] = v(p.redDensity, 100) * 0.01;
    key.density[1] = v(p.greenDensity, 100) * 0.01;
    key.density[2] = v(p.blueDensity, 100) * 0.01;
    // Sliders become factors or offsets here: 50 gives 1.0 for Matte Density and White Balance and
    // 0.95 for Shadow Noise. Gray and black balance are centred on 0 and span -200..200 and
    // -50..50.
    key.matteDensity = v(p.matteDensity, 50) * 0.02;
    key.blackGloss = v(p.blackGloss, 0) * 0.5;
    key.blackGloss2 = v(p.blackGloss2, 0) * 0.5;
    key.shadowNoise = v(p.shadowNoise, 50) * 0.001 + 0.9;
    key.sizing = v(p.matteSizing, 0) * 0.01;
    key.whiteBalance = v(p.whiteBalance, 50) * 0.008 + 0.6;
    key.grayBalance = (v(p.grayBalance, 50) - 50) * 4;
    key.blackBalance = v(p.blackBalance, 50) - 50;
    key.gate13 = v(p.gate13, 100) * 0.01;
    key.gate2 = v(p.gate2, 0) * 0.01;
    const double fgMaster[3] = {v(p.fgLevel[kMaster], 50), v(p.fgGamma[kMaster], 50), v(p.fgBlack[kMaster], 50)};
    const double bgMaster[3] = {v(p.bgLevel[kMaster], 50), v(p.bgGamma[kMaster], 50), v(p.bgBlack[kMaster], 50)};
    // Master and channel levels multiply: 60 and 50 give 1.2 * 1.0 = 1.2, and two sliders at 100
    // give 4. Gamma and black add around a joint centre of 100: gammas 60 and 55 give (115 - 100)
    // * 4 = 60.
    for (int c = 0; c < 3; ++c) {
        key.fgLevel[c] = (fgMaster[0] * 0.02) * (v(p.fgLevel[1 + c], 50) * 0.02);
        key.fgGamma[c] = (v(p.fgGamma[1 + c], 50) + fgMaster[1] - 100) * 4;
        key.fgBlack[c] = v(p.fgBlack[1 + c], 50) + fgMaster[2] - 100;
        key.bgLevel[c] = (bgMaster[0] * 0.02) * (v(p.bgLevel[1 + c], 50) * 0.02);
        key.bgGamma[c] = (v(p.bgGamma[1 + c], 50) + bgMaster[1] - 100) * 4;
        key.bgBlack[c] = v(p.bgBlack[1 + c], 50) + bgMaster[2] - 100;
    }
    key.fgSaturation = v(p.fgSaturation, 50) * 0.02;
    key.bgSaturation = v(p.bgSaturation, 50) * 0.02;
    // The balance weakens one side and leaves the other at full strength; at 50 both are full.
    // With cleanUp 50 and balance 25, cleanFg is 1.5 * 0.5 = 0.75 and cleanBg stays 1.0.
    const double u = v(p.cleanUp, 0), beta = v(p.cleanUpBalance, 50);
    key.cleanFg = 0.03 * u;
    if (beta < 50)
        key.cleanFg *= beta * 0.02;
    key.cleanBg = 0.02 * u;
    if (beta > 50)
        key.cleanBg *= (100 - beta) * 0.02;
    key.bgGain = v(p.bgLevelBalance, 50) * 0.008 + 0.6;

    // The backing's own matte: its backing channel lowered as a pixel's.
    const double sb = b[key.s] - (key.top - b[key.s]) * key.blackGloss2 / key.top;
    // Nothing is left of such a dark backing channel, so fixed values avoid dividing by sb. A
    // ratio of 1000 makes the cap in Raw ineffective for a lowered level of 1 or more.
    if (sb <= 0) {
        key.dref = 10;
        key.ratio = 1000;
    } else {
        const double kb = std::max(std::max(key.density[key.p1] * b[key.p1], key.density[key.p2] * b[key.p2]),
                                   double(std::min(b[key.p1], b[key.p2])));
        // Full matte is set a little under the backing's own value: a raw 100 at 0.95 gives 95, so
        // slightly weaker backing pixels still reach m = 1. The floor of 10 keeps the later
        // divisor from being tiny, zero or negative.
        key.dref = std::max(10.0, key.shadowNoise * (sb - key.blackGloss - key.matteDensity * kb));
        key.ratio = key.dref / sb;
    }
    const double veilMaster = v(p.veil[kMaster], 50);
    for (int c = 0; c < 3; ++c) {
        // A pixel's backing channel is replaced by its lowered level before removal, so the amount
        // to remove has to start from sb as well. Veil sliders at 50 and 60 give an offset of 10,
        // which takes away 10 levels less at m = 1.
        const double backing = c == key.s ? sb : b[c];
        key.screen[c] = backing - (v(p.veil[1 + c], 50) + veilMaster - 100);
    }

    const int32_t width = rect.right - rect.left + 1;
    const int32_t height = rect.bottom - rect.top + 1;
    int32_t rowFrom = 0, rowTo = height, colFrom = 0, colTo = width;
    // Crop limits are parts of the given rect, with the upper ends exclusive. For 480 rows, T =
    // 100 gives int(48.05) = 48 and B = -100 gives int(431.95) = 431, so rows 48 to 430 are keyed.
    if (!matteOnly) {
        rowFrom = int32_t(height * Limited(p.cropTop, 0, 999, 0) / 999);
        rowTo = int32_t(height + height * Limited(p.cropBottom, -999, 0, 0) / 999);
        colFrom = int32_t(width * Limited(p.cropLeft, 0, 999, 0) / 999);
        colTo = int32_t(width + width * Limited(p.cropRight, -999, 0, 0) / 999);
    }
    const int lift = key.ccir ? 16 : 0;
    const int ceiling = int(key.top);
    // Input 1 is read as the foreground and input 0 as the background, the same numbering as the
    // CopyPass calls in ProcessFrame.
    avxImage* fgImage = Input(1);
    avxImage* bgImage = Input(0);
    avxImage* out = Output();
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        ImageRow f, g, o;
        // A row that cannot be reached ends the pass with true, and the rows already written stay.
        if (!RowOf(fgImage, rect.left, y, f) || !RowOf(bgImage, rect.left, y, g) || !RowOf(out, rect.left, y, o))
            return true;
        const int32_t row = y - rect.top;
        for (int32_t col = 0; col < width; ++col) {
            const uint8_t* pf = f.pixel + col * f.step;
            const uint8_t* pg = g.pixel + col * g.step;
            uint8_t* po = o.pixel + col * o.step;
            // Outside the crop the background goes through uncorrected, but the fourth byte still
            // comes from the foreground, as it does inside.
            if (!matteOnly && (row < rowFrom || row >= rowTo || col < colFrom || col >= colTo)) {
                po[0] = pg[0];
                po[1] = pg[1];
                po[2] = pg[2];
                po[3] = pf[3];
                continue;
            }
            int c[3];
            Pixel(pf, key.ccir, c);
            int lowered;
            double d = key.Raw(c, lowered);
            c[key.s] = lowered;
            // The matte grows by the larger step to the left or right neighbour: d = 40 between 10
            // and 60 at sizing 0.5 becomes 40 + 0.5 * 30 = 55. The end columns lack a neighbour
            // and are left as they are. The result can exceed the cap in Raw, so m may pass 1.
            if (key.sizing != 0 && col > 0 && col < width - 1) {
                int n[3], unused;
                Pixel(pf - f.step, key.ccir, n);
                const double left = key.Raw(n, unused);
                Pixel(pf + f.step, key.ccir, n);
                const double right = key.Raw(n, unused);
                d = d + key.sizing * std::max(std::abs(int(d - left)), std::abs(int(d - right)));
            }
            double m = d / key.dref;
            if (matteOnly) {
                // Shows the matte with the gain and limit that the composite uses for the
                // background. Full matte with video levels is written as 219 + 16 = 235.
                m = std::min(1.0, m * (key.bgGain + key.cleanBg));
                po[0] = po[1] = po[2] = uint8_t(int(key.top * m) + lift);
                po[3] = 255;
                continue;
            }
            // 6: backing removal.
            for (int k = 0; k < 3; ++k)
                c[k] = std::max(0, c[k] - int(m * key.screen[k]));
            // 7: flare suppression of the backing channel.
            {
                // Limits the backing channel by the other two. At default balances and gates, sv =
                // 130 with q1 = 80, q2 = 100 gives fl = 130 - (20 + 100) = 10 and leaves 120; with
                // q1 = 100, q2 = 80 the limit is q2 and 80 is left. The balances shape the value
                // that is compared, but fl is taken off the unshaped sv.
                const int sv = c[key.s], q1 = c[key.p1], q2 = c[key.p2];
                const double c0 = sv + (key.top - sv) * key.blackBalance / key.top;
                const double bent = c0 * (1 + (key.top - c0) * key.grayBalance / (key.top * key.top));
                const double w = key.whiteBalance * bent;
                double fl;
                if (q1 < q2)
                    fl = w - (key.gate13 * (q2 - q1) + (1 - key.gate13) * q1 + key.gate13 * q2);
                else
                    fl = w - (key.gate2 * (q1 - q2) + (1 - key.gate13) * q2 + key.gate13 * q2);
                fl = std::max(fl, 0.0);
                c[key.s] = std::max(0, sv - int(fl));
            }
            // 8-9: foreground corrections where the foreground shows.
            key.Correct(c, key.fgSaturation, key.fgBlack, key.fgGamma, key.fgLevel, std::max(0.0, 1 - m));
            // 10-11: clean-up and the background's matte.
            if (key.cleanFg != 0)
                for (int k = 0; k < 3; ++k)
                    c[k] = int(c[k] * std::max(0.0, 1 - m * key.cleanFg));
            // The steps above use m without this gain. Moving the line up would change how
            // strongly foreground black and clean-up act.
            m = std::min(1.0, m * (key.bgGain + key.cleanBg));
            // 12: the background through the matte.
            int bg[3];
            Pixel(pg, key.ccir, bg);
            key.Correct(bg, key.bgSaturation, key.bgBlack, key.bgGamma, key.bgLevel, 1.0);
            for (int k = 0; k < 3; ++k) {
                // The foreground has already lost its backing by subtraction, so the two pictures
                // are added instead of blended. The two limits also catch what Correct lets past
                // top or below 0.
                const int value = std::min(c[k] + int(bg[k] * m), ceiling);
                c[k] = std::max(value, 0);
            }
            po[0] = uint8_t(c[2] + lift);
            po[1] = uint8_t(c[1] + lift);
            po[2] = uint8_t(c[0] + lift);
            po[3] = pf[3];
        }
        if (AbortRequested())
            return false;
    }
    return true;
}

// A null or empty rect draws nothing, and an unknown view leaves the output alone. The result of
// KeyPass is not used, because the abort state is asked for again at the end.
bool PluginInstance::ProcessFrame(const avxRect* rect)
{
    try {
        if (rect == nullptr || rect->right < rect->left || rect->bottom < rect->top)
            return !AbortRequested();
        switch (params.view) {
        case 0: CopyPass(1, *rect); break;
        case 1: KeyPass(*rect, true); break;
        case 2: CopyPass(0, *rect); break;
        case 3: KeyPass(*rect, false); break;
        default: break;
        }
        return !AbortRequested();
    } catch (...) {
        return false;
    }
}

}  // namespace voskar
}  // namespace avx
}  // namespace keying
