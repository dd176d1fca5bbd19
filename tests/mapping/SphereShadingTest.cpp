// The sphere's point light for one surface point: diffuse from the light's incidence, specular
// from the angle between the mirrored light and the eye, through the fall-off curve.
#include "mapping/SphereSupport.h"

#include "imaging/ReferenceRandom.h"
#include "mapping/SphereShading.h"
#include "port/ProcessorFeatures.h"
#include "tests/mapping/SphereTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using sphere_test::Build;
using sphere_test::Built;
using sphere_test::Pass;

namespace {

// A lit pass over the given card: diffuse 50, specular 40.
Pass LitPass(PixWorld* card)
{
    Pass p;
    p.source = card;
    p.diffuse = 50;
    p.specular = 40;
    return p;
}

// A float in [lo, hi) from 30 bits of the reference generator.
float Uniform(ReferenceRandom& random, float lo, float hi)
{
    return lo + (hi - lo) * float(random.Next() * 32768 + random.Next()) / float(1 << 30);
}

}  // namespace

TEST(SphereShading, DiffuseAndSpecularFollowTheLightAndTheEye)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    auto b = Build(&host, LitPass(card.get()));
    SphereSupport& s = *b.support;
    ASSERT_TRUE(s.ok);
    ASSERT_NE(nullptr, s.specularCurve);
    // Sphere radius 10, Kd 200, Ks 256 and a straight fall-off: entry i = 65536 x i / 100, full from
    // 100 on.
    s.sphereRadius = 10.0f;
    for (int i = 0; i < 110; ++i)
        s.specularCurve->entry[i] = i >= 100 ? 65536 : int32_t(65536.0 * i / 100.0);
    const struct Case {
        const char* what;
        float point[3], light[3], eye[3];
        int32_t kd, ks;
        int32_t diffuse, specular;
    } cases[] = {
        // L = (0, 0, 10): N.L = 100, d = b |L| = 100. V = (0, 0, 20): the mirrored light is the
        // view direction, c = 2 x 100 x 200 / (100 x 10 x 20) - 200 / (10 x 20) = 1.
        {"light and eye straight above", {0, 0, 10}, {0, 0, 20}, {0, 0, 30}, 200, 256, 200, 256},
        // L = (10, 0, 10): cosine 1 / sqrt 2, diffuse trunc(200 x 0.7071) = 141; c = sqrt 2 - 1 / sqrt 2
        // = 0.7071: entries 70 and 71 weighted 75 : 181 give 46338, x 256 / 65536 = 181.0.
        {"light at 45 degrees", {0, 0, 10}, {10, 0, 20}, {0, 0, 30}, 200, 256, 141, 181},
        {"light in the tangent plane", {0, 0, 10}, {10, 0, 10}, {0, 0, 30}, 200, 256, 0, 0},
        {"light behind the surface", {0, 0, 10}, {0, 0, -20}, {0, 0, 30}, 200, 256, 0, 0},
        {"no diffuse level", {0, 0, 10}, {0, 0, 20}, {0, 0, 30}, 0, 256, 0, 256},
        {"no specular level", {0, 0, 10}, {10, 0, 20}, {0, 0, 30}, 200, 0, 141, 0},
        // Grazing light from +x, eye just below the tangent plane on the -x side (V.P = -10): no
        // test on V.P, c = 0.9998 reads entries 99 and 100 (f = 250): 65520 gives 255.
        // Diffuse: 200 x 10 / (10 sqrt 10001) = 1.9999.
        {"eye behind the tangent plane", {0, 0, 10}, {100, 0, 11}, {-100, 0, 9}, 200, 256, 1, 255},
        // A point off the sphere (|P| = 20 for b = 10): c = 7, i = 700 is capped at 108, whose
        // entries are full.
        {"cosine above 1 is capped", {0, 0, 20}, {0, 0, 30}, {0, 0, 40}, 200, 256, 400, 256},
        // The mirrored light points away from the eye: c below 0 counts as 0.
        {"highlight turned away", {0, 0, 10}, {100, 0, 11}, {100, 0, 9}, 200, 256, 1, 0},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 3; ++k) {
            s.lightVector[k] = c.light[k];
            s.viewVector[k] = c.eye[k];
        }
        s.diffuseLevel = c.kd;
        s.specularLevel = c.ks;
        LightCell fixed{-1, -1}, floating{-1, -1};
        s.ShadePoint(SurfacePoint{int32_t(c.point[0] * 256), int32_t(c.point[1] * 256), int32_t(c.point[2] * 256)},
                     &fixed);
        s.ShadePointF(SurfacePointF{c.point[0], c.point[1], c.point[2]}, &floating);
        EXPECT_EQ(c.diffuse, fixed.diffuse) << c.what;
        EXPECT_EQ(c.specular, fixed.specular) << c.what;
        EXPECT_EQ(c.diffuse, floating.diffuse) << c.what;
        EXPECT_EQ(c.specular, floating.specular) << c.what;
    }
}

namespace {

// The light of one point as first written, point by point in scalar float: the fast forms must
// give these cells exactly, and with steps, every step's value.
LightCell SlowShade(const SphereSupport& s, const SurfacePoint& point, SphereLightSteps* steps = nullptr)
{
    const float k = 1.0f / 256.0f;
    const float px = float(point.x) * k, py = float(point.y) * k, pz = float(point.z) * k;
    const float lx = s.lightVector[0] - px, ly = s.lightVector[1] - py, lz = s.lightVector[2] - pz;
    const float dL = float(std::sqrt(double(lx * lx + ly * ly + lz * lz)));
    const float d = s.sphereRadius * dL;
    const float nDotL = lx * px + ly * py + lz * pz;
    if (!(nDotL > 0.0f))
        return LightCell{0, 0};
    LightCell cell;
    const float quotient = float(s.diffuseLevel) * nDotL / d;
    cell.diffuse = s.diffuseLevel == 0 ? 0 : int32_t(quotient);
    if (steps != nullptr)
        steps->diffuse = quotient;
    if (s.specularLevel == 0 || s.specularCurve == nullptr) {
        cell.specular = 0;
        return cell;
    }
    const float vx = s.viewVector[0] - px, vy = s.viewVector[1] - py, vz = s.viewVector[2] - pz;
    const float dV = float(std::sqrt(double(vx * vx + vy * vy + vz * vz)));
    const float vDotP = vx * px + vy * py + vz * pz;
    const float vDotL = vx * lx + vy * ly + vz * lz;
    float c = 2.0f * nDotL * vDotP / (d * s.sphereRadius * dV) - vDotL / (dL * dV);
    if (!(c > 0.0f))
        c = 0.0f;
    const double scaled = 100.0 * double(c) * 65536.0;
    const int32_t q = scaled >= 2147483647.0 ? 2147483647 : int32_t(scaled);
    int32_t i = int32_t(int16_t(q >> 16));
    i = i > 108 ? 108 : (i < 0 ? 0 : i);
    const int32_t f = (q & 0xffff) >> 8;
    const int32_t* S = s.specularCurve->entry;
    const int32_t value = int32_t((int64_t(f) * S[i + 1] + int64_t(256 - f) * S[i]) >> 8);
    const float product = float(s.specularLevel) * (float(value) / 65536.0f);
    cell.specular = int32_t(product);
    if (steps != nullptr)
        *steps = SphereLightSteps{quotient, c, q, value, product};
    return cell;
}

class LaneLimit {
public:
    explicit LaneLimit(int32_t lanes) { SetSphereLightLaneLimitForTest(lanes); }
    ~LaneLimit() { SetSphereLightLaneLimitForTest(8); }
};

uint32_t Bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace

// The light of a run of points (four at a time, then one by one) against the slow copy, over random
// lights, eyes, levels, curves and points on, inside and far off the sphere.
TEST(SphereShading, PointRunsEqualTheSlowCopyOnRandomLights)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    auto b = Build(&host, LitPass(card.get()));
    SphereSupport& s = *b.support;
    ASSERT_TRUE(s.ok);
    ASSERT_NE(nullptr, s.specularCurve);
    SpecularCurve* curve = s.specularCurve;
    ReferenceRandom random(77);
    auto uniform = [&random](float lo, float hi) { return Uniform(random, lo, hi); };
    const int kLongest = 23;
    SurfacePoint points[kLongest];
    LightCell cells[kLongest + 1];
    int mismatches = 0, lit = 0, highlit = 0;
    for (int trial = 0; trial < 3000 && mismatches < 10; ++trial) {
        // Odd trials on four lanes, even ones on eight where the processor has them.
        const LaneLimit limit(trial % 2 == 0 ? 8 : 4);
        s.sphereRadius = uniform(0.5f, 400.0f);
        for (int k = 0; k < 3; ++k) {
            s.lightVector[k] = uniform(-3.0f, 3.0f) * s.sphereRadius;
            s.viewVector[k] = uniform(-5.0f, 5.0f) * s.sphereRadius;
        }
        s.diffuseLevel = trial % 7 == 0 ? 0 : random.Next() % 400;
        s.specularLevel = trial % 5 == 0 ? 0 : random.Next() % 400;
        s.specularCurve = trial % 11 == 0 ? nullptr : curve;
        // Some curves beyond 2^22, where the eight lanes blend in 64 bits.
        const bool wide = trial % 17 == 3;
        for (int i = 0; i < 110; ++i)
            curve->entry[i] = wide ? (random.Next() - 16384) * 131072 + random.Next() : random.Next() * 3;
        const int count = (trial / 2) % (kLongest + 1);
        for (int i = 0; i < count; ++i) {
            // Mostly on the sphere's surface, some inside or far out, some at the centre.
            const float scale = i % 9 == 8 ? uniform(0.0f, 40.0f) : (i % 5 == 4 ? uniform(0.0f, 1.2f) : 1.0f);
            float x = uniform(-1, 1), y = uniform(-1, 1), z = uniform(-1, 1);
            const float length = std::sqrt(x * x + y * y + z * z) + 1e-6f;
            const float r = s.sphereRadius * 256.0f * scale / length;
            points[i] = i % 13 == 12 ? SurfacePoint{0, 0, 0}
                                     : SurfacePoint{int32_t(x * r), int32_t(y * r), int32_t(z * r)};
        }
        cells[count] = LightCell{-7, -7};
        s.ShadePoints(points, cells, count);
        EXPECT_EQ(-7, cells[count].diffuse) << "a cell past the run was written";
        for (int i = 0; i < count; ++i) {
            const LightCell want = SlowShade(s, points[i]);
            lit += want.diffuse != 0;
            highlit += want.specular != 0;
            if (cells[i].diffuse != want.diffuse || cells[i].specular != want.specular) {
                ++mismatches;
                ADD_FAILURE() << "trial " << trial << " point " << i << " of " << count << ": diffuse "
                              << cells[i].diffuse << " want " << want.diffuse << ", specular " << cells[i].specular
                              << " want " << want.specular;
            }
        }
    }
    // The cases reach both lights.
    EXPECT_GT(lit, 2000);
    EXPECT_GT(highlit, 2000);
}

namespace {

// The points of one random light: mostly on the sphere, some inside, far out, at the centre or at
// the light itself.
void RandomPoints(ReferenceRandom& random, const SphereSupport& s, int32_t* xyz, int count)
{
    auto uniform = [&random](float lo, float hi) { return Uniform(random, lo, hi); };
    for (int i = 0; i < count; ++i) {
        const float scale = i % 9 == 8 ? uniform(0.0f, 40.0f) : (i % 5 == 4 ? uniform(0.0f, 1.2f) : 1.0f);
        float x = uniform(-1, 1), y = uniform(-1, 1), z = uniform(-1, 1);
        const float length = std::sqrt(x * x + y * y + z * z) + 1e-6f;
        const float r = s.sphereRadius * 256.0f * scale / length;
        int32_t* p = xyz + 3 * i;
        p[0] = int32_t(x * r);
        p[1] = int32_t(y * r);
        p[2] = int32_t(z * r);
        if (i % 13 == 12)
            p[0] = p[1] = p[2] = 0;
        if (i % 29 == 28)
            for (int k = 0; k < 3; ++k)
                p[k] = int32_t(s.lightVector[k] * 256.0f);
    }
}

}  // namespace

// Each lane form (four lanes of SSE2; eight of AVX2 where the processor has it) against the slow
// copy, step by step: the diffuse quotient, the cosine and the specular product bit for bit, the
// cosine's 16.16 value and the curve's blend exactly, and the cells. Curves with entries past 2^22
// take the eight lanes' 64-bit blend.
TEST(SphereShading, LaneFormsEqualTheSlowCopyStepByStep)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    auto b = Build(&host, LitPass(card.get()));
    SphereSupport& s = *b.support;
    ASSERT_TRUE(s.ok);
    ASSERT_NE(nullptr, s.specularCurve);
    ReferenceRandom random(2024);
    auto uniform = [&random](float lo, float hi) { return Uniform(random, lo, hi); };
    typedef int32_t (*Form)(const SphereLight&, const int32_t*, LightCell*, int32_t, SphereLightSteps*);
    struct Lanes {
        const char* name;
        Form form;
        int32_t lanes;
    };
    std::vector<Lanes> forms = {{"SSE2", ShadeSpherePointsSse2, 4}};
    if (ProcessorHasAvx2())
        forms.push_back({"AVX2", ShadeSpherePointsAvx2, 8});
    const int kPoints = 40;
    int32_t xyz[3 * kPoints];
    LightCell cells[kPoints + 1];
    SphereLightSteps steps[kPoints + 1];
    int mismatches = 0, compared = 0, highlit = 0, clamped = 0, wideBlends = 0;
    for (int trial = 0; trial < 600 && mismatches < 10; ++trial) {
        s.sphereRadius = uniform(0.5f, 400.0f);
        for (int k = 0; k < 3; ++k) {
            s.lightVector[k] = uniform(-3.0f, 3.0f) * s.sphereRadius;
            s.viewVector[k] = uniform(-5.0f, 5.0f) * s.sphereRadius;
        }
        s.diffuseLevel = trial % 7 == 0 ? 0 : random.Next() % 400;
        s.specularLevel = trial % 5 == 0 ? 0 : random.Next() % 400;
        const bool wide = trial % 4 == 1;
        for (int i = 0; i < 110; ++i)
            s.specularCurve->entry[i] = wide ? (random.Next() - 16384) * 131072 + random.Next() : random.Next() * 3;
        RandomPoints(random, s, xyz, kPoints);
        const SphereLight light{s.lightVector[0], s.lightVector[1], s.lightVector[2], s.viewVector[0],
                                s.viewVector[1],  s.viewVector[2],  s.sphereRadius,  s.diffuseLevel,
                                s.specularLevel,  s.specularCurve->entry};
        for (const Lanes& form : forms) {
            const SphereLightSteps blank{-1.0f, -1.0f, -1, -1, -1.0f};
            for (int i = 0; i <= kPoints; ++i) {
                cells[i] = LightCell{-7, -7};
                steps[i] = blank;
            }
            const int32_t done = form.form(light, xyz, cells, kPoints, steps);
            ASSERT_EQ(kPoints / form.lanes * form.lanes, done) << form.name;
            EXPECT_EQ(-7, cells[done].diffuse) << form.name << ": a cell past the groups was written";
            for (int i = 0; i < done; ++i) {
                SphereLightSteps want = blank;
                const LightCell cell = SlowShade(s, SurfacePoint{xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]}, &want);
                const SphereLightSteps& got = steps[i];
                const bool lit = Bits(want.diffuse) != Bits(blank.diffuse) || cell.diffuse != 0;
                bool same = cell.diffuse == cells[i].diffuse && cell.specular == cells[i].specular;
                if (lit && s.diffuseLevel != 0)
                    same = same && Bits(got.diffuse) == Bits(want.diffuse);
                if (lit && s.specularLevel != 0) {
                    same = same && Bits(got.cosine) == Bits(want.cosine) && got.fixedCosine == want.fixedCosine &&
                           got.level == want.level && Bits(got.specular) == Bits(want.specular);
                    highlit += want.level != 0;
                    clamped += want.fixedCosine >= (109 << 16);
                    wideBlends += wide && want.level != 0;
                }
                if (!lit)
                    same = same && Bits(got.diffuse) == Bits(blank.diffuse) && got.fixedCosine == blank.fixedCosine;
                ++compared;
                if (!same) {
                    ++mismatches;
                    ADD_FAILURE() << form.name << " trial " << trial << " point " << i << ": cell " << cells[i].diffuse
                                  << ", " << cells[i].specular << " want " << cell.diffuse << ", " << cell.specular
                                  << "; q " << got.fixedCosine << " want " << want.fixedCosine << ", level "
                                  << got.level << " want " << want.level;
                }
            }
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(highlit, 2000);
    EXPECT_GT(clamped, 50);
    EXPECT_GT(wideBlends, 500);
}

// The light grid comes from a kept block: whatever it held, every cell the resample step reads
// after the geometry step is the one a grid cleared whole would give (a sphere pushed past the
// frame's edge leaves some of them to the clear in draft quality).
TEST(SphereShading, CellsTheResampleReadsDoNotDependOnWhatTheGridHeld)
{
    // On one thread, and with the pool clearing the rows in pieces.
    for (int processors : {1, 4}) {
        SCOPED_TRACE(processors);
        TestHost host(processors);
        ASSERT_EQ(host.GetWorkerPool() != nullptr, processors > 1);
        auto card = sphere_test::PositionCard(64, 48);
        const int kWidth = 70, kHeight = 50, kCells = (kWidth + 1) * (kHeight + 1);
        int compared = 0;
        for (bool best : {false, true})
            for (float scale : {1.0f, 3.0f})
                for (uint8_t mode : {uint8_t(0), uint8_t(3)})
                    for (float offset : {0.0f, 7.5f, -40.0f}) {
                        Pass p;
                        p.width = kWidth;
                        p.height = kHeight;
                        p.source = card.get();
                        p.diffuse = 50;
                        p.specular = 40;
                        p.best = best;
                        p.scale = scale;
                        p.wrapMode = mode;
                        p.offsetX = offset;
                        p.offsetY = offset * 0.5f;
                        p.tumble = 30.0f;
                        std::vector<LightCell> grids[2];
                        const SphereSupport* kept = nullptr;
                        Built built[2];
                        for (int k = 0; k < 2; ++k) {
                            built[k] = Build(&host, p);
                            SphereSupport& s = *built[k].support;
                            ASSERT_TRUE(s.ok);
                            std::fill_n(s.lightGrid, kCells, k == 0 ? LightCell{0, 0} : LightCell{-99, 0x5A5A5A5A});
                            ASSERT_TRUE(s.RunSphereGeometry());
                            grids[k].assign(s.lightGrid, s.lightGrid + kCells);
                            kept = &s;
                        }
                        for (int32_t y = 0; y < kHeight; ++y) {
                            const SphereRowSpan& span = kept->rowSpans[y];
                            if (!span.visible)
                                continue;
                            // The resample step's columns.
                            int32_t first = best ? span.meshFirst : span.outerLeft;
                            int32_t end = best ? span.meshEnd : span.outerRight + 1;
                            first = std::max(0, std::min(first, kWidth - 1));
                            end = std::min(end, kWidth);
                            for (int32_t x = first; x < end; ++x, ++compared) {
                                const LightCell a = grids[0][y * (kWidth + 1) + x], b = grids[1][y * (kWidth + 1) + x];
                                ASSERT_TRUE(a.diffuse == b.diffuse && a.specular == b.specular)
                                    << "best " << best << " scale " << scale << " mode " << int(mode) << " offset "
                                    << offset << ": row " << y << " column " << x;
                            }
                        }
                    }
        EXPECT_GT(compared, 20000);
    }
}
