// The sphere's point light for one surface point: diffuse from the light's incidence, specular
// from the angle between the mirrored light and the eye, through the fall-off curve.
#include "mapping/SphereSupport.h"

#include "tests/mapping/SphereTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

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
