#include "effects/pageturn/PageTurnEffect.h"

#include "base/Host.h"
#include "effects/pageturn/PageTurnProfiles.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/JobBatch.h"
#include "imaging/LookupTables.h"
#include "imaging/PixWorld.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace {

const float kPi = 3.14159265358979f;
const int32_t kRowGroups = 16;
const int32_t kPageTurnRun = 64;   // pixels placed before they are sampled
const int32_t kPageTurnBand = 16;  // rows rendered together run by run

inline uint32_t Byte(uint32_t p, int shift)
{
    return (p >> shift) & 255u;
}

// A over B, both with their own alpha.
inline uint32_t Over(uint32_t a, uint32_t b)
{
    const uint32_t aa = a >> 24;
    const uint32_t ba = b >> 24;
    if (aa == 0)
        return b;
    if (aa == 255 || ba == 0)
        return a;
    uint32_t out = 0;
    if (ba == 255) {
        for (int s = 0; s < 24; s += 8) {
            const int32_t ac = int32_t(Byte(a, s)), bc = int32_t(Byte(b, s));
            out |= (uint32_t(bc + (((ac - bc) * int32_t(aa)) >> 8)) & 255u) << s;
        }
        return out | 0xFF000000u;
    }
    const uint32_t w = ((255u - aa) * ba) >> 8;
    const uint32_t alpha = (aa + w) & 255u;  // 1..254: aa is 1..254 here
    for (int s = 0; s < 24; s += 8)
        out |= (((Byte(a, s) * aa + Byte(b, s) * w) / alpha) & 255u) << s;
    return out | alpha << 24;
}

// Rows of a face image by address: row r (0 = top) starts at first + r * step.
struct FaceRows {
    const uint8_t* first;
    ptrdiff_t step;
    int32_t width, height;

    explicit FaceRows(const PixWorld* image)
        : first(image->HasPixels() && image->Height() > 0 ? image->RowBase(0) : nullptr), step(image->RowStep()),
          width(image->Width()), height(image->Height())
    {
    }
    // Asks the cache for the pixel at row and column (1-based) and the one below, held to the
    // image; reads nothing.
    void Prefetch(int32_t row, int32_t column) const
    {
        if (first == nullptr || width <= 0 || height <= 0)
            return;
        const int32_t r = row < 1 ? 1 : (row > height ? height : row);
        const int32_t c = column < 1 ? 1 : (column > width ? width : column);
        const uint8_t* p = first + (r - 1) * step + ptrdiff_t(c - 1) * 4;
        _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
        if (r < height)
            _mm_prefetch(reinterpret_cast<const char*>(p + step), _MM_HINT_T0);
    }
    // Whether rows r, r + 1 and columns c, c + 1 (1-based) all lie inside.
    bool Holds2x2(int32_t r, int32_t c) const
    {
        return first != nullptr && r >= 1 && r < height && c >= 1 && c < width;
    }
    // Row and column 1-based; outside the page the nearest edge pixel with alpha 0.
    uint32_t Fetch(int32_t row, int32_t column) const
    {
        if (first == nullptr || width <= 0)
            return 0;
        if (uint32_t(row - 1) < uint32_t(height) && uint32_t(column - 1) < uint32_t(width))
            return reinterpret_cast<const uint32_t*>(first + (row - 1) * step)[column - 1];
        const int32_t r = row < 1 ? 1 : (row > height ? height : row);
        const int32_t c = column < 1 ? 1 : (column > width ? width : column);
        return reinterpret_cast<const uint32_t*>(first + (r - 1) * step)[c - 1] & 0x00FFFFFFu;
    }
};

// Nearest 16.16 value, halves up, without a library call.
inline int32_t RoundToFixed16(float v)
{
    const double t = double(v) * 65536.0 + 0.5;
    int32_t i = int32_t(t);
    if (double(i) > t)
        --i;
    return i;
}

// The four channels of a pixel in 32-bit lanes.
inline __m128i Channels(uint32_t p)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), zero), zero);
}

// Lanes of 0..255 back into a pixel (larger values saturate, smaller give 0).
inline uint32_t Pack(__m128i channels)
{
    const __m128i words = _mm_packs_epi32(channels, channels);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// Low 32 bits of the lanes' products (SSE2 has no pmulld).
inline __m128i MultiplyLow(__m128i a, __m128i b)
{
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

// a + ((b - a) f >> 16) per channel: the differences are within 255 and f below 2^16, so the
// products fit 32 bits and each result lies between its a and b.
inline __m128i Blend(__m128i a, __m128i b, __m128i f)
{
    return _mm_add_epi32(a, _mm_srai_epi32(MultiplyLow(_mm_sub_epi32(b, a), f), 16));
}

inline uint32_t Bilinear(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, int32_t fx, int32_t fy)
{
    const __m128i wx = _mm_set1_epi32(fx);
    const __m128i top = Blend(Channels(p00), Channels(p01), wx);
    const __m128i bottom = Blend(Channels(p10), Channels(p11), wx);
    return Pack(Blend(top, bottom, _mm_set1_epi32(fy)));
}

// Lanes of a where mask is set, else of b.
inline __m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Lanes held to lo..hi (SSE2 has no pminsd).
inline __m128i ClampLanes(__m128i v, int32_t lo, int32_t hi)
{
    const __m128i high = _mm_set1_epi32(hi), low = _mm_set1_epi32(lo);
    v = Select(_mm_cmpgt_epi32(v, high), high, v);
    return Select(_mm_cmplt_epi32(v, low), low, v);
}

// SaturatingTrunc(double(v)) lane by lane: no number gives 0, 2^31 and above the largest int32
// (the truncation gives the smallest there, as for -2^31 and below).
inline __m128i SaturatingTruncLanes(__m128 v)
{
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128i big = _mm_castps_si128(_mm_cmple_ps(_mm_set1_ps(2147483648.0f), v));
    const __m128i number = _mm_castps_si128(_mm_cmpord_ps(v, v));
    return _mm_and_si128(number, Select(big, _mm_set1_epi32(INT32_MAX), t));
}

// a + ((b - a) f >> 16) on 16-bit lanes, f 0..65535 given as its low 16 bits with fHigh all ones
// where f is 32768 or more: the signed high product then comes out d lower, which fHigh gives back.
// Differences within 255 keep the products in 32 bits, so each lane is Blend's to the bit.
inline __m128i BlendWords(__m128i a, __m128i b, __m128i f, __m128i fHigh)
{
    const __m128i d = _mm_sub_epi16(b, a);
    return _mm_add_epi16(a, _mm_add_epi16(_mm_mulhi_epi16(d, f), _mm_and_si128(d, fHigh)));
}

// Bilinear's colour lanes (0..255 in 16-bit words, the pixel in the low four) of the four pixels
// at row r, column c and the next ones, all inside the image: two eight-byte reads.
inline __m128i BilinearWordsInside(const FaceRows& face, int32_t r, int32_t c, int32_t fx, int32_t fy)
{
    const uint8_t* p = face.first + (r - 1) * face.step + ptrdiff_t(c - 1) * 4;
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + face.step)), zero);
    // Left pixels of both rows against the right ones: the two across blends in one.
    const __m128i across = BlendWords(_mm_unpacklo_epi64(upper, lower), _mm_unpackhi_epi64(upper, lower),
                                      _mm_set1_epi16(int16_t(fx)), _mm_set1_epi16(int16_t(-(fx >> 15))));
    return BlendWords(across, _mm_unpackhi_epi64(across, across), _mm_set1_epi16(int16_t(fy)),
                      _mm_set1_epi16(int16_t(-(fy >> 15))));
}

// A sample at a place in whole pixels (draft) or in 16.16 (best, bilinear).
inline uint32_t SampleAt(const FaceRows& face, bool best, int32_t u, int32_t v)
{
    if (!best)
        return face.Fetch(v, u);
    const int32_t c = u >> 16, r = v >> 16;
    const int32_t fx = u & 65535, fy = v & 65535;
    if (face.Holds2x2(r, c)) {
        const __m128i words = BilinearWordsInside(face, r, c, fx, fy);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }
    const uint32_t p00 = face.Fetch(r, c);
    if (fx == 0 && fy == 0)
        return p00;
    return Bilinear(p00, face.Fetch(r, c + 1), face.Fetch(r + 1, c), face.Fetch(r + 1, c + 1), fx, fy);
}

inline uint32_t Sample(const FaceRows& face, bool best, float x, float y)
{
    if (!best)
        return SampleAt(face, false, int32_t(x), int32_t(y));
    return SampleAt(face, true, RoundToFixed16(x), RoundToFixed16(y));
}

// Four places in the sampling's form: truncated to whole pixels (draft), or RoundToFixed16 on each
// lane with the same double steps (best).
inline __m128i PlacesInLanes(__m128 v, bool best)
{
    if (!best)
        return _mm_cvttps_epi32(v);
    const __m128d unit = _mm_set1_pd(65536.0), half = _mm_set1_pd(0.5);
    const __m128d t0 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(v), unit), half);
    const __m128d t1 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), unit), half);
    __m128i i0 = _mm_cvttpd_epi32(t0);
    __m128i i1 = _mm_cvttpd_epi32(t1);
    // One less where the truncation went up (t below 0): the masks' low halves are -1 there.
    const __m128i up0 = _mm_castpd_si128(_mm_cmplt_pd(t0, _mm_cvtepi32_pd(i0)));
    const __m128i up1 = _mm_castpd_si128(_mm_cmplt_pd(t1, _mm_cvtepi32_pd(i1)));
    i0 = _mm_add_epi32(i0, _mm_shuffle_epi32(up0, _MM_SHUFFLE(3, 3, 2, 0)));
    i1 = _mm_add_epi32(i1, _mm_shuffle_epi32(up1, _MM_SHUFFLE(3, 3, 2, 0)));
    return _mm_unpacklo_epi64(i0, i1);
}

// A face sample p shaded by amount: the back lightened and faded by the turned part's opacity,
// the front darkened; then the coverage.
inline uint32_t ShadePixel(uint32_t p, bool useBack, int16_t opacity, uint32_t coverage, int32_t amount)
{
    uint32_t alpha = p >> 24;
    // Each colour channel moved by amount and held to 0..255 (the packs saturate).
    const __m128i moved = useBack ? _mm_add_epi32(Channels(p), _mm_set1_epi32(amount))
                                  : _mm_sub_epi32(Channels(p), _mm_set1_epi32(amount));
    const uint32_t colour = Pack(moved) & 0x00FFFFFFu;
    if (useBack && opacity < 255)
        alpha = (alpha * uint32_t(opacity)) >> 8;
    if (coverage < 255)
        alpha = (alpha * coverage) >> 8;
    return colour | alpha << 24;
}

// A face sample shaded; without a face point, transparent black.
inline uint32_t Shade(const FaceRows& face, bool useBack, bool best, int16_t opacity, uint32_t coverage, bool has,
                      float x, float y, int32_t amount)
{
    return has ? ShadePixel(Sample(face, best, x, y), useBack, opacity, coverage, amount) : 0;
}

}  // namespace

void PageTurnLine::Run()
{
    effect->RenderRows(firstY, lastY);
}

PageTurnEffect::PageTurnEffect(Host* host, int16_t quality_, PixWorld* front_, PixWorld* back_, PixWorld* result_,
                               float lightPercent, float shadePercent, float transparency, float offset,
                               float direction, float radiusPercent)
    : HostDependent(host), front(front_), back(back_), result(result_), rowCount(front_->Height() + 1),
      columnCount(front_->Width() + 1), quality(quality_)
{
    if (host->GetWorkerPool() != nullptr)
        lines.reset(new PageTurnLine[kRowGroups]);
    light = lightPercent * 0.01f;
    shade = shadePercent * 0.01f;
    int32_t drop = SaturatingTrunc(double(transparency * 2.555f));
    opacity = int16_t(255 - drop);
    if (opacity < 0)
        opacity = 0;
    else if (opacity > 255)
        opacity = 255;
    maxX = float(columnCount);
    maxY = float(rowCount);
    mLightProfile = PageTurnLightProfile();
    mShadeProfile = PageTurnShadeProfile();
    SetGeometry(offset, direction, radiusPercent, host->IsFieldRendering());
    gArcSinTable.BuildArcSinTable();
}

PageTurnEffect::~PageTurnEffect() = default;

void PageTurnEffect::SetGeometry(float offset, float direction, float radiusPercent, bool field)
{
    // Values that are no number leave the page flat and unturned rather than undefined.
    if (!std::isfinite(offset))
        offset = 0.0f;
    if (!std::isfinite(direction))
        direction = 0.0f;
    if (!std::isfinite(radiusPercent))
        radiusPercent = 0.0f;
    const float s = field ? 2.0f : 1.0f;
    const float a = kPi * direction / 180.0f;
    const float w1 = float(columnCount);
    const float h1 = float(rowCount);
    Matrix3::SetIdentity(toCurl);
    toCurl.Translate(-w1 / 2.0f, -h1 / 2.0f);
    toCurl.Scale(1.0f / s, 1.0f);
    toCurl.Rotate(a);
    toPage = toCurl;
    toPage.Invert();  // translation, scaling by 1 or 1/2 and rotation: always invertible
    const float diagonal = std::sqrt(w1 * w1 + (h1 / s) * (h1 / s));
    const float half = diagonal / 2.0f;
    radius = half * radiusPercent * 0.01f;
    quarter = 2.0f * kPi * radius * 0.25f;
    if (radius != 0.0f)
        inverseRadius = 1.0f / radius;
    fold = half - (diagonal + radius) * offset * 0.01f;
}

bool PageTurnEffect::Render()
{
    Host* host = GetHost();
    const int32_t rows = rowCount - 1;
    static WorkCost cost;
    JobBatch batch(lines ? host->GetWorkerPool() : nullptr, cost, int64_t(rows) * columnCount);
    if (!batch.HasPool()) {
        bool finished = true;
        batch.DoHere([&] {
            // Still asked before each row: a band renders the rows asked for before a stop.
            for (int32_t top = 1; top <= rows && finished; top += kPageTurnBand) {
                int32_t bottom = top;
                for (; bottom <= rows && bottom < top + kPageTurnBand; ++bottom)
                    if (host->CheckAbort(0, 0) != 0) {
                        finished = false;
                        break;
                    }
                if (bottom > top)
                    RenderRows(top, bottom - 1);
            }
        });
        return finished;
    }
    // A job per row costs more to hand over than the row takes: rows go in one group per share,
    // the first one rendered here once the others are posted.
    const int32_t shares = batch.Shares() < kRowGroups ? batch.Shares() : kRowGroups;
    const int32_t groups = rows < shares ? rows : shares;
    bool finished = true;
    int32_t next = 1;
    for (int32_t g = 0; g < groups; ++g) {
        PageTurnLine& job = lines[g];
        job.effect = this;
        job.firstY = next;
        job.lastY = next + (rows - next + 1) / (groups - g) - 1;
        next = job.lastY + 1;
    }
    for (int32_t g = 1; g < groups; ++g) {
        if (host->CheckAbort(0, 0) != 0) {
            finished = false;
            break;
        }
        if (!batch.Post(&lines[g]))
            batch.RunHere(&lines[g]);
    }
    if (finished && groups > 0)
        batch.RunHere(&lines[0]);
    batch.Wait();
    return finished;
}

void PageTurnEffect::RenderRun(int32_t y, int32_t first, int32_t count, uint32_t* row) const
{
    // First where each pixel samples its faces, four pixels at once with the float operations the
    // transforms do one at a time, then the samples.
    const float r = radius;
    const FaceRows frontRows(front), backRows(back);
    const bool best = quality == 2;
    // A flat pixel's front is its own front pixel while the 16.16 rounding of its place is exact.
    const bool plainFlat = columnCount <= 32768 && rowCount <= 32768;
    const float fy = float(y);
    const __m128 zero = _mm_setzero_ps();
    const __m128 curlXX = _mm_set1_ps(toCurl.m[0][0]), curlXY = _mm_set1_ps(toCurl.m[0][1]);
    const __m128 curlRowX = _mm_set1_ps(fy * toCurl.m[1][0]), curlRowY = _mm_set1_ps(fy * toCurl.m[1][1]);
    const __m128 curlX0 = _mm_set1_ps(toCurl.m[2][0]), curlY0 = _mm_set1_ps(toCurl.m[2][1]);
    const __m128 pageXX = _mm_set1_ps(toPage.m[0][0]), pageXY = _mm_set1_ps(toPage.m[0][1]);
    const __m128 pageYX = _mm_set1_ps(toPage.m[1][0]), pageYY = _mm_set1_ps(toPage.m[1][1]);
    const __m128 pageX0 = _mm_set1_ps(toPage.m[2][0]), pageY0 = _mm_set1_ps(toPage.m[2][1]);
    const __m128 foldV = _mm_set1_ps(fold), radiusV = _mm_set1_ps(r);
    const __m128 flatBack = _mm_set1_ps(fold + 2.0f * quarter);
    const __m128 curlBack = _mm_set1_ps(fold + quarter);
    const __m128 halfPi = _mm_set1_ps(kPi / 2.0f);
    const __m128 one = _mm_set1_ps(1.0f), inverseRadiusV = _mm_set1_ps(inverseRadius);
    const __m128 lightV = _mm_set1_ps(light), shadeV = _mm_set1_ps(shade);
    const __m128 left = _mm_set1_ps(minX), right = _mm_set1_ps(maxX);
    const __m128 top = _mm_set1_ps(minY), bottom = _mm_set1_ps(maxY);
    // Outside the page: !(x < minX || x >= maxX || y < minY || y >= maxY), no number inside.
    auto outside = [&](__m128 px, __m128 py) {
        return _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(px, left), _mm_cmple_ps(right, px)),
                         _mm_or_ps(_mm_cmplt_ps(py, top), _mm_cmple_ps(bottom, py)));
    };
    enum : uint8_t { kBeyond = 1, kFlat = 2, kHasBack = 4, kHasFront = 8 };
    alignas(16) int32_t backU[kPageTurnRun], backV[kPageTurnRun], frontU[kPageTurnRun], frontV[kPageTurnRun];
    alignas(16) int32_t lightAmount[kPageTurnRun], shadeAmount[kPageTurnRun], coverage[kPageTurnRun];
    uint8_t state[kPageTurnRun];
    for (int32_t k = 0; k < count; k += 4) {
        const __m128 x = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first + k), _mm_setr_epi32(0, 1, 2, 3)));
        const __m128 curlX = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, curlXX), curlRowX), curlX0);
        const __m128 curlY = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, curlXY), curlRowY), curlY0);
        const __m128 d = _mm_sub_ps(curlX, foldV);
        const __m128 flat = _mm_cmple_ps(d, zero);
        const __m128 beyond = _mm_andnot_ps(flat, _mm_cmplt_ps(radiusV, d));
        // Neither flat nor beyond: on the curl (a distance that is no number too).
        const int curled = ~_mm_movemask_ps(_mm_or_ps(flat, beyond)) & 15;
        const int beyondBits = _mm_movemask_ps(beyond);
        if (beyondBits == 15) {
            // Past the curl: the page has gone, nothing to sample.
            for (int j = 0; j < 4; ++j)
                state[k + j] = kBeyond;
            continue;
        }
        __m128 s1 = zero;
        __m128 s2 = _mm_sub_ps(flatBack, d);
        for (int j = 0; j < 4; ++j) {
            lightAmount[k + j] = 0;
            shadeAmount[k + j] = 0;
            coverage[k + j] = 255;
        }
        if (curled != 0) {
            const __m128 onCurl = _mm_andnot_ps(_mm_or_ps(flat, beyond), _mm_castsi128_ps(_mm_set1_epi32(-1)));
            // The edge ramp where e = r - d is at most 1 (and r > d): 255 e truncated.
            const __m128 e = _mm_sub_ps(radiusV, d);
            const __m128 ramp = _mm_and_ps(onCurl, _mm_and_ps(_mm_cmple_ps(e, one), _mm_cmplt_ps(d, radiusV)));
            const __m128i rampCoverage = _mm_cvttps_epi32(_mm_mul_ps(_mm_set1_ps(255.0f), e));
            _mm_store_si128(reinterpret_cast<__m128i*>(coverage + k),
                            Select(_mm_castps_si128(ramp), rampCoverage, _mm_set1_epi32(255)));
            const __m128 ratio = _mm_mul_ps(d, inverseRadiusV);
            // A radius of next to nothing gives ratios far past 1 (or none at all): the
            // indices are held to the tables either way.
            const __m128i t = SaturatingTruncLanes(
                _mm_mul_ps(_mm_mul_ps(_mm_add_ps(ratio, one), _mm_set1_ps(200.0f)), _mm_set1_ps(65536.0f)));
            alignas(16) int32_t index[4], fraction[4], place[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(index), ClampLanes(_mm_srai_epi32(t, 16), 0, 400));
            _mm_store_si128(reinterpret_cast<__m128i*>(fraction),
                            _mm_srli_epi32(_mm_and_si128(t, _mm_set1_epi32(65535)), 8));
            // int16_t of the truncation, then held to the profiles.
            const __m128i wide = SaturatingTruncLanes(_mm_mul_ps(_mm_set1_ps(1024.0f), ratio));
            _mm_store_si128(reinterpret_cast<__m128i*>(place),
                            ClampLanes(_mm_srai_epi32(_mm_slli_epi32(wide, 16), 16), 0,
                                       kPageTurnProfileEntries - 1));
            const int32_t* arcSin = gArcSinTable.value;
            int32_t value[4] = {0, 0, 0, 0};
            float lightLevel[4] = {0.0f, 0.0f, 0.0f, 0.0f}, shadeLevel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int j = 0; j < 4; ++j) {
                if ((curled >> j & 1) == 0)
                    continue;
                const int32_t f = fraction[j];
                value[j] = (f * arcSin[index[j] + 1] + (256 - f) * arcSin[index[j]]) >> 8;
                lightLevel[j] = mLightProfile[place[j]];
                shadeLevel[j] = mShadeProfile[place[j]];
            }
            const __m128 angle = _mm_div_ps(
                _mm_cvtepi32_ps(_mm_setr_epi32(value[0], value[1], value[2], value[3])), _mm_set1_ps(65536.0f));
            const __m128i lit = _mm_cvttps_epi32(
                _mm_mul_ps(lightV, _mm_setr_ps(lightLevel[0], lightLevel[1], lightLevel[2], lightLevel[3])));
            const __m128i shaded = _mm_cvttps_epi32(
                _mm_mul_ps(shadeV, _mm_setr_ps(shadeLevel[0], shadeLevel[1], shadeLevel[2], shadeLevel[3])));
            const __m128i curlMask = _mm_castps_si128(onCurl);
            _mm_store_si128(reinterpret_cast<__m128i*>(lightAmount + k), _mm_and_si128(curlMask, lit));
            _mm_store_si128(reinterpret_cast<__m128i*>(shadeAmount + k), _mm_and_si128(curlMask, shaded));
            s1 = _mm_add_ps(foldV, _mm_mul_ps(radiusV, angle));
            const __m128 s2Curl = _mm_add_ps(curlBack, _mm_mul_ps(radiusV, _mm_sub_ps(halfPi, angle)));
            s2 = _mm_or_ps(_mm_and_ps(onCurl, s2Curl), _mm_andnot_ps(onCurl, s2));
        }
        const __m128 curlYX = _mm_mul_ps(curlY, pageYX), curlYY = _mm_mul_ps(curlY, pageYY);
        const __m128 bx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s2, pageXX), curlYX), pageX0);
        const __m128 by = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s2, pageXY), curlYY), pageY0);
        // The front's place matters on the curl only.
        __m128 fx = zero, fyv = zero;
        __m128 frontOutLanes = _mm_castsi128_ps(_mm_set1_epi32(-1));
        if (curled != 0) {
            fx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s1, pageXX), curlYX), pageX0);
            fyv = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s1, pageXY), curlYY), pageY0);
            frontOutLanes = outside(fx, fyv);
        }
        const __m128 backOutLanes = outside(bx, by);
        const int frontOut = _mm_movemask_ps(frontOutLanes);
        const int backOut = _mm_movemask_ps(backOutLanes);
        const int backReads = ~(backOut | beyondBits) & 15;
        const int frontReads = curled & ~frontOut & 15;
        // Places only for the faces some pixel of the four reads (a flat pixel's front is its
        // own pixel).
        if (backReads != 0) {
            _mm_store_si128(reinterpret_cast<__m128i*>(backU + k), PlacesInLanes(bx, best));
            _mm_store_si128(reinterpret_cast<__m128i*>(backV + k), PlacesInLanes(by, best));
        }
        if (frontReads != 0) {
            _mm_store_si128(reinterpret_cast<__m128i*>(frontU + k), PlacesInLanes(fx, best));
            _mm_store_si128(reinterpret_cast<__m128i*>(frontV + k), PlacesInLanes(fyv, best));
        }
        // The faces are read along a slant, a row of the image per pixel or so: the rows the
        // samples will read are asked for now, a run ahead of the reads.
        const int whole = best ? 16 : 0;
        for (int j = 0; j < 4; ++j) {
            if ((backReads >> j & 1) != 0)
                backRows.Prefetch(backV[k + j] >> whole, backU[k + j] >> whole);
            if ((frontReads >> j & 1) != 0)
                frontRows.Prefetch(frontV[k + j] >> whole, frontU[k + j] >> whole);
        }
        // The four states from the lane masks, packed to bytes.
        const __m128i states = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_castps_si128(beyond), _mm_set1_epi32(kBeyond)),
                         _mm_and_si128(_mm_castps_si128(flat), _mm_set1_epi32(kFlat | kHasFront))),
            _mm_or_si128(_mm_andnot_si128(_mm_castps_si128(backOutLanes), _mm_set1_epi32(kHasBack)),
                         _mm_andnot_si128(_mm_castps_si128(frontOutLanes), _mm_set1_epi32(kHasFront))));
        const __m128i words = _mm_packs_epi32(states, states);
        const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(state + k, &bytes, 4);
    }
    for (int32_t k = 0; k < count; ++k) {
        const int32_t x = first + k;
        const uint8_t s = state[k];
        if ((s & kBeyond) != 0) {
            row[x - 1] = 0;
            continue;
        }
        const uint32_t c = uint32_t(coverage[k]);
        const uint32_t backSample =
            (s & kHasBack) != 0
                ? ShadePixel(SampleAt(backRows, best, backU[k], backV[k]), true, opacity, c, lightAmount[k])
                : 0;
        // An opaque back hides the front whatever it holds.
        if (backSample >> 24 == 255) {
            row[x - 1] = backSample;
            continue;
        }
        uint32_t frontSample;
        if ((s & kFlat) != 0) {
            // Shade's sample of (x, y) unshaded and fully covered is the pixel itself.
            frontSample = plainFlat ? frontRows.Fetch(y, x)
                                    : Shade(frontRows, false, best, opacity, c, true, float(x), fy, 0);
        } else {
            frontSample = (s & kHasFront) != 0 ? ShadePixel(SampleAt(frontRows, best, frontU[k], frontV[k]), false,
                                                            opacity, c, shadeAmount[k])
                                                 : 0;
        }
        row[x - 1] = Over(backSample, frontSample);
    }
}

void PageTurnEffect::RenderRow(int32_t y, uint32_t* row) const
{
    for (int32_t first = 1; first < columnCount; first += kPageTurnRun)
        RenderRun(y, first, columnCount - first < kPageTurnRun ? columnCount - first : kPageTurnRun, row);
}

void PageTurnEffect::RenderRows(int32_t firstY, int32_t lastY) const
{
    // The curl reads its faces along a slant, about a row of the image per pixel: a band of rows
    // run by run reads the same lines of the faces again while they are still in the cache.
    for (int32_t top = firstY; top <= lastY; top += kPageTurnBand) {
        const int32_t bottom = lastY - top < kPageTurnBand ? lastY : top + kPageTurnBand - 1;
        for (int32_t first = 1; first < columnCount; first += kPageTurnRun) {
            const int32_t count = columnCount - first < kPageTurnRun ? columnCount - first : kPageTurnRun;
            for (int32_t y = top; y <= bottom; ++y)
                RenderRun(y, first, count, result->PixelRow(y - 1));
        }
    }
}

void PageTurnEffect::ShadeSample(bool useBack, uint32_t* out, bool has, float x, float y, int32_t amount) const
{
    *out = Shade(FaceRows(useBack ? back : front), useBack, quality == 2, opacity, *out >> 24, has, x, y, amount);
}

void PageTurnEffect::SampleFace(uint32_t* out, const PixWorld* image, float x, float y) const
{
    *out = Sample(FaceRows(image), quality == 2, x, y);
}

void PageTurnEffect::FetchPixel(uint32_t* out, const PixWorld* image, int32_t row, int32_t column) const
{
    *out = FaceRows(image).Fetch(row, column);
}
