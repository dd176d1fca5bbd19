#include "mapping/SphereGeometry.h"

#include "mapping/SphereSupport.h"
#include "tests/mapping/SphereTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using sphere_test::Build;
using sphere_test::Pass;

TEST(SphereGeometry, SurfaceTableHoldsTheRayHits)
{
    TestHost host;
    auto card = sphere_test::PositionCard(128, 128);
    for (bool back : {false, true}) {
        Pass p;
        p.width = p.height = 128;
        p.source = card.get();
        p.back = back;
        auto b = Build(&host, p);
        SphereSupport& s = *b.support;
        s.tableSide = 50;
        ASSERT_TRUE(s.BuildSurfaceTable());
        const double a = s.viewDistance, r = s.sphereRadius;
        const int32_t z = int32_t(float(r) * 256.0f);
        EXPECT_EQ(s.surfacePoints[0].x, 1);  // the centre: 1, not 0
        EXPECT_EQ(s.surfacePoints[0].y, 1);
        EXPECT_EQ(s.surfacePoints[0].z, back ? -z : z);
        // The ray t (j, i, a) from the eye meets the sphere where
        // t^2 (j^2 + i^2 + a^2) - 2 a^2 t + a^2 - r^2 = 0: the smaller root in front, the larger behind.
        int32_t worst = 0;
        for (int i = 1; i < 50; ++i)
            for (int j = 0; j <= i; ++j) {
                const double q = double(j) * j + double(i) * i + a * a;
                const double disc = a * a * a * a - q * (a * a - r * r);
                if (double(i) * i + double(j) * j > 0.64 * r * r)
                    continue;  // near the silhouette single precision loses the hit
                const double t = (a * a + (back ? 1 : -1) * std::sqrt(disc)) / q;
                const SurfacePoint& e = s.surfacePoints[i * 50 + j];
                worst = std::max(worst, std::abs(e.x - int32_t(j * t * 256.0)));
                worst = std::max(worst, std::abs(e.y - int32_t(i * t * 256.0)));
                worst = std::max(worst, std::abs(e.z - int32_t((1.0 - t) * a * 256.0)));
            }
        EXPECT_LE(worst, 8) << "back " << back;  // 1/32 pixel
    }
}

TEST(SphereGeometry, StopAtTableRow64MapsNothing)
{
    TestHost host;
    auto card = sphere_test::PositionCard(256, 256);
    Pass p;
    p.width = p.height = 256;
    p.source = card.get();
    auto b = Build(&host, p);
    ASSERT_GT(b.support->screenRadius, 70.0f);
    // The mesh is cleared only where the resample step reads it: a vertex holds the clear or what
    // the block held before, never a mapped place.
    const CoordinateMap& mesh = *b.support->mesh;
    const MappedPoint held{0x5A5A5A5A, -777777};
    std::fill_n(mesh.cells, size_t(mesh.rows) * size_t(mesh.cols), held);
    host.SetAbortAfter(0);
    EXPECT_FALSE(b.support->RunSphereGeometry());
    EXPECT_EQ(host.abortPolls.load(), 1);
    EXPECT_TRUE(b.support->aborted.load());
    for (int32_t k = 0; k < mesh.rows * mesh.cols; ++k) {
        const MappedPoint c = mesh.cells[k];
        ASSERT_TRUE((c.v == 0 && c.h == 0) || (c.v == held.v && c.h == held.h)) << k;
    }
}

TEST(SphereGeometry, EmptyCropHasNothingToMap)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    Pass p;
    p.source = card.get();
    p.cropLeft = 40;
    p.cropRight = 40;
    auto b = Build(&host, p);
    ASSERT_TRUE(b.support->ok);
    EXPECT_TRUE(b.support->RunSphereGeometry());
    for (int y = 0; y <= 64; ++y)
        ASSERT_FALSE(b.support->rowSpans[y].visible);
}

// The centred shortcuts compute a quarter or a half of each row pair and reflect the rest; the
// general path computes every vertex. They agree to within a sixteenth of a source pixel.
TEST(SphereGeometry, CentredShortcutsMatchTheGeneralPath)
{
    TestHost host;
    auto card = sphere_test::PositionCard(96, 96);
    const struct {
        float tumble, spin;
        uint8_t wrapMode;
        uint8_t symmetry;
    } cases[] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 35, 0, 1}, {0, 35, 2, 1}, {25, 0, 0, 2}, {-40, 0, 4, 2}};
    for (const auto& c : cases) {
        Pass p;
        p.width = p.height = 96;
        p.source = card.get();
        p.tumble = c.tumble;
        p.spin = c.spin;
        p.wrapMode = c.wrapMode;
        p.diffuse = 60;
        auto shortcut = Build(&host, p);
        auto general = Build(&host, p);
        ASSERT_EQ(shortcut.support->centredMode, 1);
        ASSERT_EQ(shortcut.support->symmetryClass, c.symmetry);
        general.support->symmetryClass = 4;
        ASSERT_TRUE(shortcut.support->RunSphereGeometry());
        ASSERT_TRUE(general.support->RunSphereGeometry());
        const SphereSupport& s = *shortcut.support;
        int32_t worst = 0;
        int32_t worstLight = 0;
        int compared = 0;
        for (int32_t y = 0; y <= 96; ++y) {
            const SphereRowSpan& span = s.rowSpans[y];
            if (!span.interior)
                continue;
            for (int32_t x = span.discLeft; x <= span.discRight; ++x) {
                const MappedPoint a = s.mesh->Row(y)[x], g = general.support->mesh->Row(y)[x];
                int32_t dh = std::abs(a.h - g.h);
                // Repeating wraps may put one of the two just across the seam.
                if (c.wrapMode == 1 || c.wrapMode == 4)
                    dh = std::min(dh, std::abs(dh - s.sourceWidth24));
                int32_t dv = std::abs(a.v - g.v);
                if (c.wrapMode == 4)
                    dv = std::min(dv, std::abs(dv - s.sourceHeight24));
                worst = std::max(worst, std::max(dh, dv));
                const LightCell la = s.lightGrid[y * 97 + x], lg = general.support->lightGrid[y * 97 + x];
                worstLight = std::max(worstLight, std::max(std::abs(la.diffuse - lg.diffuse),
                                                           std::abs(la.specular - lg.specular)));
                ++compared;
            }
        }
        EXPECT_GT(compared, 1000);
        EXPECT_LE(worst, 16) << "class " << int(c.symmetry) << " mode " << int(c.wrapMode);
        EXPECT_LE(worstLight, 1) << "class " << int(c.symmetry);
    }
}

TEST(SphereGeometry, StopDuringTheLinesStillFinishesTheStep)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 300);
    Pass p;
    p.width = 64;
    p.height = 300;
    p.source = card.get();
    p.offsetY = 1.0f;  // not centred: lines pair rows about the centre
    p.scale = 1.5f;
    TestHost counting;
    auto twin = Build(&counting, p);
    ASSERT_TRUE(twin.support->RunSphereGeometry());
    const int32_t tablePolls = (twin.support->tableSide - 1) / 64;
    auto b = Build(&host, p);
    ASSERT_EQ(b.support->centredMode, 0);
    // Past the table's polls, line 0 polls and goes on, line 128 polls and stops.
    host.SetAbortAfter(tablePolls + 1);
    EXPECT_TRUE(b.support->RunSphereGeometry());
    EXPECT_TRUE(b.support->aborted.load());
    // Lines 0..127 were mapped, the rows 128 or more from the centre were not.
    const SphereSupport& s = *b.support;
    ASSERT_TRUE(s.rowSpans[s.centre.v + 127].interior);
    const int32_t c = s.centre.h;
    EXPECT_FALSE(s.mesh->Row(s.centre.v + 127)[c].v == 0 && s.mesh->Row(s.centre.v + 127)[c].h == 0);
    ASSERT_TRUE(s.rowSpans[s.centre.v - 129].interior);
    EXPECT_TRUE(s.mesh->Row(s.centre.v - 129)[c].v == 0 && s.mesh->Row(s.centre.v - 129)[c].h == 0);
}

// The mesh comes from a kept block: whatever it held, the resample step draws what a mesh cleared
// whole before the geometry step draws (the vertices past the mapped ones are read as 0). Spheres
// small and large, centred and pushed past the frame's edge, both qualities, lit and unlit.
TEST(SphereGeometry, DrawingDoesNotDependOnWhatTheMeshHeld)
{
    // On one thread, and with the pool clearing the rows in pieces.
    for (int processors : {1, 4}) {
        SCOPED_TRACE(processors);
        TestHost host(processors);
        ASSERT_EQ(host.GetWorkerPool() != nullptr, processors > 1);
        auto card = sphere_test::PositionCard(64, 48);
        const int kWidth = 70, kHeight = 50;
        for (bool best : {false, true})
            for (float scale : {0.6f, 1.0f, 3.0f})
                for (uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(3)})
                    for (float offset : {0.0f, 7.5f, -40.0f})
                        for (float diffuse : {0.0f, 50.0f}) {
                            Pass p;
                            p.width = kWidth;
                            p.height = kHeight;
                            p.source = card.get();
                            p.diffuse = diffuse;
                            p.best = best;
                            p.scale = scale;
                            p.wrapMode = mode;
                            p.wrap = mode == 1 ? 0.6f : 1.0f;
                            p.offsetX = offset;
                            p.offsetY = offset * 0.5f;
                            p.tumble = 30.0f;
                            std::vector<uint32_t> drawn[2];
                            for (int k = 0; k < 2; ++k) {
                                auto b = Build(&host, p);
                                SphereSupport& s = *b.support;
                                ASSERT_TRUE(s.ok);
                                std::fill_n(s.mesh->cells, size_t(s.mesh->rows) * size_t(s.mesh->cols),
                                            k == 0 ? MappedPoint{0, 0} : MappedPoint{0x5A5A5A5A, -777777});
                                ASSERT_TRUE(s.RunSphereGeometry());
                                s.RunSphereResample(&host, b.destination.get());
                                drawn[k] = pixworld_test::Pixels(*b.destination);
                            }
                            ASSERT_EQ(drawn[0].size(), size_t(kWidth) * kHeight);
                            for (size_t i = 0; i < drawn[0].size(); ++i)
                                ASSERT_EQ(drawn[0][i], drawn[1][i])
                                    << "best " << best << " scale " << scale << " mode " << int(mode) << " offset "
                                    << offset << " diffuse " << diffuse << ": row " << i / kWidth << " column "
                                    << i % kWidth;
                        }
    }
}
