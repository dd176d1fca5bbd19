/*
 * Decides for each pixel how much of an image f stays and how much gives way to an image u, from a
 * colour, hue or position test set up by the settings. The constructor reduces the settings to a
 * criterion, integer bounds and a mode. A row is then measured into a mask of 0 and 1 or into
 * weights of 0 to 256, held in two buffers that the object's row methods share, and the Mix
 * methods blend with the result. BuildSpanTable can store the weights of every row beforehand; row
 * mixing then reads that table and leaves the shared buffers alone.
 */
#include "imaging/PixelChooser.h"

#include <cstring>
#include <new>

#include "imaging/BlendModes.h"
#include "imaging/PixWorld.h"
#include "imaging/SpanTable.h"
#include "port/TryAllocate.h"

namespace {

inline int32_t Red(uint32_t p) { return int32_t((p >> 16) & 255); }
inline int32_t Green(uint32_t p) { return int32_t((p >> 8) & 255); }
inline int32_t Blue(uint32_t p) { return int32_t(p & 255); }
inline int32_t Alpha(uint32_t p) { return int32_t(p >> 24); }
inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

inline int32_t Max3(uint32_t p)
{
    int32_t m = Red(p) > Green(p) ? Red(p) : Green(p);
    return Blue(p) > m ? Blue(p) : m;
}

inline int32_t Min3(uint32_t p)
{
    int32_t m = Red(p) < Green(p) ? Red(p) : Green(p);
    return Blue(p) < m ? Blue(p) : m;
}

// The colour measures; Luminance has a finer form for the mask.
struct LuminanceFine {
    // The factors add up to 256, so this is the luminance in 1/256 steps and has to be compared
    // with low256 and high256. The extra precision settles values near a bound: 100.5 is 25728
    // here and lies above 100 * 256 = 25600, while the shifted form gives 100 and does not.
    int32_t operator()(uint32_t p) const { return 77 * Red(p) + 150 * Green(p) + 29 * Blue(p); }
};
struct Luminance {
    int32_t operator()(uint32_t p) const { return (77 * Red(p) + 150 * Green(p) + 29 * Blue(p)) >> 8; }
};
struct RedByte {
    int32_t operator()(uint32_t p) const { return Red(p); }
};
struct GreenByte {
    int32_t operator()(uint32_t p) const { return Green(p); }
};
struct BlueByte {
    int32_t operator()(uint32_t p) const { return Blue(p); }
};
struct AlphaByte {
    int32_t operator()(uint32_t p) const { return Alpha(p); }
};
struct Saturation {
    int32_t operator()(uint32_t p) const { return int32_t(255.0f * PixelSaturation(p)); }
};
struct Lightness {
    int32_t operator()(uint32_t p) const { return (Max3(p) + Min3(p)) / 2; }
};
struct RGBDiff {
    uint32_t ref;
    int32_t operator()(uint32_t p) const
    {
        return Abs(Blue(p) - Blue(ref)) / 3 + Abs(Green(p) - Green(ref)) + Abs(Red(p) - Red(ref));
    }
};

// Above and Below look at hi alone. Above is the exact complement of Below, and Outside of Inside,
// so inverting a hard-edged choice flips each pixel and a value equal to a bound never falls on
// both sides.
template <typename M>
void MaskLoop(const uint32_t* px, uint8_t* out, int n, int mode, int32_t lo, int32_t hi, M measure)
{
    switch (mode) {
    case kModeAbove:
        for (int i = 0; i < n; ++i)
            out[i] = measure(px[i]) > hi;
        break;
    case kModeBelow:
        for (int i = 0; i < n; ++i)
            out[i] = measure(px[i]) <= hi;
        break;
    case kModeInside:
        for (int i = 0; i < n; ++i) {
            const int32_t v = measure(px[i]);
            out[i] = v >= lo && v <= hi;
        }
        break;
    default:
        for (int i = 0; i < n; ++i) {
            const int32_t v = measure(px[i]);
            out[i] = v < lo || v > hi;
        }
        break;
    }
}

// The zero or full test comes first where s = 0 would otherwise divide.
template <typename M>
void WeightLoop(const uint32_t* px, int32_t* out, int n, int mode, int32_t lo, int32_t hi, int32_t s,
                int32_t mid, M measure)
{
    // The ramps of Below and Inside lie within the chosen range, those of Above and Outside beyond
    // the excluded one. A soft inverted choice is therefore not 256 minus the plain one.
    switch (mode) {
    case kModeAbove:
        // With hi = 100 and s = 20 the weight climbs from 100 to 120: 110 gives 10 * 256 / 20 =
        // 128.
        for (int i = 0; i < n; ++i) {
            const int32_t v = measure(px[i]);
            out[i] = v > hi + s ? 256 : (v <= hi ? 0 : (v - hi) * 256 / s);
        }
        break;
    case kModeBelow:
        // With hi = 100 and s = 20 the weight falls from 80 to 100: 90 gives 128, and 100 itself
        // gives 0 although the hard mask chooses it.
        for (int i = 0; i < n; ++i) {
            const int32_t v = measure(px[i]);
            out[i] = v <= hi - s ? 256 : (v > hi ? 0 : (hi - v) * 256 / s);
        }
        break;
    case kModeInside:
        for (int i = 0; i < n; ++i) {
            const int32_t v = measure(px[i]);
            int32_t w;
            // The side of mid a value lies on picks its ramp. A range narrower than two ramps
            // never reaches 256: for 100 to 120 with s = 20 the peak is at 110, with 10 * 256 / 20
            // = 128.
            if (v < lo || v > hi)
                w = 0;
            else if (v >= lo + s && v <= hi - s)
                w = 256;
            else
                w = v < mid ? (v - lo) * 256 / s : (hi - v) * 256 / s;
            out[i] = w;
        }
        break;
    default:
        for (int i = 0; i < n; ++i) {
            const int32_t v = measure(px[i]);
            int32_t w;
            // For lo = 100 and s = 20 the lower ramp runs from 256 at 80 to 0 at 100, so 95 gives
            // 5 * 256 / 20 = 64; the upper one mirrors it from hi to hi + s.
            if (v >= lo && v <= hi)
                w = 0;
            else if (v <= lo - s || v >= hi + s)
                w = 256;
            else
                w = v < mid ? (lo - v) * 256 / s : (v - hi) * 256 / s;
            out[i] = w;
        }
        break;
    }
}

// Hue distance from the low bound, wrapped into 0..359.
inline int32_t HueOffset(uint32_t p, int32_t lo)
{
    // Measuring from the low bound turns a range that crosses 0 degrees into one plain interval.
    // With lo = 350, hue 10 gives -340, which wraps to 20.
    int32_t d = PixelHue(p) - lo;
    while (d < 0)
        d += 360;
    return d % 360;
}

// Weight 256 gives f exactly and 0 gives u exactly, which is why weights run to 256 and not 255.
// All four bytes are mixed, alpha included. The shift rounds a negative difference down: u = 10, f
// = 9 at weight 128 gives 9, and so does u = 9, f = 10.
inline uint32_t MixPixel(uint32_t u, uint32_t f, int32_t w)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t a = int32_t((u >> shift) & 255);
        const int32_t b = int32_t((f >> shift) & 255);
        out |= uint32_t((a + (((b - a) * w) >> 8)) & 255) << shift;
    }
    return out;
}

// As MixPixel with a weight in 1/65536.
inline uint32_t MixPixel16(uint32_t u, uint32_t f, int32_t k)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t a = int32_t((u >> shift) & 255);
        const int32_t b = int32_t((f >> shift) & 255);
        out |= uint32_t((a + (((b - a) * k) >> 16)) & 255) << shift;
    }
    return out;
}

void MixByWeights(const uint32_t* u, uint32_t* f, const int32_t* w, int n)
{
    for (int c = 0; c < n; ++c)
        f[c] = MixPixel(u[c], f[c], w[c]);
}

}  // namespace

// The arguments change places: weight 256 yields p and weight 0 yields q.
void LerpPixel(uint32_t* out, const uint32_t* p, const uint32_t* q, int w) { *out = MixPixel(*q, *p, w); }

// The source must not be null; it is kept as a pointer and not owned, so it has to outlive the
// chooser. Because the whole object is cleared as raw bytes, the class must stay free of virtual
// functions and of members with constructors of their own. The cleared pointers also let the
// destructor run after any early return below.
PixelChooser::PixelChooser(bool fieldRowsIn, FilterGeneralSettings s, PixWorld* sourceIn)
{
    // Every field starts cleared; the steps below set what the criterion needs.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    fieldRows = fieldRowsIn;
    settings = s;
    source = sourceIn;
    width = sourceIn->Width();
    height = sourceIn->Height();
    colour = 0xFF000000u;
    criterion = s.criterion;

    if (criterion != kChooseNone) {
        low = s.low;
        high = s.high;
        if (criterion == kChooseRGBDiff) {
            // The measure reaches 3 x 255.
            low *= 3.0f;
            high *= 3.0f;
        }
        // Softness and bounds are cut to whole numbers for the row loops, while the range tests
        // further down still compare the uncut low and high.
        softI = int(s.softness);
        colour = s.colour;
        invert = s.invert != 0;
        lowI = int(low);
        highI = int(high);
        midI = (lowI + highI) / 2;
        highPlusSoft = highI + softI;
        highMinusSoft = highI - softI;
        lowPlusSoft = lowI + softI;
        lowMinusSoft = lowI - softI;
        // The hue values are relative to the low bound, to match HueOffset. For 350 to 380 with
        // softness 5 the span is 30, the middle 15 and the inner edge 25.
        hueSpan = highI - lowI;
        hueMid = midI - lowI;
        hueInner = (highI - softI) - lowI;
        low256 = lowI * 256;
        high256 = highI * 256;

        if (criterion == kChooseAll) {
            selectAll = true;
        } else if (criterion >= kChooseLuminance && criterion <= kChooseRGBDiff) {
            colourKind = true;
            soft = softI >= 1;
            // The lower ramp ends at low + softness. If that is 0 or less, no measure from 0 up
            // can fall on it, and the one-sided modes that test only the high bound are enough.
            const bool lowerTested = float(softI) + low > 0.0f;
            mode = invert ? (lowerTested ? kModeOutside : kModeAbove) : (lowerTested ? kModeInside : kModeBelow);
        } else if (criterion >= kChoosePoint && criterion <= kChooseAngle) {
            SetUpShape(s.softness);
        }
        // Hue and angle run round a circle, where no low bound can be dropped for lying at zero,
        // so the one-sided modes are replaced here.
        if (criterion == kChooseHue || criterion == kChooseAngle)
            mode = invert ? kModeOutside : kModeInside;

        // Ranges that choose everything or nothing.
        const bool hueOrAngle = criterion == kChooseHue || criterion == kChooseAngle;
        if (invert && !shape && !hueOrAngle && low == 0.0f && high >= 256.0f && criterion != kChooseAll)
            criterion = kChooseNone;
        // Full weight outside begins at low - softness downwards and high + softness upwards. Once
        // those meet, no value is left out: low 50, high 20 and softness 10 give full weight up to
        // 40 and from 30 on.
        if (invert && high + float(2 * softI) <= low) {
            criterion = kChooseAll;
            selectAll = true;
        }
        // Offsets from the low bound stay within 0 to 359, so a span over 360 leaves no hue
        // outside it.
        if (invert && criterion == kChooseHue && high - low > 360.0f)
            criterion = kChooseNone;
        // Equal bounds choose nothing, though the Inside test includes both ends. The comparison
        // uses the uncut values: 100.2 to 100.8 passes and then chooses the whole value 100.
        if (!invert && low >= high && criterion != kChooseAll) {
            criterion = kChooseNone;
            shape = false;
        }
        // The flat part between the two ramps must cover the circle by itself, so softness 10
        // needs a span of at least 379.99.
        if (!invert && (criterion == kChooseHue || criterion == kChooseAngle) &&
            high - low >= float(2 * softI) + 359.99f) {
            criterion = kChooseAll;
            selectAll = true;
        }
        // A number the menu does not have chooses nothing rather than leaving the rows undefined.
        if (criterion > kChooseAngle && criterion != kChooseNone) {
            criterion = kChooseNone;
            shape = false;
        }
    }
    // Sends WeightsForMix and MixRow to the colour methods, whose kChooseNone cases clear the
    // buffers, even if a shape was set up before the choice became nothing.
    if (criterion == kChooseNone)
        colourKind = true;

    // Also for a record that already says "nothing": the row calls then have their buffers.
    mask = TryNewArray<uint8_t>(size_t(width > 0 ? width : 1));
    weights = TryNewArray<int32_t>(size_t(width > 0 ? width : 1));
    // The row methods write to both buffers without testing them, so they may be called only when
    // ok is true.
    ok = mask != nullptr && weights != nullptr;
    if (!ok)
        return;
    if (criterion == kChooseAngle) {
        // There is one record more than there are rows, and the loop below gives that last one its
        // defaults too.
        angleRows = new (std::nothrow) AngleRowRecord[height + 1];
        if (angleRows == nullptr) {
            ok = false;
            return;
        }
        for (int r = 0; r <= height; ++r) {
            AngleRowRecord& rec = angleRows[r];
            std::memset(&rec, 0, sizeof(rec));
            rec.inFlag = 1;
        }
        // Runs last, when each record already holds its defaults.
        SetUpAngle();
    }
}

PixelChooser::~PixelChooser()
{
    delete[] mask;
    delete[] weights;
    delete[] angleRows;
    delete weightTable;
}

// The chosen value has to be exactly 1, since CopyRowWeights multiplies the mask by 256 to get
// weights. A negative width counts as 0 here; converted to size_t it would become a huge length.
void PixelChooser::SelectAllPixels() { std::memset(mask, 1, size_t(width > 0 ? width : 0)); }

void PixelChooser::SelectNoPixels() { std::memset(mask, 0, size_t(width > 0 ? width : 0)); }

void PixelChooser::SetFullWeights()
{
    for (int c = 0; c < width; ++c)
        weights[c] = 256;
}

void PixelChooser::ClearWeights()
{
    for (int c = 0; c < width; ++c)
        weights[c] = 0;
}

// The factor is in 1/256, so 256 changes nothing and 128 turns 200 into 100.
void PixelChooser::ScaleWeights(int factor)
{
    for (int c = 0; c < width; ++c)
        weights[c] = (weights[c] * factor) >> 8;
}

void PixelChooser::RowMask(int16_t row)
{
    if (selectAll)
        SelectAllPixels();
    else
        ChooseRowByColor(source->PixelRow(row));
}

// Leaves the row in the shared weights buffer, where it lasts until the next row is weighed. The
// table comes first because it already holds the finished result; selectAll and kChooseNone come
// before shape because the constructor can settle on either after a shape has been set up.
void PixelChooser::RowWeights(int16_t row)
{
    if (tableValid)
        std::memcpy(weights, TableRow(row), size_t(width) * sizeof(int32_t));
    else if (selectAll)
        SetFullWeights();
    else if (criterion == kChooseNone)
        ClearWeights();
    else if (shape)
        WeighRowByShape(row);
    else
        WeighRowByColor(source->PixelRow(row));
}

void PixelChooser::ChooseRowByColor(const uint32_t* px)
{
    const int n = width;
    switch (criterion) {
    case kChooseAll:
        SelectAllPixels();
        break;
    case kChooseLuminance:
        MaskLoop(px, mask, n, mode, low256, high256, LuminanceFine());
        break;
    case kChooseRed:
        MaskLoop(px, mask, n, mode, lowI, highI, RedByte());
        break;
    case kChooseGreen:
        MaskLoop(px, mask, n, mode, lowI, highI, GreenByte());
        break;
    case kChooseBlue:
        MaskLoop(px, mask, n, mode, lowI, highI, BlueByte());
        break;
    case kChooseAlpha:
        MaskLoop(px, mask, n, mode, lowI, highI, AlphaByte());
        break;
    case kChooseSaturation:
        MaskLoop(px, mask, n, mode, lowI, highI, Saturation());
        break;
    case kChooseLightness:
        MaskLoop(px, mask, n, mode, lowI, highI, Lightness());
        break;
    case kChooseRGBDiff:
        MaskLoop(px, mask, n, mode, lowI, highI, RGBDiff{colour});
        break;
    case kChooseHue:
        // The upper bound itself is not chosen.
        if (mode == kModeOutside) {
            for (int i = 0; i < n; ++i)
                mask[i] = HueOffset(px[i], lowI) >= hueSpan;
        } else {
            for (int i = 0; i < n; ++i)
                mask[i] = HueOffset(px[i], lowI) < hueSpan;
        }
        break;
    case kChooseNone:
        SelectNoPixels();
        break;
    default:
        break;
    }
}

// Measures whatever row it is given, which need not belong to source: MixRow passes its own m.
void PixelChooser::WeighRowByColor(const uint32_t* px)
{
    const int n = width;
    const int32_t s = softI;
    switch (criterion) {
    case kChooseAll:
        SetFullWeights();
        break;
    case kChooseLuminance:
        // Weights use the whole-number luminance with the plain bounds, so a pixel at 100.5 counts
        // as 100 here but as more than 100 in the mask.
        WeightLoop(px, weights, n, mode, lowI, highI, s, midI, Luminance());
        break;
    case kChooseRed:
        WeightLoop(px, weights, n, mode, lowI, highI, s, midI, RedByte());
        break;
    case kChooseGreen:
        WeightLoop(px, weights, n, mode, lowI, highI, s, midI, GreenByte());
        break;
    case kChooseBlue:
        WeightLoop(px, weights, n, mode, lowI, highI, s, midI, BlueByte());
        break;
    case kChooseAlpha:
        WeightLoop(px, weights, n, mode, lowI, highI, s, midI, AlphaByte());
        break;
    case kChooseSaturation:
        WeightLoop(px, weights, n, mode, lowI, highI, s, midI, Saturation());
        break;
    case kChooseLightness:
        WeightLoop(px, weights, n, mode, lowI, highI, s, midI, Lightness());
        break;
    case kChooseRGBDiff:
        WeightLoop(px, weights, n, mode, lowI, highI, s, midI, RGBDiff{colour});
        break;
    case kChooseHue: {
        // Unlike the mask, d = hueSpan itself still weighs.
        const int32_t W = hueSpan;
        if (mode == kModeOutside) {
            // The middle of the arc left outside the range, from the span round to 360. With a
            // span of 60 it is 210; with softness 20, offsets 70 and 350 lie on opposite ramps and
            // both weigh 128.
            const int32_t half = (W + 360) >> 1;
            for (int i = 0; i < n; ++i) {
                const int32_t d = HueOffset(px[i], lowI);
                int32_t w;
                if (d <= W)
                    w = 0;
                else if (d >= W + s && d <= 360 - s)
                    w = 256;
                else
                    w = d < half ? (d - W) * 256 / s : (360 - d) * 256 / s;
                weights[i] = w;
            }
        } else {
            // With a span of 60 and softness 20, offset 5 weighs 5 * 256 / 20 = 64, offsets 20 to
            // 40 weigh 256 and offset 50 weighs 128.
            for (int i = 0; i < n; ++i) {
                const int32_t d = HueOffset(px[i], lowI);
                int32_t w;
                if (d > W)
                    w = 0;
                else if (d >= s && d <= hueInner)
                    w = 256;
                else
                    w = d < hueMid ? d * 256 / s : (W - d) * 256 / s;
                weights[i] = w;
            }
        }
        break;
    }
    case kChooseNone:
        ClearWeights();
        break;
    default:
        break;
    }
}

void PixelChooser::ChooseRowByShape(int) {}

// Valid only once BuildSpanTable has succeeded. The pointer leads into the table itself, not to a
// copy.
const int32_t* PixelChooser::TableRow(int row) const { return weightTable->Row(row); }

void PixelChooser::WeightsForMix(const uint32_t* measured, int row)
{
    if (colourKind)
        WeighRowByColor(measured);
    else
        WeighRowByShape(row);
}

// Where a pixel is chosen f keeps its value, elsewhere it takes u's, and soft edges blend the two.
// The row m is measured completely before f is written, so both may be the same row. With a table
// in place m is ignored.
void PixelChooser::MixRow(const uint32_t* u, uint32_t* f, const uint32_t* m, int row)
{
    if (selectAll)
        return;
    if (tableValid) {
        // Straight from the table: worker threads may mix rows of one chooser at once.
        MixByWeights(u, f, TableRow(row), width);
        return;
    }
    // Has to follow the table test, because BuildSpanTable sets soft as well and this path writes
    // to the shared weights buffer.
    if (soft) {
        WeightsForMix(m, row);
        MixByWeights(u, f, weights, width);
        return;
    }
    if (colourKind)
        ChooseRowByColor(m);
    for (int c = 0; c < width; ++c)
        if (mask[c] == 0)
            f[c] = u[c];
}

// The amount, in 1/256, is the share of u that returns even where a pixel is fully chosen. A
// hard-edged colour choice also goes through weights here, which are then just 0 or 256.
void PixelChooser::MixRowWithAmount(const uint32_t* u, uint32_t* f, const uint32_t* m, int row, int amount)
{
    if (amount == 0) {
        MixRow(u, f, m, row);
        return;
    }
    const int32_t keep = 256 - amount;
    if (selectAll) {
        for (int c = 0; c < width; ++c)
            f[c] = MixPixel(u[c], f[c], keep);
        return;
    }
    const int32_t* w;
    if (tableValid) {
        w = TableRow(row);
    } else {
        WeightsForMix(m, row);
        w = weights;
    }
    // The product of two values up to 256 reaches 65536, hence the 16-bit form. Amount 64 keeps
    // 192, and with weight 128 that makes 24576, or 37.5 percent of f.
    for (int c = 0; c < width; ++c)
        f[c] = MixPixel16(u[c], f[c], w[c] * keep);
}

// Runs over the rows of f but the width of the chooser, so u and source need at least as many rows
// as f, and each row at least that width.
void PixelChooser::MixPixWorlds(PixWorld& u, PixWorld& f)
{
    if (selectAll)
        return;
    if (criterion == kChooseNone) {
        u.CopyInto(f);
        return;
    }
    const int rows = f.Height();
    for (int r = 0; r < rows; ++r)
        MixRow(u.PixelRow(r), f.PixelRow(r), source->PixelRow(r), r);
}

void PixelChooser::MixPixWorldsWithAmount(PixWorld& u, PixWorld& f, int amount)
{
    if (selectAll && amount == 0)
        return;
    // An amount of 255 would still keep 1/256 of f, and the rounding could then miss u by one: u =
    // 200 and f = 100 would give 199. Copying gives u exactly.
    if (criterion == kChooseNone || amount == 255) {
        u.CopyInto(f);
        return;
    }
    const int rows = f.Height();
    for (int r = 0; r < rows; ++r)
        MixRowWithAmount(u.PixelRow(r), f.PixelRow(r), source->PixelRow(r), r, amount);
}

// Ignores the criterion and fades the whole frame evenly: amount 64 leaves f at 192/256, or three
// quarters.
void PixelChooser::MixPixWorldsByAmount(PixWorld& u, PixWorld& f, int amount)
{
    if (amount == 0)
        return;
    const int32_t keep = 256 - amount;
    const int rows = f.Height();
    for (int r = 0; r < rows; ++r) {
        const uint32_t* ur = u.PixelRow(r);
        uint32_t* fr = f.PixelRow(r);
        for (int c = 0; c < width; ++c)
            fr[c] = MixPixel(ur[c], fr[c], keep);
    }
}

// Gives weights in the same 0 to 256 scale for hard and soft choices. With extra set, out needs
// width + 1 entries. Unless the table or kChooseNone answers, the shared mask or weights buffer is
// overwritten on the way.
void PixelChooser::CopyRowWeights(int row, int32_t* out, bool extra)
{
    if (tableValid) {
        std::memcpy(out, TableRow(row), size_t(width) * sizeof(int32_t));
    } else if (criterion == kChooseNone) {
        for (int c = 0; c < width; ++c)
            out[c] = 0;
    } else if (soft) {
        RowWeights(int16_t(row));
        std::memcpy(out, weights, size_t(width) * sizeof(int32_t));
    } else {
        RowMask(int16_t(row));
        for (int c = 0; c < width; ++c)
            out[c] = mask[c] * 256;
    }
    // The extra entry is filled on every path, so corner averages never read an unwritten one.
    if (extra)
        out[width] = width > 0 ? out[width - 1] : 0;
}

// Each result is the mean of four neighbouring pixels, so a and b must carry the extra entry at
// index width. Two rows that both step from 256 to 0 give 128 at the step. The last column has
// only the extra entries to average.
void PixelChooser::AverageWeightRows(const int32_t* a, const int32_t* b, int32_t* out) const
{
    for (int c = 0; c < width; ++c)
        out[c] = (a[c] + a[c + 1] + b[c] + b[c + 1]) >> 2;
    out[width] = (a[width] + b[width]) >> 1;
}

// Fills the rows from first up to but not including last, each width + 1 entries long, starting at
// the beginning of out. If the two row buffers can't be had, out stays as it was.
void PixelChooser::BuildCornerWeights(int32_t* out, int first, int last)
{
    if (height <= 0 || first >= last)
        return;
    const size_t n = size_t(width) + 1;
    int32_t* a = new (std::nothrow) int32_t[n]();
    int32_t* b = new (std::nothrow) int32_t[n]();
    if (a == nullptr || b == nullptr) {
        delete[] a;
        delete[] b;
        return;
    }
    const int lastRow = height - 1;
    auto fetchRow = [lastRow](int r) { return r < 0 ? 0 : (r > lastRow ? lastRow : r); };
    for (int r = first; r < last; ++r) {
        if (r == first) {
            CopyRowWeights(fetchRow(r), a, true);
            // A band that starts in the last two rows fetches no second row below; it takes the
            // row before it (or its own row at the top) instead of averaging an empty buffer.
            if (r >= height - 2)
                CopyRowWeights(fetchRow(first > 0 ? first - 1 : first), b, true);
        }
        if (r < height - 2)
            CopyRowWeights(fetchRow(r + 1), b, true);
        AverageWeightRows(a, b, out + size_t(r - first) * n);
        // The lower row becomes the upper row of the next step, which saves weighing it again; the
        // old upper buffer is free for the next fetch.
        if (r < height - 2) {
            int32_t* t = a;
            a = b;
            b = t;
        }
    }
    delete[] a;
    delete[] b;
}

// Works once: a later call finds the table and returns. The weights are a snapshot of source, so
// pixels changed afterwards have no effect on the choice. Since filling it uses the shared
// buffers, it has to finish before threads share the chooser.
void PixelChooser::BuildSpanTable(int32_t)
{
    if (criterion == kChooseNone || criterion == kChooseAll || weightTable != nullptr)
        return;
    SpanTable* table = new (std::nothrow) SpanTable(height, width, fieldRows ? 1 : 0, 1);
    if (table == nullptr)
        return;
    if (!table->ok) {
        // Without a table the chooser keeps measuring rows.
        delete table;
        return;
    }
    for (int r = 0; r < height; ++r)
        CopyRowWeights(r, table->Row(r), false);
    // Set only after the loop, because CopyRowWeights would otherwise read its rows from the table
    // it is meant to fill.
    weightTable = table;
    tableValid = true;
    soft = true;
    selectAll = false;
}

// Scales the values by the table's weights, so 200 at weight 128 becomes 100. A criterion other
// than all or nothing needs BuildSpanTable first; without a table the row is zeroed.
void PixelChooser::ApplyWeightsToRow(int32_t* values, int32_t row) const
{
    if (criterion == kChooseAll)
        return;
    if (criterion == kChooseNone || !tableValid) {
        for (int c = 0; c < width; ++c)
            values[c] = 0;
        return;
    }
    const int32_t* w = TableRow(row);
    for (int c = 0; c < width; ++c)
        values[c] = (values[c] * w[c]) >> 8;
}
