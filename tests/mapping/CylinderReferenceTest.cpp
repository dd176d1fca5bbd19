// The cylinder's fast stages against the plain reference of tests/mapping/CylinderReference: the
// mesh and its light entries, the resampled rows, and whole faces over a spread of tilts, spins,
// wraps, crops, sizes, tile modes, lights, compositing and both qualities, byte for byte.
#include "imaging/ReferenceRandom.h"
#include "imaging/SampledPixWorld.h"
#include "mapping/CylinderArcSinLanes.h"
#include "mapping/CylinderGeometryProcess.h"
#include "mapping/CylinderSupport.h"
#include "mapping/TiltedColumnLanes.h"
#include "tests/mapping/CylinderFaceTestSupport.h"
#include "tests/mapping/CylinderReference.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

using cylinder_test::Face;
using cylinder_test::FaceRecorder;

namespace {

// Every byte varied, alpha included (clear, opaque and between), so that any slip in a sum shows.
std::unique_ptr<PixWorld> NoiseCard(int width, int height, uint32_t seed)
{
    auto card = pixworld_test::FilledWorld(width, height, 0);
    ReferenceRandom random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = uint32_t(random.Next()) | uint32_t(random.Next()) << 15;
            const int32_t pick = random.Next() & 7;
            const uint32_t alpha = pick == 0 ? 0u : (pick < 5 ? 255u : uint32_t(random.Next() & 255));
            card->PixelRow(y)[x] = (colour & 0x00FFFFFFu) | alpha << 24;
        }
    return card;
}

// One stage set-up of a support: the same arguments give the same support every time.
struct StageSetup {
    int destWidth = 128, destHeight = 96;
    bool meshSampling = true;
    uint8_t tileMode = 0;
    float tilt = 0, spin = 0, size = 1, vScale = 1, perspective = 0, wrapAmount = 1;
    bool insideView = false;
    float ambient = 100, diffuse = 0, specular = 0;
    uint8_t specularMode = 0;
    float cropLeft = 0, cropTop = 0, cropRight = 64, cropBottom = 64;
    bool compositeOver = false;
    uint16_t opacity = 255;
    float centreOffsetH = 0;
    float vOffset = 0;  // rows
};

std::string Describe(const StageSetup& a)
{
    std::ostringstream o;
    o << a.destWidth << "x" << a.destHeight << " mesh " << a.meshSampling << " tile " << int(a.tileMode) << " tilt "
      << a.tilt << " spin " << a.spin << " size " << a.size << " wrap " << a.wrapAmount << " inside "
      << a.insideView << " light " << a.ambient << "/" << a.diffuse << "/" << a.specular << " crop " << a.cropLeft
      << "," << a.cropTop << "," << a.cropRight << "," << a.cropBottom << " over " << a.compositeOver << " centre "
      << a.centreOffsetH << " v " << a.vOffset;
    return o.str();
}

struct Stages {
    explicit Stages(const StageSetup& a, TestHost* host)
        : source(NoiseCard(64, 64, 7)), destination(pixworld_test::FilledWorld(a.destWidth, a.destHeight, 0)),
          sampler(*source, 64, 64, 0, a.meshSampling ? SampledPixWorld::kAreaSampling : SampledPixWorld::kNearestSampling)
    {
        const Point anchor = {int16_t(a.destHeight / 2), int16_t(a.destWidth / 2)};
        support = std::make_unique<CylinderSupport>(
            host, &sampler, anchor, a.meshSampling, source.get(), destination.get(), a.tileMode, a.tilt, a.spin,
            a.size, a.vScale, a.perspective, a.wrapAmount, a.insideView, a.vOffset, a.ambient, a.diffuse, a.specular,
            0xFFC08040, 30, 20, -150, 12, a.specularMode, a.centreOffsetH, 0, a.cropLeft, a.cropTop, a.cropRight,
            a.cropBottom, a.compositeOver, a.opacity, 0);
        CylinderSupport& s = *support;
        if (s.ok)
            s.PrepareProjection();
        if (s.ok)
            s.SetUpShading();
        if (s.ok && s.tilt != 0.0f)
            s.ComputeOutlineRows();
        // Cells no row writes hold one pattern in both meshes, so a write the other side lacks shows.
        if (s.ok)
            std::memset(s.mesh->cells, 0x5A, sizeof(MappedPoint) * size_t(s.mesh->rows) * size_t(s.mesh->cols));
    }

    std::unique_ptr<PixWorld> source;
    std::unique_ptr<PixWorld> destination;
    SampledPixWorld sampler;
    std::unique_ptr<CylinderSupport> support;
};

std::vector<StageSetup> StageCases()
{
    std::vector<StageSetup> cases;
    const float tilts[] = {0.0f, 20.0f, -35.0f, 70.0f, 150.0f, 0.001f};
    const float spins[] = {0.0f, 40.0f, -200.0f};
    const float wraps[] = {1.0f, 0.6f, 0.3f};
    int n = 0;
    for (float tilt : tilts)
        for (float spin : spins)
            for (float wrap : wraps) {
                StageSetup a;
                a.tilt = tilt;
                a.spin = spin;
                a.wrapAmount = wrap;
                a.tileMode = uint8_t(n % 5);
                a.size = n % 3 == 0 ? 1.0f : (n % 3 == 1 ? 0.6f : 1.7f);
                a.perspective = float(n % 4);
                a.insideView = n % 7 == 3;
                a.meshSampling = n % 6 != 5;
                a.compositeOver = n % 4 == 1;
                a.opacity = n % 8 == 1 ? 150 : 255;
                if (n % 3 == 1) {
                    a.ambient = 40;
                    a.diffuse = 60;
                    a.specular = 30;
                    a.specularMode = uint8_t(n % 2);
                } else if (n % 3 == 2) {
                    a.ambient = 50;
                }
                if (n % 5 == 2) {
                    a.cropLeft = 5;
                    a.cropTop = 3;
                    a.cropRight = 50;
                    a.cropBottom = 60;
                }
                if (n % 4 == 3) {
                    a.destWidth = 97;
                    a.destHeight = 61;
                }
                cases.push_back(a);
                ++n;
            }
    // Small cylinders: each destination pixel averages a box of many source pixels (past 256 square
    // pixels, where the sums are normalised the other way).
    for (float tilt : {0.0f, 20.0f})
        for (float size : {0.1f, 0.25f}) {
            StageSetup a;
            a.tilt = tilt;
            a.size = size;
            a.vScale = size * 0.6f;
            a.ambient = 40;
            a.diffuse = 60;
            a.specular = 30;
            cases.push_back(a);
        }
    // Tile mode wrapped all the way round on squat cylinders: most rows lie off the card (or its
    // crop) and show it again.
    for (float tilt : {0.0f, 25.0f})
        for (float vScale : {0.3f, 0.45f}) {
            StageSetup a;
            a.tileMode = 4;
            a.tilt = tilt;
            a.vScale = vScale;
            if (vScale == 0.45f) {
                a.cropTop = 3;
                a.cropBottom = 60;
            }
            cases.push_back(a);
        }
    // Untiled, lit and tilted with spins past half a turn: angles wrapped back by one or two turns.
    for (float spin : {200.0f, 300.0f, 359.0f})
        for (float tilt : {20.0f, -35.0f})
            for (float wrap : {1.0f, 0.6f}) {
                StageSetup a;
                a.spin = spin;
                a.tilt = tilt;
                a.wrapAmount = wrap;
                a.perspective = 2;
                a.insideView = spin == 300.0f && wrap == 1.0f;
                a.ambient = 40;
                a.diffuse = 60;
                a.specular = 30;
                cases.push_back(a);
            }
    // Lit and off centre, so that one side's mirrors fall off the mesh; and moved up or down by
    // about 1024 rows, where a row offset needs the long scaling on some columns of a row or on all.
    for (float tilt : {0.0f, 20.0f}) {
        for (float offset : {-45.0f, 38.0f})
            for (float size : {1.0f, 1.7f}) {
                StageSetup a;
                a.tilt = tilt;
                a.centreOffsetH = offset;
                a.size = size;
                a.perspective = 1;
                a.ambient = 40;
                a.diffuse = 60;
                a.specular = 30;
                cases.push_back(a);
            }
        for (float vOffset : {1010.0f, -1030.0f, 3000.0f}) {
            StageSetup a;
            a.tilt = tilt;
            a.vOffset = vOffset;
            a.ambient = 40;
            a.diffuse = 60;
            cases.push_back(a);
        }
    }
    return cases;
}

::testing::AssertionResult SameMeshes(const CylinderSupport& fast, const CylinderSupport& slow)
{
    const CoordinateMap& a = *fast.mesh;
    const CoordinateMap& b = *slow.mesh;
    for (int32_t y = 0; y < a.rows; ++y) {
        if (a.rowActive[y] != b.rowActive[y] || (a.rowActive[y] && (a.rowFirst[y] != b.rowFirst[y] ||
                                                                     a.rowLast[y] != b.rowLast[y])))
            return ::testing::AssertionFailure() << "span of row " << y;
        for (int32_t x = 0; x < a.cols; ++x)
            if (a.Row(y)[x].v != b.Row(y)[x].v || a.Row(y)[x].h != b.Row(y)[x].h)
                return ::testing::AssertionFailure() << "cell " << x << "," << y << ": " << a.Row(y)[x].v << ","
                                                     << a.Row(y)[x].h << " against " << b.Row(y)[x].v << ","
                                                     << b.Row(y)[x].h;
    }
    const CylinderRowTables& p = *fast.rowTables;
    const CylinderRowTables& q = *slow.rowTables;
    // The resample reads a row's edges only when the row is active.
    for (int32_t y = 0; y < a.rows; ++y)
        if (a.rowActive[y] && (p.leftEdgeCol[y] != q.leftEdgeCol[y] || p.rightEdgeCol[y] != q.rightEdgeCol[y] ||
            (p.leftEdgeAlpha[y] & 255u) != (q.leftEdgeAlpha[y] & 255u) ||
            (p.rightEdgeAlpha[y] & 255u) != (q.rightEdgeAlpha[y] & 255u)))
            return ::testing::AssertionFailure() << "edges of row " << y;
    if ((fast.shadeRows == nullptr) != (slow.shadeRows == nullptr))
        return ::testing::AssertionFailure() << "light entries on one side only";
    if (fast.shadeRows != nullptr)
        for (int64_t i = 0, n = int64_t(a.rows) * a.cols; i < n; ++i)
            if (fast.shadeRows[i].diffuse != slow.shadeRows[i].diffuse ||
                fast.shadeRows[i].specular != slow.shadeRows[i].specular)
                return ::testing::AssertionFailure() << "light entry " << i % a.cols << "," << i / a.cols;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameImages(const PixWorld& fast, const PixWorld& slow)
{
    for (int y = 0; y < fast.Height(); ++y)
        for (int x = 0; x < fast.Width(); ++x)
            if (fast.PixelRow(y)[x] != slow.PixelRow(y)[x])
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << std::hex
                                                     << fast.PixelRow(y)[x] << " against " << slow.PixelRow(y)[x];
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(CylinderReference, ArcSinMatchesThePlainDivisionAtEveryRadius)
{
    // Radii on both sides of each of the division's ranges, and every offset near the rim and the axis.
    TestHost host;
    Stages s(StageSetup(), &host);
    ASSERT_TRUE(s.support->ok);
    CylinderSupport& support = *s.support;
    const int32_t radii[] = {1, 3, 300, 4097, 16383, 16384, 40000, 65535, 65536, 200000, 262143, 262144, 5000000};
    for (int32_t r : radii) {
        support.radius256 = r;
        std::vector<int32_t> xs = {-r - 1, -r, -r + 1, -1, 0, 1, r - 1, r, r + 1};
        for (int32_t k = 1; k < 400; ++k)
            xs.push_back(int32_t(-int64_t(r) + int64_t(2) * r * k / 400));
        // Every x of the banded radii; there the reciprocal's quotient meets every whole number.
        if (r < 262144)
            for (int32_t x = -r - 1; x <= r + 1; ++x)
                xs.push_back(x);
        const CylinderSupport::ArcSinDivisor divisor = support.MakeArcSinDivisor();
        for (int32_t x : xs) {
            const int32_t want = cylinder_reference::ArcSinOfX(support, x);
            ASSERT_EQ(want, support.ArcSinOfX(x)) << "radius " << r << " x " << x;
            ASSERT_EQ(want, support.ArcSinOfX(x, divisor)) << "radius " << r << " x " << x << ", by the reciprocal";
        }
        if (divisor.scale == 0)
            continue;
        // Four at a time, each lane a different offset.
        for (size_t i = 0; i < xs.size(); i += 4) {
            int32_t x[4], got[4];
            for (size_t l = 0; l < 4; ++l)
                x[l] = xs[std::min(i + l, xs.size() - 1)];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(got),
                             ArcSinOfXLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)), divisor));
            for (int l = 0; l < 4; ++l)
                ASSERT_EQ(cylinder_reference::ArcSinOfX(support, x[l]), got[l])
                    << "radius " << r << " x " << x[l] << ", in lanes";
        }
    }
}

TEST(CylinderReference, MeshAndLightEntriesMatchThePlainRows)
{
    // The tilted rows' roots in four lanes and, where the processor has AVX2, in eight.
    for (int32_t lanes : {4, 8}) {
        SetTiltedColumnLaneLimitForTest(lanes);
        for (const StageSetup& a : StageCases()) {
            for (int threads : {1, 4}) {
                TestHost host(threads);
                host.SetMultiprocessing(threads > 1);
                Stages fast(a, &host), slow(a, &host);
                ASSERT_TRUE(fast.support->ok) << Describe(a);
                CylinderGeometryProcess process(&host, fast.support.get());
                process.Process();
                ASSERT_TRUE(process.ready);
                cylinder_reference::MapAllRows(*slow.support);
                EXPECT_TRUE(SameMeshes(*fast.support, *slow.support))
                    << Describe(a) << " threads " << threads << " lanes " << lanes;
            }
        }
    }
    SetTiltedColumnLaneLimitForTest(8);
}

TEST(CylinderReference, ResampledRowsMatchThePlainRows)
{
    for (const StageSetup& a : StageCases()) {
        for (int threads : {1, 4}) {
            TestHost host(threads);
            host.SetMultiprocessing(threads > 1);
            Stages s(a, &host);
            ASSERT_TRUE(s.support->ok) << Describe(a);
            CylinderGeometryProcess process(&host, s.support.get());
            process.Process();
            // Composited faces lay over a picture; the others must clear what lies outside.
            auto under = NoiseCard(a.destWidth, a.destHeight, 11);
            auto slow = NoiseCard(a.destWidth, a.destHeight, 11);
            ASSERT_TRUE(s.support->RunCylinderResample(under.get())) << Describe(a);
            cylinder_reference::ResampleAllRows(*s.support, slow.get(), &s.sampler);
            EXPECT_TRUE(SameImages(*under, *slow)) << Describe(a) << " threads " << threads;
        }
    }
}

TEST(CylinderReference, WholeFacesMatchThePlainStages)
{
    // A fixed spread of hand-picked faces, then a seeded sweep over every argument that matters.
    std::vector<Face> faces;
    {
        Face f;
        faces.push_back(f);
        f.tumble = -20;
        f.spin = 40;
        f.ambient = 40;
        f.diffuse = 60;
        f.specular = 30;
        faces.push_back(f);
        f.rotation = 25;
        faces.push_back(f);
        f.rotation = 0;
        f.centreOffsetH = 0.3f;
        faces.push_back(f);
        f.compositeOver = true;
        f.opacityPercent = 70;
        faces.push_back(f);
        f.renderQuality = 1;
        faces.push_back(f);
        // Lit from the front and a little above, wrapped short and in strong perspective: most
        // points take the light, on both sides of the axis.
        Face g;
        g.tumble = -20;
        g.spin = 40;
        g.size = 0.8f;
        g.vScale = 0.9f;
        g.perspective = 4;
        g.wrapFraction = 0.8f;
        g.ambient = 40;
        g.diffuse = 60;
        g.specular = 30;
        g.lightX = 36;
        g.lightY = 20;
        g.lightZ = -60;
        g.shininess = 20;
        faces.push_back(g);
        g.tumble = 25;
        g.lightZ = -300;
        faces.push_back(g);
    }
    ReferenceRandom random(2024);
    const auto pick = [&random](int n) { return random.Next() % n; };
    for (int i = 0; i < 40; ++i) {
        Face f;
        const float tumbles[] = {0, -20, 35, -70, 150, 10};
        const float spins[] = {0, 40, -200, 90};
        const float wraps[] = {1, 0.6f, 0.3f, 0.05f};
        const float sizes[] = {1, 0.6f, 1.5f};
        f.tumble = tumbles[pick(6)];
        f.spin = spins[pick(4)];
        f.wrapFraction = wraps[pick(4)];
        f.size = sizes[pick(3)];
        f.vScale = pick(2) ? 1.0f : 0.7f;
        f.perspective = float(pick(4));
        f.tileMode = uint8_t(pick(5));
        f.insideView = pick(6) == 0;
        f.renderQuality = pick(3) == 0 ? 1 : 2;
        f.compositeOver = pick(3) == 0;
        f.opacityPercent = pick(2) ? 100.0f : 55.0f;
        f.rotation = pick(4) == 0 ? 25.0f : 0.0f;
        f.centreOffsetH = pick(3) == 0 ? 0.3f : 0.0f;
        f.centreOffsetV = pick(4) == 0 ? -0.45f : 0.0f;
        f.vOffsetFraction = pick(4) == 0 ? 0.1f : 0.0f;
        f.fieldRendering = pick(4) == 0;
        switch (pick(3)) {
        case 0: break;
        case 1: f.ambient = 50; break;
        default:
            f.ambient = 40;
            f.diffuse = 60;
            f.specular = 30;
            f.specularMode = uint8_t(pick(2));
        }
        if (pick(3) == 0) {
            f.cropLeft = 5;
            f.cropTop = 3;
            f.cropRight = 50.5f;
            f.cropBottom = 60;
        }
        faces.push_back(f);
    }
    int index = 0, drawnFaces = 0;
    for (const Face& f : faces) {
        const int width = index % 3 == 2 ? 97 : 128, height = index % 3 == 2 ? 61 : 96;
        auto source = NoiseCard(64, 64, 3);
        auto slow = NoiseCard(width, height, 5);
        // On the calling thread, then with a pool of four, whose batches cut the rows differently.
        for (int threads : {1, 4}) {
            TestHost host(threads);
            auto fast = NoiseCard(width, height, 5);
            FaceRecorder recorder;
            const bool drawn = f.Render(&host, source.get(), fast.get());
            ASSERT_FALSE(recorder.Seen().empty());
            if (threads == 1) {
                CylinderFaceSettings settings = recorder.Last();
                settings.destination = slow.get();
                EXPECT_EQ(drawn, cylinder_reference::RenderFace(settings)) << "face " << index;
                if (drawn && !pixworld_test::SamePixels(*fast, *NoiseCard(width, height, 5)))
                    ++drawnFaces;
            }
            EXPECT_TRUE(SameImages(*fast, *slow))
                << "face " << index << " threads " << threads << " tumble " << f.tumble << " spin " << f.spin
                << " wrap " << f.wrapFraction << " tile " << int(f.tileMode) << " rotation " << f.rotation;
        }
        ++index;
    }
    // The sweep is worth something only when its faces show the cylinder.
    EXPECT_GT(drawnFaces, index * 3 / 4);
}
