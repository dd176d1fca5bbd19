// The sphere's point light for one surface point: diffuse from the light's incidence, specular
// from the angle between the mirrored light and the eye, through the fall-off curve.
#include "mapping/SphereSupport.h"

#include "imaging/ReferenceRandom.h"
#include "tests/mapping/SphereTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

using sphere_test::Build;
using sphere_test::Pass;

TEST(SphereShading, DiffuseAndSpecularFollowTheLightAndTheEye)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    Pass p;
    p.source = card.get();
    p.diffuse = 50;
    p.specular = 40;
    auto b = Build(&host, p);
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

// The light of one point as first written, point by point in scalar float: the fast form must
// give these cells exactly.
LightCell SlowShade(const SphereSupport& s, const SurfacePoint& point)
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
    cell.diffuse = s.diffuseLevel == 0 ? 0 : int32_t(float(s.diffuseLevel) * nDotL / d);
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
    cell.specular = int32_t(float(s.specularLevel) * (float(value) / 65536.0f));
    return cell;
}

}  // namespace

// The light of a run of points (four at a time, then one by one) against the slow copy, over random
// lights, eyes, levels, curves and points on, inside and far off the sphere.
TEST(SphereShading, PointRunsEqualTheSlowCopyOnRandomLights)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    Pass p;
    p.source = card.get();
    p.diffuse = 50;
    p.specular = 40;
    auto b = Build(&host, p);
    SphereSupport& s = *b.support;
    ASSERT_TRUE(s.ok);
    ASSERT_NE(nullptr, s.specularCurve);
    SpecularCurve* curve = s.specularCurve;
    ReferenceRandom random(77);
    auto uniform = [&random](float lo, float hi) {
        return lo + (hi - lo) * float(random.Next() * 32768 + random.Next()) / float(1 << 30);
    };
    const int kLongest = 23;
    SurfacePoint points[kLongest];
    LightCell cells[kLongest + 1];
    int mismatches = 0, lit = 0, highlit = 0;
    for (int trial = 0; trial < 1500 && mismatches < 10; ++trial) {
        s.sphereRadius = uniform(0.5f, 400.0f);
        for (int k = 0; k < 3; ++k) {
            s.lightVector[k] = uniform(-3.0f, 3.0f) * s.sphereRadius;
            s.viewVector[k] = uniform(-5.0f, 5.0f) * s.sphereRadius;
        }
        s.diffuseLevel = trial % 7 == 0 ? 0 : random.Next() % 400;
        s.specularLevel = trial % 5 == 0 ? 0 : random.Next() % 400;
        s.specularCurve = trial % 11 == 0 ? nullptr : curve;
        for (int i = 0; i < 110; ++i)
            curve->entry[i] = random.Next() * 3;
        const int count = trial % (kLongest + 1);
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
    EXPECT_GT(lit, 1000);
    EXPECT_GT(highlit, 1000);
}
