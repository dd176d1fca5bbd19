/*
 * Checks the pass that fills a cylinder's mesh with source positions: with and without a worker
 * pool, barely tilted against upright, stopped by an abort, and short of memory. RunGeometry takes
 * a support through projection, shading and, when tilted, the outline rows, then marks the cells
 * and runs the process. Cells flattens the mesh for comparison. The marker matters throughout,
 * since a cell still holding it was not written.
 */
#include "mapping/CylinderGeometryProcess.h"
#include "tests/mapping/CylinderTestSupport.h"
#include "tests/support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Runs the set-up and the geometry on a support whose mesh cells start as 0x5A bytes.
void RunGeometry(CylinderSupport& s, Host* host, bool* ready = nullptr)
{
    s.PrepareProjection();
    s.SetUpShading();
    ASSERT_TRUE(s.ok);
    if (s.tilt != 0.0f)
        s.ComputeOutlineRows();
    // A cell left alone reads 0x5A5A5A5A in each field. The same fill in every run also lets whole
    // meshes be compared, unwritten cells included.
    std::memset(s.mesh->cells, 0x5A, sizeof(MappedPoint) * size_t(s.mesh->rows) * size_t(s.mesh->cols));
    CylinderGeometryProcess process(host, &s);
    process.Process();
    if (ready)
        *ready = process.ready != 0;
}

// Reads the cells as one run of 32-bit values, two to a cell, starting at v: a mesh of 3 rows and
// 2 columns gives 12 numbers.
std::vector<int32_t> Cells(const CylinderSupport& s)
{
    const int32_t* p = &s.mesh->cells[0].v;
    return std::vector<int32_t>(p, p + 2 * size_t(s.mesh->rows) * size_t(s.mesh->cols));
}

}  // namespace

TEST(CylinderGeometryProcess, SameMeshWithAndWithoutThePool)
{
    for (float tilt : {0.0f, 20.0f}) {
        CylinderArgs a;
        a.tilt = tilt;
        a.diffuse = 60;
        a.specular = 30;
        TestHost single;
        TestHost multi(4);
        ASSERT_NE(nullptr, multi.GetWorkerPool());
        CylinderFixture one(a, &single), many(a, &multi);
        RunGeometry(*one.support, &single);
        RunGeometry(*many.support, &multi);
        EXPECT_EQ(Cells(*one.support), Cells(*many.support)) << tilt;
        const size_t n = size_t(one.support->meshRows) * size_t(one.support->columns);
        EXPECT_EQ(0, std::memcmp(one.support->shadeRows, many.support->shadeRows, n * sizeof(LightCell))) << tilt;
        // Two meshes with nothing mapped would match too, so more than 40 rows must be active.
        int mapped = 0;
        for (int32_t y = 0; y < one.support->meshRows; ++y)
            mapped += one.support->mesh->rowActive[y] ? 1 : 0;
        EXPECT_GT(mapped, 40) << tilt;
    }
}

TEST(CylinderGeometryProcess, ATinyTiltMapsLikeTheUprightCylinder)
{
    // The two row routines solve the same intersection by different roads.
    CylinderArgs a;
    CylinderFixture upright(a);
    a.tilt = 0.001f;
    CylinderFixture tilted(a);
    RunGeometry(*upright.support, upright.host);
    RunGeometry(*tilted.support, tilted.host);
    const CylinderSupport& u = *upright.support;
    const CylinderSupport& t = *tilted.support;
    int compared = 0;
    for (int32_t y = 10; y < u.meshRows - 10; y += 7) {
        ASSERT_TRUE(u.mesh->rowActive[y]);
        ASSERT_TRUE(t.mesh->rowActive[y]) << y;
        // Keeps two columns away from either end of the upright row. The tolerances below are in
        // 256ths of a source pixel: 32 is an eighth and 16 a sixteenth.
        for (int32_t c = u.mesh->rowFirst[y] + 2; c <= u.mesh->rowLast[y] - 2; ++c) {
            EXPECT_NEAR(u.mesh->Row(y)[c].v, t.mesh->Row(y)[c].v, 32) << y << " " << c;
            EXPECT_NEAR(u.mesh->Row(y)[c].h, t.mesh->Row(y)[c].h, 16) << y << " " << c;
            ++compared;
        }
    }
    // Guards against rows so narrow that the inner loop compares next to nothing.
    EXPECT_GT(compared, 300);
    // Upright, the centre column samples the source's centre column, and the centre row its centre row.
    EXPECT_EQ(32 * 256, u.mesh->Row(48)[64].h);
    EXPECT_EQ(32 * 256, u.mesh->Row(48)[64].v);
}

TEST(CylinderGeometryProcess, AbortStaysSetForTheRestOfTheRows)
{
    const CylinderArgs a = AbortFace();
    TestHost host;
    // Row 0 is allowed; the poll of row 64 stops; a poll at row 128 would answer 0 again.
    host.SetAbortAfter(1, 1);
    CylinderFixture f(a, &host);
    bool ready = false;
    RunGeometry(*f.support, &host, &ready);
    // An abort is not a failed set-up: the process still reports ready, and only the support's
    // aborted flag tells of the stop.
    EXPECT_TRUE(ready);
    EXPECT_TRUE(f.support->aborted);
    const CylinderSupport& s = *f.support;
    ASSERT_TRUE(s.rowTables->inRange[0] && s.rowTables->inRange[64] && s.rowTables->inRange[128])
        << int(s.rowTables->inRange[0]) << int(s.rowTables->inRange[64]) << int(s.rowTables->inRange[128]);
    bool later = false;
    for (int32_t y = 64; y < s.meshRows; ++y)
        for (int32_t c = 0; c < s.columns; ++c)
            later = later || s.mesh->Row(y)[c].v != 0x5A5A5A5A;
    EXPECT_FALSE(later);
    // One poll at row 0 and one at row 64. A third would mean the host was asked again after it
    // had said stop.
    EXPECT_EQ(2, host.abortPolls.load());
}

TEST(CylinderGeometryProcess, JobArrayFailureAlertsAndMapsNothing)
{
    CylinderArgs a;
    CylinderFixture f(a);
    CylinderSupport& s = *f.support;
    s.PrepareProjection();
    std::memset(s.mesh->cells, 0x5A, sizeof(MappedPoint) * size_t(s.mesh->rows) * size_t(s.mesh->cols));
    const std::vector<int32_t> before = Cells(s);
    {
        // Covers just the construction and the run. The set-up above has its memory already, and
        // the scope closes before Cells builds another vector.
        FailingAllocation fail(0);
        CylinderGeometryProcess process(f.host, &s);
        process.Process();
        EXPECT_EQ(0, process.ready);
    }
    EXPECT_EQ(1, f.host->outOfMemoryAlerts.load());
    EXPECT_EQ(before, Cells(s));
}
