// The row operations of FixedRippleSupport that fill the coordinate map and the light map from the
// cell tables: each table row stands for the grid row above the centre and the one below it; the
// symmetric cases mirror every table cell to the left and right of the centre as well, the oblique
// case through the centre only. The centre is the middle of pixel (cy, cx): grid column c mirrors to
// 2 cx + 1 - c in every case, so the oblique table column j, standing for x = j - W - 0.5, is grid
// column j - (W - cx) above the centre and (W + cx + 1) - j below it.
#include "effects/ripple/FixedRippleSupport.h"

#include "effects/ripple/CircularRippleCells.h"
#include "effects/shared/FixedPoint.h"
#include "effects/shared/PinLanes.h"
#include "imaging/SineTable.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <emmintrin.h>

namespace {

const int32_t kHalfTurn = 46080;
const int32_t kFullTurn = 92160;
const int32_t kQuarterTurn = 23040;

// phi (24.8 degrees, any value) brought into one turn; a turn either side without a division.
inline int32_t WrapTurn(int64_t phi)
{
    if (phi >= 0 && phi < kFullTurn)
        return int32_t(phi);
    if (phi < 0 && phi >= -kFullTurn)
        return int32_t(phi + kFullTurn);
    if (phi >= kFullTurn && phi < 2 * kFullTurn)
        return int32_t(phi - kFullTurn);
    const int64_t wrapped = phi % kFullTurn;
    return int32_t(wrapped < 0 ? wrapped + kFullTurn : wrapped);
}

// The sine table at phi, the fraction divided by 256 truncating.
inline int32_t Sine(int64_t phi)
{
    const int32_t a = WrapTurn(phi);
    const int32_t* t = gSineTable.value;
    const int32_t i = a >> 8;
    return t[i] + (t[i + 1] - t[i]) * (a & 255) / 256;
}

// {distance sin, distance cos} from the angle's sine and cosine.
inline MappedPoint OffsetFromSines(int32_t distance, int32_t s, int32_t c)
{
    MappedPoint out;
    // Below 128 pixels the products stay inside 32 bits; beyond, floating point.
    if (distance >= 0 && distance < 32768) {
        out.v = (s * distance) >> 16;
        out.h = (c * distance) >> 16;
    } else {
        const float f = float(distance) / 65536.0f;
        out.v = SaturatingTrunc(double(float(s) * f));
        out.h = SaturatingTrunc(double(float(c) * f));
    }
    return out;
}

// OffsetFromSines of one distance with four sines at once: lanes {sine, cosine, mirrored sine,
// mirrored cosine} give {A.v, A.h, B.v, B.h}.
inline __m128i OffsetLanes(int32_t distance, __m128i sines)
{
    if (distance >= 0 && distance < 32768)
        return _mm_srai_epi32(MultiplyLowLanes(sines, _mm_set1_epi32(distance)), 16);
    const __m128 product = _mm_mul_ps(_mm_cvtepi32_ps(sines), _mm_set1_ps(float(distance) / 65536.0f));
    // The sines stay within 2^16 and the factor within 2^15, so no lane is NaN and only a product
    // that rounded up to 2^31 passes the top: SaturatingTrunc holds it at INT32_MAX, where the
    // truncation would give INT32_MIN (which is right for the bottom).
    const __m128i top = _mm_castps_si128(_mm_cmpge_ps(product, _mm_set1_ps(2147483648.0f)));
    return _mm_or_si128(_mm_andnot_si128(top, _mm_cvttps_epi32(product)),
                        _mm_and_si128(top, _mm_set1_epi32(INT32_MAX)));
}

inline void StoreLowPoint(MappedPoint* p, __m128i lanes)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), lanes);
}

inline void StoreHighPoint(MappedPoint* p, __m128i lanes)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_unpackhi_epi64(lanes, lanes));
}

// {-A.v, A.h, B.v, -B.h} of cell k of the circular case with no turn: its kept sines at the
// distance moved by the radial profile.
inline __m128i UnturnedOffsets(const RippleCell* polar, const RippleCellSines* sines, const int32_t* radial,
                               int32_t k)
{
    const __m128i flip = _mm_setr_epi32(-1, 0, 0, -1);
    const int32_t d = polar[k].first;
    const __m128i offsets =
        OffsetLanes(d + InterpolateDegrees(radial, d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(sines + k)));
    return _mm_sub_epi32(_mm_xor_si128(offsets, flip), flip);
}

// MapQuarterCells' circular case with no turn, for the rows it writes: two cells a step while both
// sides lie inside the grid, so each side of each row takes one 16-byte store, then the longer side
// alone.
template <bool kUpper, bool kLower>
void MapUnturnedCells(const RippleCell* polar, const RippleCellSines* sines, const int32_t* radial,
                      MappedPoint* rowUp, MappedPoint* rowDown, int32_t cx, int32_t right, int32_t left,
                      __m128i centre)
{
    const int32_t n = std::min(right, left);
    int32_t k = 0;
    for (; k + 1 < n; k += 2) {
        const __m128i turned0 = UnturnedOffsets(polar, sines, radial, k);
        const __m128i turned1 = UnturnedOffsets(polar, sines, radial, k + 1);
        const __m128i right0 = _mm_add_epi32(centre, turned0), right1 = _mm_add_epi32(centre, turned1);
        const __m128i left0 = _mm_sub_epi32(centre, turned0), left1 = _mm_sub_epi32(centre, turned1);
        if (kUpper) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rowUp + cx + 1 + k), _mm_unpacklo_epi64(right0, right1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rowUp + cx - k - 1), _mm_unpackhi_epi64(left1, left0));
        }
        if (kLower) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rowDown + cx + 1 + k), _mm_unpackhi_epi64(right0, right1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rowDown + cx - k - 1), _mm_unpacklo_epi64(left1, left0));
        }
    }
    const int32_t longer = std::max(right, left);
    for (; k < longer; ++k) {
        const __m128i turned = UnturnedOffsets(polar, sines, radial, k);
        if (k < n || right > n) {
            const __m128i points = _mm_add_epi32(centre, turned);
            if (kUpper)
                StoreLowPoint(rowUp + cx + 1 + k, points);
            if (kLower)
                StoreHighPoint(rowDown + cx + 1 + k, points);
        }
        if (k < n || right <= n) {
            const __m128i points = _mm_sub_epi32(centre, turned);
            if (kLower)
                StoreLowPoint(rowDown + cx - k, points);
            if (kUpper)
                StoreHighPoint(rowUp + cx - k, points);
        }
    }
}

}  // namespace

MappedPoint PolarToOffset(int32_t distance, int64_t angle)
{
    return OffsetFromSines(distance, Sine(angle), Sine(angle + kQuarterTurn));
}

RippleCellSines CellSines(int32_t theta)
{
    const int64_t mirrored = int64_t(kHalfTurn) - theta;
    return RippleCellSines{Sine(theta), Sine(int64_t(theta) + kQuarterTurn), Sine(mirrored),
                           Sine(mirrored + kQuarterTurn)};
}

void FixedRippleSupport::MapQuarterCells(int32_t i, int32_t up, int32_t down, bool upper, bool lower)
{
    CoordinateMap& map = *coordinateMap;
    const int32_t cx = centerColumn;
    const int32_t L = polarTable->rowLength[i];
    const int32_t first = std::max(cx + 1 - L, 0);
    const int32_t last = std::min(W, cx + L);
    if (upper) {
        map.rowFirst[up] = first;
        map.rowLast[up] = last;
        map.rowActive[up] = 1;
    }
    if (lower) {
        map.rowFirst[down] = first;
        map.rowLast[down] = last;
        map.rowActive[down] = 1;
    }
    if (!hasDisplacement)
        return;
    const int32_t right = std::min(L, W - cx);
    const int32_t left = std::min(L, cx + 1);
    const int32_t n = std::min(right, left);
    const RippleCell* polar = polarTable->Row(i);
    // The stretched cases' own shifts, or the circular case's from the profiles.
    const RippleCell* shift = displacementTable ? displacementTable->Row(i) : nullptr;
    const RippleCellSines* sines = cellSines != nullptr ? cellSines + ptrdiff_t(i) * cols : nullptr;
    MappedPoint* rowUp = upper ? map.Row(up) : nullptr;
    MappedPoint* rowDown = lower ? map.Row(down) : nullptr;
    // {v, h} of the centre twice; the offsets' lanes {A.v, A.h, B.v, B.h} turned into
    // {-A.v, A.h, B.v, -B.h}, whose sum with the centre is the right-hand points (upper, lower) and
    // whose difference from it the left-hand ones (lower, upper).
    const __m128i centre = _mm_setr_epi32(centerRow24, centerColumn24, centerRow24, centerColumn24);
    if (shift == nullptr && sines != nullptr && angularFlat) {
        const int32_t* radial = radialShift.items;
        if (upper && lower)
            MapUnturnedCells<true, true>(polar, sines, radial, rowUp, rowDown, cx, right, left, centre);
        else if (upper)
            MapUnturnedCells<true, false>(polar, sines, radial, rowUp, rowDown, cx, right, left, centre);
        else
            MapUnturnedCells<false, true>(polar, sines, radial, rowUp, rowDown, cx, right, left, centre);
        return;
    }
    const __m128i flip = _mm_setr_epi32(-1, 0, 0, -1);
    const int32_t longer = std::max(right, left);
    for (int32_t k = 0; k < longer; ++k) {
        const int32_t d = polar[k].first;
        const int32_t radial = shift ? shift[k].first : InterpolateDegrees(radialShift.items, d);
        const int64_t turn = shift ? shift[k].second : InterpolateDegrees(angularShift.items, d);
        const int32_t r = d + radial;
        const int64_t theta = polar[k].second;
        const bool both = k < n;
        const bool rightSide = both || right > n;
        const bool leftSide = both || right <= n;
        __m128i offsets;
        if (turn == 0 && sines != nullptr) {
            offsets = OffsetLanes(r, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sines + k)));
        } else {
            const MappedPoint A = PolarToOffset(r, theta + turn);
            const MappedPoint B = PolarToOffset(r, kHalfTurn - theta + turn);
            offsets = _mm_setr_epi32(A.v, A.h, B.v, B.h);
        }
        const __m128i turned = _mm_sub_epi32(_mm_xor_si128(offsets, flip), flip);
        const __m128i rightPoints = _mm_add_epi32(centre, turned);
        const __m128i leftPoints = _mm_sub_epi32(centre, turned);
        if (rightSide) {
            if (upper)
                StoreLowPoint(rowUp + cx + 1 + k, rightPoints);
            if (lower)
                StoreHighPoint(rowDown + cx + 1 + k, rightPoints);
        }
        if (leftSide) {
            if (lower)
                StoreLowPoint(rowDown + cx - k, leftPoints);
            if (upper)
                StoreHighPoint(rowUp + cx - k, leftPoints);
        }
    }
}

void FixedRippleSupport::MapRowPair(int32_t i, int32_t up, int32_t down)
{
    MapQuarterCells(i, up, down, true, true);
}

void FixedRippleSupport::MapUpperRow(int32_t i, int32_t up)
{
    MapQuarterCells(i, up, 0, true, false);
}

void FixedRippleSupport::MapLowerRow(int32_t i, int32_t down)
{
    MapQuarterCells(i, 0, down, false, true);
}

bool FixedRippleSupport::ObliqueSpan(int32_t i, bool upper, int32_t* first, int32_t* last) const
{
    const int32_t low = ring->spanLow[i];
    const int32_t high = ring->spanHigh[i];
    if (upper) {
        *first = low - widthMinusCentre;
        *last = high - widthMinusCentre;
    } else {
        *first = widthPlusCentre + 1 - high;
        *last = widthPlusCentre + 1 - low;
    }
    if (*last < 0 || *first > W)
        return false;
    *first = std::max(*first, 0);
    *last = std::min(*last, W);
    return true;
}

void FixedRippleSupport::MapObliqueCells(int32_t i, int32_t up, int32_t down, bool upper, bool lower)
{
    CoordinateMap& map = *coordinateMap;
    int32_t upFirst = 0, upLast = -1, downFirst = 0, downLast = -1;
    const bool writeUp = upper && ObliqueSpan(i, true, &upFirst, &upLast);
    const bool writeDown = lower && ObliqueSpan(i, false, &downFirst, &downLast);
    if (writeUp) {
        map.rowFirst[up] = upFirst;
        map.rowLast[up] = upLast;
        map.rowActive[up] = 1;
    }
    if (writeDown) {
        map.rowFirst[down] = downFirst;
        map.rowLast[down] = downLast;
        map.rowActive[down] = 1;
    }
    if (!hasDisplacement || (!writeUp && !writeDown))
        return;
    const RippleCell* polar = polarTable->Row(i);
    const RippleCell* shift = displacementTable->Row(i);
    MappedPoint* rowUp = writeUp ? map.Row(up) : nullptr;
    MappedPoint* rowDown = writeDown ? map.Row(down) : nullptr;
    const int32_t cy24 = centerRow24;
    const int32_t cx24 = centerColumn24;
    for (int32_t j = ring->spanLow[i]; j <= ring->spanHigh[i]; ++j) {
        const int32_t upColumn = j - widthMinusCentre;
        const int32_t downColumn = widthPlusCentre + 1 - j;
        const bool inUp = writeUp && upColumn >= upFirst && upColumn <= upLast;
        const bool inDown = writeDown && downColumn >= downFirst && downColumn <= downLast;
        if (!inUp && !inDown)
            continue;
        const MappedPoint A =
            PolarToOffset(polar[j].first + shift[j].first, int64_t(polar[j].second) + shift[j].second);
        if (inUp)
            rowUp[upColumn] = MappedPoint{cy24 - A.v, cx24 + A.h};
        if (inDown)
            rowDown[downColumn] = MappedPoint{cy24 + A.v, cx24 - A.h};
    }
}

void FixedRippleSupport::MapRowPairOblique(int32_t i, int32_t up, int32_t down)
{
    MapObliqueCells(i, up, down, true, true);
}

void FixedRippleSupport::MapUpperRowOblique(int32_t i, int32_t up)
{
    MapObliqueCells(i, up, 0, true, false);
}

void FixedRippleSupport::MapLowerRowOblique(int32_t i, int32_t down)
{
    MapObliqueCells(i, 0, down, false, true);
}

int32_t FixedRippleSupport::LightValue(int32_t front, int32_t back, int32_t phi) const
{
    const WaveLight& light = *waveLight;
    if (!light.angularOn)
        return front;
    if (phi < 0 || phi > kFullTurn)
        phi = WrapModulo(phi, kFullTurn);
    const int32_t pick = light.facesLight[phi >> 8] ? front : back;
    const int32_t gain = InterpolateDegrees(light.angularGain, phi);
    return int32_t((int64_t(pick) * gain) >> 16);
}

void FixedRippleSupport::LightQuarterCells(int32_t i, int32_t up, int32_t down, bool upper, bool lower,
                                           bool fromCells)
{
    const int32_t cx = centerColumn;
    const int32_t L = polarTable->rowLength[i];
    const int32_t right = std::min(L, W - cx);
    const int32_t left = std::min(L, cx + 1);
    const int32_t n = std::min(right, left);
    const RippleCell* polar = polarTable->Row(i);
    int32_t* rowUp = upper ? lightMap->Row(up) : nullptr;
    int32_t* rowDown = lower ? lightMap->Row(down) : nullptr;
    const ptrdiff_t cellBase = ptrdiff_t(i) * cols;
    const int32_t longer = std::max(right, left);
    for (int32_t k = 0; k < longer; ++k) {
        int32_t front, back;
        if (fromCells) {
            front = lightCells->first[cellBase + k];
            back = lightCells->second[cellBase + k];
        } else {
            front = InterpolateDegrees(frontLight.items, polar[k].first);
            back = InterpolateDegrees(backLight.items, polar[k].first);
        }
        const int32_t theta = polar[k].second;
        const bool both = k < n;
        const bool rightSide = both || right > n;
        const bool leftSide = both || right <= n;
        if (rightSide) {
            if (upper)
                rowUp[cx + 1 + k] = LightValue(front, back, theta);
            if (lower)
                rowDown[cx + 1 + k] = LightValue(front, back, kFullTurn - theta);
        }
        if (leftSide) {
            if (upper)
                rowUp[cx - k] = LightValue(front, back, kHalfTurn - theta);
            if (lower)
                rowDown[cx - k] = LightValue(front, back, theta + kHalfTurn);
        }
    }
}

void FixedRippleSupport::LightRowPair(int32_t i, int32_t up, int32_t down)
{
    LightQuarterCells(i, up, down, true, true, false);
}

void FixedRippleSupport::LightUpperRow(int32_t i, int32_t up)
{
    LightQuarterCells(i, up, 0, true, false, false);
}

void FixedRippleSupport::LightLowerRow(int32_t i, int32_t down)
{
    LightQuarterCells(i, 0, down, false, true, false);
}

void FixedRippleSupport::LightRowPairStretched(int32_t i, int32_t up, int32_t down)
{
    LightQuarterCells(i, up, down, true, true, true);
}

void FixedRippleSupport::LightUpperRowStretched(int32_t i, int32_t up)
{
    LightQuarterCells(i, up, 0, true, false, true);
}

void FixedRippleSupport::LightLowerRowStretched(int32_t i, int32_t down)
{
    LightQuarterCells(i, 0, down, false, true, true);
}

uint8_t FixedRippleSupport::LightObliqueCells(int32_t i, int32_t up, int32_t down, bool upper, bool lower)
{
    int32_t upFirst = 0, upLast = -1, downFirst = 0, downLast = -1;
    const bool writeUp = upper && ObliqueSpan(i, true, &upFirst, &upLast);
    const bool writeDown = lower && ObliqueSpan(i, false, &downFirst, &downLast);
    int32_t* rowUp = writeUp ? lightMap->Row(up) : nullptr;
    int32_t* rowDown = writeDown ? lightMap->Row(down) : nullptr;
    if (writeUp)
        std::memset(rowUp, 0, size_t(W + 1) * sizeof(int32_t));
    if (writeDown)
        std::memset(rowDown, 0, size_t(W + 1) * sizeof(int32_t));
    if (!writeUp && !writeDown)
        return 0;
    const RippleCell* polar = polarTable->Row(i);
    const ptrdiff_t cellBase = ptrdiff_t(i) * cols;
    for (int32_t j = ring->spanLow[i]; j <= ring->spanHigh[i]; ++j) {
        const int32_t upColumn = j - widthMinusCentre;
        const int32_t downColumn = widthPlusCentre + 1 - j;
        const bool inUp = writeUp && upColumn >= upFirst && upColumn <= upLast;
        const bool inDown = writeDown && downColumn >= downFirst && downColumn <= downLast;
        if (!inUp && !inDown)
            continue;
        const int32_t front = lightCells->first[cellBase + j];
        const int32_t back = lightCells->second[cellBase + j];
        const int32_t theta = polar[j].second;
        if (inUp)
            rowUp[upColumn] = LightValue(front, back, theta);
        if (inDown)
            rowDown[downColumn] = LightValue(front, back, theta < kHalfTurn ? theta + kHalfTurn : theta - kHalfTurn);
    }
    return uint8_t((writeUp ? 1 : 0) | (writeDown ? 2 : 0));
}

uint8_t FixedRippleSupport::LightRowPairOblique(int32_t i, int32_t up, int32_t down)
{
    return LightObliqueCells(i, up, down, true, true);
}

uint8_t FixedRippleSupport::LightUpperRowOblique(int32_t i, int32_t up)
{
    return LightObliqueCells(i, up, 0, true, false);
}

uint8_t FixedRippleSupport::LightLowerRowOblique(int32_t i, int32_t down)
{
    return LightObliqueCells(i, 0, down, false, true);
}
