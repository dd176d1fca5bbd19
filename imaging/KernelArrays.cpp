/*
 * Rounds, quantizes, scales, thins, blends and smooths plain arrays the caller owns. Nothing is
 * remembered between calls; picking values in rising order keeps its progress in the caller's
 * flags. The smoothers work from a copy, since results overwrite entries that later ones still
 * read, and leave the array unchanged when the copy cannot be allocated. Floats turned back into
 * integers truncate toward zero, so rounding happens only where a half is added first.
 */
#include "imaging/KernelArrays.h"

#include <cmath>
#include <memory>
#include <new>

// Snaps each entry to the nearest multiple of d, halves away from zero: with d = 10, 24 gives 20,
// 25 gives 30 and -25 gives -30.
void DivideRoundArray(int32_t* a, int32_t n, int32_t d)
{
    if (d == 0)
        return;
    const float fd = float(d);
    for (int32_t i = 0; i < n; ++i) {
        float q = float(a[i]) / fd;
        q = (q > 0.0f) ? q + 0.5f : q - 0.5f;
        a[i] = int32_t(q) * d;
    }
}

void QuantizeArrayLevels(int32_t* a, int32_t n, int32_t step)
{
    if (step < 1)
        return;
    const int32_t levels = 100 / step;
    // With n above levels the sampling stride n / levels exceeds 1, which keeps a[j + 1] below
    // inside the array.
    if (n <= levels)
        return;
    int32_t lev[101];
    lev[0] = 100;
    lev[levels] = 0;
    for (int32_t k = 1; k < levels; ++k) {
        float p = float(k * n) / float(levels);
        int32_t j = int32_t(p);
        float f = p - float(j);
        lev[k] = int32_t((1.0f - f) * float(a[j]) + f * float(a[j + 1]));
    }
    // An entry takes the first level whose midpoint with the next it exceeds. Levels 100, 80, 60,
    // 40, 0 have midpoints 90, 70, 50, 20, so 90 becomes 80 and 20 becomes 0.
    for (int32_t i = 0; i < n; ++i) {
        int32_t v = 0;
        for (int32_t k = 0; k < levels; ++k) {
            if (a[i] > (lev[k] + lev[k + 1]) / 2) {
                v = lev[k];
                break;
            }
        }
        a[i] = v;
    }
}

void NormalizeArrayToMax(int32_t* a, int32_t n, int32_t top)
{
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i)
        if (a[i] > m)
            m = a[i];
    // Without a positive entry there is no peak to scale by, so the array becomes flat at top.
    if (m < 1) {
        for (int32_t i = 0; i < n; ++i)
            a[i] = top;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        double q = double(a[i]) * double(top) / double(m);
        q = (q > 0.0) ? q + 0.5 : q - 0.5;
        a[i] = int32_t(q);
    }
}

// Fixed-point product in which 256 in b stands for one: 100 by 128 gives 50. The product is 64-bit
// so that it cannot overflow before the shift.
void MultiplyArrays8(int32_t* a, const int32_t* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = int32_t((int64_t(a[i]) * b[i]) >> 8);
}

int32_t InterpolateIntTable(const int32_t* t, float x)
{
    x = std::fabs(x);
    int32_t i = int32_t(x);
    // A whole x reads t[i] alone, so the table's last entry can be asked for without touching the
    // one after it.
    if (x == float(i))
        return t[i];
    return int32_t(float(t[i]) + (x - float(i)) * float(t[i + 1] - t[i]));
}

void KeepEveryNth(int32_t* a, int32_t n, int32_t k)
{
    if (k < 1)
        return;
    for (int32_t i = 0; i < n; ++i)
        if (i % k != 0 && i != n - 1)
            a[i] = 0;
}

// Unlike KeepEveryNth, the last entry gets no exception, and matches before start are kept too: k
// = 3, start = 4 keeps 1, 4, 7.
void KeepEveryNthFrom(int32_t* a, int32_t n, int32_t k, int32_t start)
{
    if (k < 1)
        return;
    for (int32_t i = 0; i < n; ++i) {
        int32_t diff = (i - start) % k;
        if (diff < 0)
            diff += k;
        if (diff != 0)
            a[i] = 0;
    }
}

void LerpIntArrays(const int32_t* a, const int32_t* b, int32_t* out, int32_t n, float t)
{
    const float u = 1.0f - t;
    for (int32_t i = 0; i < n; ++i)
        out[i] = int32_t(float(a[i]) * u + float(b[i]) * t);
}

float TakeSmallestRemaining(const float* v, uint8_t* used, int32_t n)
{
    float best = 1e20f;
    int32_t pos = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (used[i] || std::isnan(v[i]))
            continue;
        // The first candidate may equal the 1e20 limit; after that only a smaller value wins, so
        // ties go to the lowest index.
        if (pos < 0 ? v[i] <= best : v[i] < best) {
            best = v[i];
            pos = i;
        }
    }
    // Nothing left to take: do not write outside the array.
    if (pos >= 0)
        used[pos] = 1;
    return best;
}

// The array holds n + 1 entries; when closed, a[n] repeats a[0].
void SmoothIntArray(int32_t* a, float s, int32_t n, bool closed)
{
    if (n < 1)
        return;
    if (s < 0.0f)
        s = 0.0f;
    if (s > 2.0f)
        s = 2.0f;
    // The five-tap rule wraps round; an open array gets the strongest open rule instead.
    if (!closed && s > 1.0f)
        s = 1.0f;
    std::unique_ptr<float[]> f(new (std::nothrow) float[size_t(n) + 1]);
    if (!f)
        return;
    for (int32_t i = 0; i <= n; ++i)
        f[i] = float(a[i]);

    if (s <= 1.0f) {
        const float c = 1.0f - 2.0f * s / 3.0f;
        const float e = (1.0f - c) / 2.0f;
        for (int32_t i = 1; i < n; ++i)
            a[i] = int32_t(c * f[i] + e * (f[i - 1] + f[i + 1]));
        if (closed) {
            a[0] = int32_t(c * f[0] + e * (f[1] + f[n - 1]));
            a[n] = a[0];
        } else {
            // An end has one neighbour, so the sum is divided by the weights actually used, c + e.
            a[0] = int32_t(c * f[0] + e * f[1]);
            a[0] = int32_t(float(a[0]) / (c + e));
            a[n] = int32_t(c * f[n] + e * f[n - 1]);
            a[n] = int32_t(float(a[n]) / (c + e));
        }
        return;
    }

    // At s = 1 this gives k = 0 and m = 1/3, meeting the three-tap rule; at s = 2 all five weights
    // are 0.2.
    const float k = (s - 1.0f) * 0.2f;
    const float m = (1.0f - 2.0f * k) / 3.0f;
    auto at = [&](int32_t j) {
        while (j < 0)
            j += n;
        return f[j % n];
    };
    for (int32_t i = 0; i <= n; ++i)
        a[i] = int32_t(k * (at(i - 2) + at(i + 2)) + m * (at(i - 1) + at(i) + at(i + 1)));
}

void BoxSmoothFloats(float* a, float r, int32_t n)
{
    if (n < 1)
        return;
    const float maxR = float(n / 2);
    if (r > maxR)
        r = maxR;
    const int32_t R = int32_t(r);
    const float f = r - float(R);
    if (R < 1)
        return;   // a window narrower than one entry leaves the values as they are
    std::unique_ptr<float[]> src(new (std::nothrow) float[size_t(n)]);
    if (!src)
        return;
    for (int32_t i = 0; i < n; ++i)
        src[i] = a[i];

    auto in = [n](int32_t j) { return j >= 0 && j < n; };
    // Window of entry 0: entries -R+1 .. R-1 at weight 1, -R and R at weight f.
    float sum = 0.0f;
    for (int32_t j = 0; j <= R - 1 && j < n; ++j)
        sum += src[j];
    if (in(R))
        sum += f * src[R];
    const float g = 1.0f - f;
    for (int32_t i = 0; i < n; ++i) {
        float weight = f * float(in(i - R)) + f * float(in(i + R));
        int32_t lo = i - R + 1, hi = i + R - 1;
        if (lo < 0)
            lo = 0;
        if (hi > n - 1)
            hi = n - 1;
        // Only weights inside the array count, so the ends are not pulled toward zero: r = 2.5
        // weighs 2.5 at entry 0 and 4 in the middle of ten.
        weight += float(hi - lo + 1);
        a[i] = sum / weight;
        // Move the window on by one entry.
        if (in(i - R))
            sum -= f * src[i - R];
        if (in(i - R + 1))
            sum -= g * src[i - R + 1];
        if (in(i + R))
            sum += g * src[i + R];
        if (in(i + R + 1))
            sum += f * src[i + R + 1];
    }
}

void SmoothByteCurve(uint8_t* curve, float radius, int32_t n)
{
    if (n < 1)
        return;
    std::unique_ptr<float[]> f(new (std::nothrow) float[size_t(n)]);
    if (!f)
        return;
    for (int32_t i = 0; i < n; ++i)
        f[i] = float(curve[i]);
    BoxSmoothFloats(f.get(), radius, n);
    for (int32_t i = 0; i < n; ++i) {
        float v = f[i];
        if (v < 0.0f)
            v = 0.0f;
        if (v > 255.0f)
            v = 255.0f;
        curve[i] = uint8_t(int32_t(v));
    }
}
