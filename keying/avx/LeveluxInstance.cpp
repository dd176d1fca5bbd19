/*
 * Evens out a backing by comparing each foreground pixel with the same pixel of a reference
 * picture. ProcessFrame chooses a plain copy or CorrectionPass from params.view. CorrectionPass
 * measures in both pictures how far the backing's dominant channel stands above the lower of the
 * other two, and uses the ratio either as a grey matte or as the share of the
 * backing-minus-reference difference to add. DefineParameters hands out the addresses of the
 * fields in params, so each correction reads and limits them anew.
 */
#include "keying/avx/LeveluxInstance.h"

#include <algorithm>

namespace keying {
namespace avx {
namespace levelux {

namespace {

const AvxInput kInputs[] = {{"Foreground", "foreground"}, {"Background", "background"}};

}  // namespace

const AvxPluginDescription kDescription = {"Levelux", "Voskar", "Voskar", kInputs, 2, NewInstanceOf<PluginInstance>};

PluginInstance::PluginInstance() : params()
{
    params.backing[0] = params.backing[1] = params.backing[2] = 0;
    params.view = 0;
    params.matteDensity = 50;
    params.blackGloss = 0;
    params.ccir = 1;
}

PluginInstance::~PluginInstance() = default;

bool PluginInstance::DefineParameters()
{
    try {
        // The position in this list is the number ProcessFrame switches on, so reorder both
        // together; the null marks the end, as no count is passed.
        static const char* const kViews[] = {"Foreground", "Matte", "Reference Frame", "Corrected Foreground", nullptr};
        Group("Backing Color", "Backing Color");
        Colour("Backing", "Backing", params.backing);
        Group("View", "view");
        List("View", "View", &params.view, kViews);
        Group("Matte Controls", "MatteControls");
        Number("Matte Density", "MatteDensity", &params.matteDensity);
        Number("Black Gloss", "BlackGloss", &params.blackGloss);
        Group("CCIR Video Levels", "CCIR");
        Boolean("Enable", "Enable", &params.ccir);
        return true;
    } catch (...) {
        return false;
    }
}

bool PluginInstance::CorrectionPass(const avxRect& rect, bool matteView)
{
    const bool ccir = params.ccir != 0;
    const double k1 = Limited(params.matteDensity, 0, 100, 50) * 0.02;
    const double k2 = Limited(params.blackGloss, 0, 100, 0) * 0.5;
    const double colour[3] = {Limited(params.backing[0], 0, 1, 0), Limited(params.backing[1], 0, 1, 0),
                              Limited(params.backing[2], 0, 1, 0)};
    const int backing[3] = {BackingLevel(colour[0], ccir), BackingLevel(colour[1], ccir), BackingLevel(colour[2], ccir)};
    const int dom = DominantChannel(colour);
    const int o1 = (dom + 1) % 3, o2 = (dom + 2) % 3;
    const double limit = ccir ? 219 : 255;
    // This is 95% of the backing colour's own excess. Pure blue without video levels, at density
    // 50 (k1 = 1) and gloss 0, gives 0.95 * 255 = 242.25 and so a share of 0.95. The floor of 10
    // keeps the share above zero when density or gloss uses up the backing's excess.
    double dref = 0.95 * (backing[dom] - k2 - k1 * std::min(backing[o1], backing[o2]));
    if (dref < 10)
        dref = 10;
    // A black backing gives no share: the foreground then passes unchanged.
    const bool hasShare = backing[dom] > 0;
    const double share = hasShare ? dref / backing[dom] : 0;
    // Can be negative, for example for a grey pixel with k1 = 1 and k2 above 0. So eFg is raised
    // to 0 below, and eRef is tested before anything is divided by it.
    auto excess = [&](const int c[3]) {
        return std::min(c[dom] - k2 - k1 * std::min(c[o1], c[o2]), share * c[dom]);
    };
    avxImage* fgImage = Input(1);
    avxImage* refImage = Input(0);
    avxImage* out = Output();
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        ImageRow f, r, o;
        if (!RowOf(fgImage, rect.left, y, f) || !RowOf(refImage, rect.left, y, r) || !RowOf(out, rect.left, y, o))
            return true;
        for (int32_t x = rect.left; x <= rect.right; ++x) {
            int fg[3] = {f.pixel[2], f.pixel[1], f.pixel[0]};
            int ref[3] = {r.pixel[2], r.pixel[1], r.pixel[0]};
            if (ccir)
                for (int c = 0; c < 3; ++c) {
                    fg[c] = std::max(0, fg[c] - 16);
                    ref[c] = std::max(0, ref[c] - 16);
                }
            const double eRef = hasShare ? excess(ref) : 0;
            const double eFg = hasShare ? std::max(0.0, excess(fg)) : 0;
            const int lift = ccir ? 16 : 0;
            if (matteView) {
                // A foreground excess above the reference's would go past white, so the next line
                // holds it at the limit; with video levels the matte runs from 16 to 235.
                double m = eRef > 0 ? limit * eFg / eRef : 0;
                m = std::min(m, limit) + lift;
                o.pixel[0] = o.pixel[1] = o.pixel[2] = uint8_t(int(m));
                o.pixel[3] = 255;
            } else {
                int result[3] = {fg[0], fg[1], fg[2]};
                if (eRef > 0) {
                    const double share = eFg / eRef;
                    for (int c = 0; c < 3; ++c) {
                        // With the blue backing at 255, a reference blue of 200 has an excess of
                        // 190 and a foreground blue of 100 has 95: the share is 0.5, int(0.5 * 55)
                        // adds 27, and the result is 127.
                        int v = fg[c] + int(share * (backing[c] - ref[c]));
                        v = std::min(v, int(limit));
                        result[c] = std::max(v, 0);
                    }
                }
                // Pixels without a usable reference excess skipped the limit, yet still fit a
                // byte: with video levels they are at most 239, and 239 + 16 = 255.
                o.pixel[0] = uint8_t(result[2] + lift);
                o.pixel[1] = uint8_t(result[1] + lift);
                o.pixel[2] = uint8_t(result[0] + lift);
                o.pixel[3] = f.pixel[3];
            }
            f.pixel += f.step;
            r.pixel += r.step;
            o.pixel += o.step;
        }
        if (AbortRequested())
            return false;
    }
    return true;
}

bool PluginInstance::ProcessFrame(const avxRect* rect)
{
    try {
        // Right and bottom are inclusive: a rectangle one pixel wide has right equal to left, and
        // only a smaller value means empty.
        if (rect == nullptr || rect->right < rect->left || rect->bottom < rect->top)
            return !AbortRequested();
        switch (params.view) {
        case 0: CopyPass(1, *rect); break;
        case 1: CorrectionPass(*rect, true); break;
        case 2: CopyPass(0, *rect); break;
        case 3: CorrectionPass(*rect, false); break;
        default: break;
        }
        // The passes' own answers are not used; the host is asked once more, whichever view was
        // drawn.
        return !AbortRequested();
    } catch (...) {
        return false;
    }
}

}  // namespace levelux
}  // namespace avx
}  // namespace keying
