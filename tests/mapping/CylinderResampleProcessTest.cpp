#include "mapping/CylinderResampleProcess.h"

#include "filters/RotateResample.h"
#include "imaging/NudgePixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/WorkCost.h"
#include "mapping/CylinderGeometryProcess.h"
#include "mapping/MeshResampler.h"
#include "tests/mapping/CylinderTestSupport.h"
#include "tests/support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

const uint32_t kSentinel = 0xFF112233u;

// A distinct opaque colour for every source pixel.
uint32_t Pattern(int y, int x)
{
    return 0xFF000000u | uint32_t((x * 20 + 10) & 255) << 16 | uint32_t((y * 20 + 10) & 255) << 8 | 0x40u;
}

void PaintPattern(PixWorld& w)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = Pattern(y, x);
}

void PaintSourceAndDestination(CylinderFixture& f)
{
    PaintPattern(*f.source);
    PaintPattern(*f.destination);
}

// A support whose mesh is drawn by hand: every mesh point samples the source pixel under it
// (identity), every row valid over the full width, no softened edge, the destination a sentinel.
// Plain sampling: no wrap, both coordinates tested.
std::unique_ptr<CylinderFixture> HandFixture(CylinderArgs a, TestHost* host = nullptr)
{
    a.tileMode = 3;
    auto f = std::make_unique<CylinderFixture>(a, host);
    PaintPattern(*f->source);
    pixworld_test::Fill(*f->destination, kSentinel);
    CylinderSupport& s = *f->support;
    EXPECT_TRUE(s.ok);
    CoordinateMap& m = *s.mesh;
    for (int32_t y = 0; y < m.rows; ++y) {
        for (int32_t x = 0; x < m.cols; ++x)
            m.Row(y)[x] = {y * 256, x * 256};
        m.rowActive[y] = 1;
        m.rowFirst[y] = 0;
        m.rowLast[y] = m.cols - 1;
        s.rowTables->leftEdgeCol[y] = s.rowTables->rightEdgeCol[y] = -1;
        s.rowTables->leftEdgeAlpha[y] = s.rowTables->rightEdgeAlpha[y] = 255;
    }
    return f;
}

CylinderArgs SmallArgs(int width, int height)
{
    CylinderArgs a;
    a.sourceWidth = a.destWidth = width;
    a.sourceHeight = a.destHeight = height;
    a.cropRight = float(width);
    a.cropBottom = float(height);
    return a;
}

uint32_t At(const PixWorld& w, int y, int x)
{
    return w.PixelRow(y)[x];
}

// Answers the host's abort polls from a script, 0 after it ends.
class ScriptedAbortHost : public TestHost {
public:
    explicit ScriptedAbortHost(std::vector<int32_t> script, int processors = 1)
        : TestHost(processors), answers(std::move(script))
    {
    }
    int32_t CheckAbort(int32_t, int32_t) override
    {
        const size_t n = size_t(abortPolls++);
        return n < answers.size() ? answers[n] : 0;
    }
    std::vector<int32_t> answers;
};

// The stages before the resample, as the render core runs them.
void RunGeometry(CylinderSupport& s, Host* host)
{
    s.PrepareProjection();
    s.SetUpShading();
    ASSERT_TRUE(s.ok);
    if (s.tilt != 0.0f)
        s.ComputeOutlineRows();
    // Points no row reaches hold the same bytes in every run.
    std::memset(s.mesh->cells, 0x5A, sizeof(MappedPoint) * size_t(s.mesh->rows) * size_t(s.mesh->cols));
    CylinderGeometryProcess geometry(host, &s);
    geometry.Process();
    ASSERT_TRUE(geometry.ready);
}

}  // namespace

TEST(CylinderResampleProcess, RowGroups)
{
    const struct {
        int rows;
        int processors;
        std::vector<std::pair<int32_t, int32_t>> groups;
    } cases[] = {
        // One group per share (four on four processors, three on three), never under 4 rows.
        {10, 4, {{0, 3}, {4, 7}, {8, 9}}},
        {3, 4, {{0, 2}}},
        {100, 1, {{0, 99}}},
        {100, 4, {{0, 24}, {25, 49}, {50, 74}, {75, 99}}},
        {100, 3, {{0, 33}, {34, 67}, {68, 99}}},
    };
    for (const auto& c : cases) {
        TestHost host(c.processors);
        auto image = pixworld_test::FilledWorld(8, c.rows, 0);
        CylinderResampleProcess process(&host, image.get(), image.get(), nullptr, nullptr, true, nullptr);
        ASSERT_EQ(int32_t(c.groups.size()), process.groupCount) << c.rows;
        for (int32_t g = 0; g < process.groupCount; ++g) {
            EXPECT_EQ(c.groups[g].first, process.firstLine[g]) << c.rows << " group " << g;
            EXPECT_EQ(c.groups[g].second, process.lastLine[g]) << c.rows << " group " << g;
        }
        EXPECT_EQ(c.processors > 1, process.multiprocessor != 0);
    }
}

TEST(CylinderResampleProcess, SameOutputWithAndWithoutThePool)
{
    for (float tilt : {0.0f, 20.0f}) {
        for (bool over : {false, true}) {
            CylinderArgs a;
            a.tilt = tilt;
            a.diffuse = 60;
            a.specular = 30;
            a.compositeOver = over;
            a.opacity = 200;
            TestHost single;
            TestHost multi(4);
            ASSERT_NE(nullptr, multi.GetWorkerPool());
            CylinderFixture one(a, &single), many(a, &multi);
            for (CylinderFixture* f : {&one, &many}) {
                PaintPattern(*f->source);
                PaintPattern(*f->destination);  // something to composite over
                RunGeometry(*f->support, f->host);
                f->support->RunCylinderResample(f->destination.get());
            }
            const CoordinateMap& m1 = *one.support->mesh;
            const CoordinateMap& m2 = *many.support->mesh;
            EXPECT_EQ(0, std::memcmp(m1.cells, m2.cells, sizeof(MappedPoint) * size_t(m1.rows) * size_t(m1.cols)));
            EXPECT_EQ(pixworld_test::Pixels(*one.destination), pixworld_test::Pixels(*many.destination))
                << tilt << " " << over;
            // The picture holds both the cylinder and what lies beside it.
            const PixWorld& d = *one.destination;
            int beside = 0, drawn = 0;
            for (int y = 0; y < d.Height(); ++y)
                for (int x = 0; x < d.Width(); ++x)
                    ++(At(d, y, x) == (over ? Pattern(y, x) : 0u) ? beside : drawn);
            EXPECT_GT(beside, 100) << tilt << " " << over;
            EXPECT_GT(drawn, 2000) << tilt << " " << over;
        }
    }
}

TEST(CylinderResampleProcess, AbortInTheGeometryStaysSetAndNothingIsDrawn)
{
    CylinderArgs a = AbortFace();
    // Row 0 goes on, row 64 stops, row 128 would answer 0 again.
    ScriptedAbortHost host({0, 1, 0, 0});
    CylinderFixture f(a, &host);
    pixworld_test::Fill(*f.destination, kSentinel);
    RunGeometry(*f.support, &host);
    EXPECT_TRUE(f.support->aborted);
    f.support->RunCylinderResample(f.destination.get());
    const auto pixels = pixworld_test::Pixels(*f.destination);
    EXPECT_EQ(size_t(std::count(pixels.begin(), pixels.end(), kSentinel)), pixels.size());
    EXPECT_EQ(2, host.abortPolls.load());
}

TEST(CylinderResampleProcess, AbortInTheResampleKeepsTheRowsAlreadyWritten)
{
    const CylinderArgs a = SmallArgs(8, 200);
    {
        // Polled on rows 0 and 64 only: row 64 and every later row keep what they held.
        ScriptedAbortHost host({0, 1, 0, 0});
        auto f = HandFixture(a, &host);
        f->support->RunCylinderResample(f->destination.get());
        EXPECT_EQ(2, host.abortPolls.load());
        EXPECT_TRUE(f->support->mesh->aborted.load());
        for (int y : {0, 63, 64, 128, 199})
            EXPECT_EQ(y < 64 ? Pattern(y, 5) : kSentinel, At(*f->destination, y, 5)) << y;
        // Once set, the flag holds: a second run draws nothing and asks nothing.
        pixworld_test::Fill(*f->destination, kSentinel);
        f->support->RunCylinderResample(f->destination.get());
        EXPECT_EQ(2, host.abortPolls.load());
        EXPECT_EQ(kSentinel, At(*f->destination, 0, 0));
    }
    {
        // Jobs on the pool never ask the host; the calling thread's share, rows 0-49, does: its
        // first poll stops it, and the pool's jobs that have not started yet see the flag.
        ScriptedAbortHost host({1, 1, 1, 1}, 4);
        auto f = HandFixture(a, &host);
        f->support->RunCylinderResample(f->destination.get());
        EXPECT_EQ(1, host.abortPolls.load());
        EXPECT_TRUE(f->support->mesh->aborted.load());
        EXPECT_EQ(kSentinel, At(*f->destination, 0, 7));
    }
}

namespace {

// The stages before the geometry, then `draw` with the geometry, whose mesh rows are mapped in
// the drawing batch itself.
template <class Draw>
bool MappedInTheBatch(CylinderSupport& s, Host* host, Draw draw)
{
    s.PrepareProjection();
    s.SetUpShading();
    EXPECT_TRUE(s.ok);
    if (s.tilt != 0.0f)
        s.ComputeOutlineRows();
    // Unmapped points on the source's first pixel: a row drawn before both its mesh rows are
    // mapped shows, even where a later draw of it composites over the first.
    std::memset(s.mesh->cells, 0, sizeof(MappedPoint) * size_t(s.mesh->rows) * size_t(s.mesh->cols));
    CylinderGeometryProcess geometry(host, &s);
    geometry.Prepare();
    EXPECT_TRUE(geometry.ready);
    return draw(&geometry);
}

bool MapAndDraw(CylinderSupport& s, Host* host, PixWorld* destination)
{
    return MappedInTheBatch(s, host,
                            [&](CylinderGeometryProcess* g) { return s.RunCylinderResample(destination, g); });
}

// Drawn into the shifter's scratch and shifted into its target in the same batch.
bool MapAndShift(CylinderSupport& s, Host* host, NudgePixWorld* nudge)
{
    return MappedInTheBatch(s, host,
                            [&](CylinderGeometryProcess* g) { return RunCylinderResampleNudged(s, nudge, g); });
}

// Every batch goes to the pool and the merged batch is cut as asked, until the end of the scope.
struct ForcedCut {
    explicit ForcedCut(int32_t chunks)
    {
        SetPoolGateForTest(kPoolGateAlwaysPool);
        SetCylinderFaceChunksForTest(chunks);
    }
    ~ForcedCut()
    {
        SetCylinderFaceChunksForTest(0);
        SetPoolGateForTest(kPoolGateAlwaysPool);  // the suite's default
    }
};

// The cuts the batch tests draw with: 13 chunks of the 12-row image's 13 mesh rows put a boundary
// under every row.
struct FaceCuts {
    int height;
    std::vector<int32_t> chunks;
};
const FaceCuts kFaceCuts[] = {{12, {1, 2, 5, 13}}, {96, {1, 3, 16}}};

// A lit face of the batch tests, laid over the destination or not.
CylinderArgs BatchFace(int height, float tilt, bool over)
{
    CylinderArgs a;
    a.destHeight = height;
    a.vScale = height < 20 ? 0.2f : 1.0f;
    a.tilt = tilt;
    a.diffuse = 60;
    a.specular = 30;
    a.compositeOver = over;
    a.opacity = 200;
    return a;
}

// Pixels of the face's rows that differ from what the destination held before.
int DrawnPixels(const PixWorld& destination, const CylinderArgs& a)
{
    int drawn = 0;
    for (int y = 0; y < a.destHeight; ++y)
        for (int x = 0; x < a.destWidth; ++x)
            drawn += At(destination, y, x) != (a.compositeOver ? Pattern(y, x) : 0u);
    return drawn;
}

}  // namespace

// Each chunk maps its mesh rows and draws the rows between them; a row across two chunks reads
// both and is drawn by whichever gets there second. Any cut, on one thread or four, gives the
// two stages run one after the other on one thread. 13 chunks of the 12-row image's 13 mesh rows
// put a boundary under every row.
TEST(CylinderResampleProcess, MappedAndDrawnInOneBatch)
{
    for (const auto& size : kFaceCuts)
        for (float tilt : {0.0f, 20.0f})
            for (bool over : {false, true}) {
                const CylinderArgs a = BatchFace(size.height, tilt, over);
                TestHost single;
                CylinderFixture want(a, &single);
                PaintSourceAndDestination(want);
                RunGeometry(*want.support, want.host);
                ASSERT_TRUE(want.support->RunCylinderResample(want.destination.get()));
                const auto wanted = pixworld_test::Pixels(*want.destination);
                EXPECT_GT(DrawnPixels(*want.destination, a), 10 * size.height)
                    << size.height << " " << tilt << " " << over;
                for (int processors : {1, 4})
                    for (int32_t chunks : size.chunks) {
                        ForcedCut cut(chunks);
                        TestHost host(processors);
                        CylinderFixture f(a, &host);
                        PaintSourceAndDestination(f);
                        EXPECT_TRUE(MapAndDraw(*f.support, f.host, f.destination.get()));
                        EXPECT_EQ(wanted, pixworld_test::Pixels(*f.destination))
                            << size.height << " " << tilt << " " << over << " " << processors << " " << chunks;
                    }
            }
}

TEST(CylinderResampleProcess, AbortWhileMappingInTheBatchDrawsNoRowAfterIt)
{
    CylinderArgs a = AbortFace();
    {
        // One chunk on one thread: every row is mapped before any is drawn; row 64 stops it.
        ForcedCut cut(1);
        ScriptedAbortHost host({0, 1, 0, 0});
        CylinderFixture f(a, &host);
        pixworld_test::Fill(*f.destination, kSentinel);
        EXPECT_FALSE(MapAndDraw(*f.support, &host, f.destination.get()));
        EXPECT_TRUE(f.support->aborted);
        const auto pixels = pixworld_test::Pixels(*f.destination);
        EXPECT_EQ(size_t(std::count(pixels.begin(), pixels.end(), kSentinel)), pixels.size());
        EXPECT_EQ(2, host.abortPolls.load());
    }
    {
        // The usual cut on one thread: each chunk is drawn before the next is mapped, so the rows
        // of chunk 0 are drawn when row 64's mapping stops the face, and no later row is.
        ScriptedAbortHost host({0, 0, 1, 1, 1});
        CylinderFixture f(a, &host);
        pixworld_test::Fill(*f.destination, kSentinel);
        EXPECT_FALSE(MapAndDraw(*f.support, &host, f.destination.get()));
        EXPECT_TRUE(f.support->aborted);
        EXPECT_EQ(3, host.abortPolls.load());
        int32_t drawn = 0;
        for (int x = 0; x < a.destWidth; ++x) {
            drawn += At(*f.destination, 0, x) != kSentinel ? 1 : 0;
            for (int y = 64; y < a.destHeight; ++y)
                ASSERT_EQ(kSentinel, At(*f.destination, y, x)) << y << "," << x;
        }
        EXPECT_EQ(a.destWidth, drawn);
    }
    {
        // Sixteen chunks on the pool: this thread's first poll, mapping chunk 0 (mesh rows 0-11),
        // stops it. Its rows and the one across its boundary stay as they were, whichever thread
        // reaches that boundary first.
        ForcedCut cut(16);
        ScriptedAbortHost host({1, 1, 1, 1}, 4);
        CylinderFixture f(a, &host);
        pixworld_test::Fill(*f.destination, kSentinel);
        EXPECT_FALSE(MapAndDraw(*f.support, &host, f.destination.get()));
        EXPECT_TRUE(f.support->aborted);
        EXPECT_EQ(1, host.abortPolls.load());
        for (int y = 0; y <= 11; ++y)
            for (int x = 0; x < a.destWidth; ++x)
                ASSERT_EQ(kSentinel, At(*f.destination, y, x)) << y << "," << x;
    }
}

// The shift by a fractional centre in the drawing batch: a target row reads two scratch rows and is
// shifted by whichever run of drawn rows is counted second. Any cut, on one thread or four, gives
// the rows drawn into a clear scratch and then shifted on one thread. The scratch starts stale, so
// a row shifted before both its scratch rows are drawn, or laid over an uncleared one, shows.
TEST(CylinderResampleProcess, ShiftedInTheSameBatch)
{
    // Right; left and down; right and up.
    const struct {
        float dx, dy;
    } shifts[] = {{0.3f, 0.0f}, {-0.4f, 0.45f}, {0.25f, -0.3f}};
    for (const auto& size : kFaceCuts)
        for (float tilt : {0.0f, 20.0f})
            for (bool over : {false, true})
                for (const auto& shift : shifts) {
                    const CylinderArgs a = BatchFace(size.height, tilt, over);
                    const uint8_t composite = over ? 1 : 0;
                    TestHost single;
                    CylinderFixture want(a, &single);
                    PaintSourceAndDestination(want);
                    RunGeometry(*want.support, want.host);
                    {
                        NudgePixWorld nudge(&single, want.destination.get(), shift.dx, shift.dy, composite, 200);
                        ASSERT_TRUE(nudge.ok);
                        ASSERT_TRUE(want.support->RunCylinderResample(nudge.scratch));
                        nudge.Run();
                    }
                    const auto wanted = pixworld_test::Pixels(*want.destination);
                    EXPECT_GT(DrawnPixels(*want.destination, a), 10 * size.height)
                        << size.height << " " << tilt << " " << over;
                    for (int processors : {1, 4})
                        for (int32_t chunks : size.chunks) {
                            ForcedCut cut(chunks);
                            TestHost host(processors);
                            CylinderFixture f(a, &host);
                            PaintSourceAndDestination(f);
                            NudgePixWorld nudge(&host, f.destination.get(), shift.dx, shift.dy, composite, 200, false);
                            ASSERT_TRUE(nudge.ok);
                            pixworld_test::Fill(*nudge.scratch, kSentinel);
                            EXPECT_TRUE(MapAndShift(*f.support, f.host, &nudge));
                            EXPECT_EQ(wanted, pixworld_test::Pixels(*f.destination))
                                << size.height << " " << tilt << " " << over << " " << shift.dx << "," << shift.dy
                                << " " << processors << " " << chunks;
                        }
                }
}

// Once the host asks to stop, no target row is shifted: with one chunk every row is mapped before
// any is drawn, so nothing is; on the pool the rows that read chunk 0's keep what they held.
TEST(CylinderResampleProcess, AbortInTheBatchShiftsNoRowAfterIt)
{
    CylinderArgs a = AbortFace();
    for (float dy : {0.0f, 0.4f}) {
        {
            ForcedCut cut(1);
            ScriptedAbortHost host({0, 1, 0, 0});
            CylinderFixture f(a, &host);
            pixworld_test::Fill(*f.destination, kSentinel);
            NudgePixWorld nudge(&host, f.destination.get(), 0.3f, dy, 0, 255, false);
            EXPECT_FALSE(MapAndShift(*f.support, &host, &nudge));
            EXPECT_TRUE(f.support->aborted);
            const auto pixels = pixworld_test::Pixels(*f.destination);
            EXPECT_EQ(size_t(std::count(pixels.begin(), pixels.end(), kSentinel)), pixels.size()) << dy;
            EXPECT_EQ(2, host.abortPolls.load());
        }
        {
            ForcedCut cut(16);
            ScriptedAbortHost host({1, 1, 1, 1}, 4);
            CylinderFixture f(a, &host);
            pixworld_test::Fill(*f.destination, kSentinel);
            NudgePixWorld nudge(&host, f.destination.get(), 0.3f, dy, 0, 255, false);
            EXPECT_FALSE(MapAndShift(*f.support, &host, &nudge));
            EXPECT_TRUE(f.support->aborted);
            EXPECT_EQ(1, host.abortPolls.load());
            for (int y = 0; y <= 11; ++y)
                for (int x = 0; x < a.destWidth; ++x)
                    ASSERT_EQ(kSentinel, At(*f.destination, y, x)) << y << "," << x << " " << dy;
        }
    }
}

namespace {

// The turn of the face's work image as the face draws it, on `host`; made at the first call.
struct FaceTurn {
    FaceTurn(Host* host, CylinderSupport& s, PixWorld* into, float angle, float rowScale, bool bilinear)
        : make([=, &s]() -> RotateResample* {
              if (!turn)
                  turn.emplace(host, s.outputWorld, into, angle, -float(s.workLeft), -float(s.workTop), rowScale,
                               float(s.centreColumn), float(s.centreRow), false, bilinear, false);
              return &*turn;
          })
    {
    }
    std::optional<RotateResample> turn;
    const std::function<RotateResample*()> make;
};

// Mapped, drawn into the work image and, on the pool, turned in the same batch; the turn after it
// otherwise.
bool MapDrawAndTurn(CylinderSupport& s, Host* host, FaceTurn& turn, bool* turned)
{
    const int64_t pixels = int64_t(turn.make()->destinationWidth) * turn.make()->destinationHeight;
    const bool drawn = MappedInTheBatch(s, host, [&](CylinderGeometryProcess* g) {
        return RunCylinderResampleTurned(s, turn.make, pixels, g, turned);
    });
    if (drawn && !*turned) {
        EXPECT_TRUE(turn.make()->Run());
    }
    return drawn;
}

// Every eighth work row drawn late, so that the turn's bands are taken while the rows they read are
// still being drawn.
template <MeshRowRoutine routine>
void Slow(SamplerScratch* scratch, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out, int32_t y,
          int32_t start, int32_t end, int32_t option)
{
    if (y % 8 == 0)
        Sleep(1);
    routine(scratch, upper, lower, out, y, start, end, option);
}

struct SlowRows {
    SlowRows() { SetCylinderMeshRoutinesForTest(Slow<ResampleMesh>, Slow<ResampleMeshClipped>); }
    ~SlowRows() { SetCylinderMeshRoutinesForTest(nullptr, nullptr); }
};

}  // namespace

// The turn in the drawing batch: each band of the turned image waits for the chunks holding the
// work rows it reads. Any cut, on one thread or four, gives the work image drawn and then turned on
// one thread. The work image starts as a sentinel and its rows are drawn slowly, so a band turned
// before the rows it reads are drawn shows.
TEST(CylinderResampleProcess, TurnedInTheSameBatch)
{
    const struct {
        float angle, rowScale;
        bool bilinear;
    } turns[] = {{25, 1, true}, {-160, 1, false}, {90, 2, true}};
    SlowRows slow;
    for (const auto& size : kFaceCuts)
        for (float tilt : {0.0f, 20.0f})
            for (const auto& t : turns) {
                CylinderArgs a = BatchFace(size.height, tilt, false);
                a.rotation = t.angle;
                TestHost single;
                CylinderFixture want(a, &single);
                PaintSourceAndDestination(want);
                RunGeometry(*want.support, want.host);
                ASSERT_TRUE(want.support->RunCylinderResample(want.support->outputWorld));
                FaceTurn plain(&single, *want.support, want.destination.get(), t.angle, t.rowScale, t.bilinear);
                ASSERT_TRUE(plain.make()->Run());
                const auto wanted = pixworld_test::Pixels(*want.destination);
                EXPECT_GT(DrawnPixels(*want.destination, a), 10 * size.height) << size.height << " " << t.angle;
                for (int processors : {1, 4})
                    for (int32_t chunks : size.chunks) {
                        ForcedCut cut(chunks);
                        TestHost host(processors);
                        CylinderFixture f(a, &host);
                        PaintSourceAndDestination(f);
                        pixworld_test::Fill(*f.support->outputWorld, kSentinel);
                        FaceTurn turn(&host, *f.support, f.destination.get(), t.angle, t.rowScale, t.bilinear);
                        bool turned = false;
                        EXPECT_TRUE(MapDrawAndTurn(*f.support, f.host, turn, &turned));
                        EXPECT_EQ(turned, processors > 1);
                        EXPECT_EQ(wanted, pixworld_test::Pixels(*f.destination))
                            << size.height << " " << tilt << " " << t.angle << " " << processors << " " << chunks;
                    }
            }
}

// Once the host asks to stop while mapping, no band turns rows it did not see drawn: on the pool,
// the first poll (mapping chunk 0) stops the batch, and the top band, which reads chunk 0's rows,
// keeps what it held.
TEST(CylinderResampleProcess, AbortInTheBatchTurnsNoBandAfterIt)
{
    CylinderArgs a = AbortFace();
    a.rotation = 25;
    ForcedCut cut(16);
    ScriptedAbortHost host({1, 1, 1, 1}, 4);
    CylinderFixture f(a, &host);
    pixworld_test::Fill(*f.destination, kSentinel);
    FaceTurn turn(&host, *f.support, f.destination.get(), a.rotation, 1, true);
    int32_t top = 0, bottom = -1;
    turn.make()->RowsRead(0, a.destHeight / 16 - 1, &top, &bottom);
    // Chunk 0 of the even cut holds mesh rows 0 .. rows / 16 - 1.
    ASSERT_LE(top, f.support->mesh->rows / 16 - 1);
    bool turned = false;
    EXPECT_FALSE(MapDrawAndTurn(*f.support, &host, turn, &turned));
    EXPECT_TRUE(f.support->aborted);
    for (int y = 0; y < a.destHeight / 16; ++y)
        for (int x = 0; x < a.destWidth; ++x)
            ASSERT_EQ(kSentinel, At(*f.destination, y, x)) << y << "," << x;
}

TEST(CylinderResampleProcess, SpansEdgesAndInvalidRows)
{
    for (bool over : {false, true}) {
        CylinderArgs a = SmallArgs(8, 4);
        a.compositeOver = over;
        auto f = HandFixture(a);
        CylinderSupport& s = *f->support;
        CoordinateMap& m = *s.mesh;
        CylinderRowTables& t = *s.rowTables;
        m.rowActive[0] = 0;
        m.rowFirst[1] = 2;
        m.rowLast[1] = 6;
        // Row 2: a half covered left edge and a fully covered right one.
        t.leftEdgeCol[2] = 0;
        t.leftEdgeAlpha[2] = 0xAB00 | 128;  // coverage is the low byte
        t.rightEdgeCol[2] = 8;
        t.rightEdgeAlpha[2] = 255;
        s.RunCylinderResample(f->destination.get());
        const PixWorld& d = *f->destination;
        const uint32_t outside = over ? kSentinel : 0u;
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(outside, At(d, 0, x)) << over << " invalid row, column " << x;
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(x >= 2 && x < 6 ? Pattern(1, x) : outside, At(d, 1, x)) << over << " column " << x;
        // 255 x 128 >> 8 = 127; composited at that alpha over the opaque sentinel:
        // R 0x11 + (-7 x 127 >> 8 = -4) = 0x0D, G 0x22 + (16 x 127 >> 8) = 0x29,
        // B 0x33 + (13 x 127 >> 8) = 0x39.
        EXPECT_EQ(over ? 0xFF0D2939u : 0x7F0A3240u, At(d, 2, 0)) << over;
        EXPECT_EQ(Pattern(2, 7), At(d, 2, 7)) << over;
        EXPECT_EQ(Pattern(3, 4), At(d, 3, 4)) << over;
    }
}

TEST(CylinderResampleProcess, AmbientLightHalvesOnlyTheSpan)
{
    auto f = HandFixture(SmallArgs(8, 2));
    CylinderSupport& s = *f->support;
    s.mesh->rowFirst[0] = 1;
    s.mesh->rowLast[0] = 3;
    s.shadingOn = true;
    s.rowShading = new RowShading;  // freed with the support
    s.rowShading->Set(128, false, false, 0xFFFFFFFF, false);
    s.RunCylinderResample(f->destination.get());
    // Pattern(0, 1) = FF 1E 0A 40: each colour byte x 128 >> 8.
    EXPECT_EQ(0xFF0F0520u, At(*f->destination, 0, 1));
    EXPECT_EQ(0u, At(*f->destination, 0, 3));
}

TEST(CylinderResampleProcess, CompositeOverArithmetic)
{
    // Worked by hand; s is the source pixel, d what the destination held.
    const struct {
        uint16_t opacity;
        uint32_t s, d, expected;
    } cases[] = {
        {255, 0x00FFFFFF, 0xFF102030, 0xFF102030},  // alpha 0: untouched
        {0, 0xFFFFFFFF, 0xFF102030, 0xFF102030},    // opacity 0: untouched
        {255, 0xFF405060, 0x80102030, 0xFF405060},  // opaque: replaced
        {255, 0x80405060, 0x00102030, 0x80405060},  // over nothing: the source as it is
        {128, 0xFF405060, 0x00102030, 0x7F405060},  // ... at alpha 128 x 255 >> 8
        // Over opaque, a = 128: B 0x30 + (-32 x 128 >> 8) = 0x20, G 0xFF + (-255 x 128 >> 8 = -128)
        // = 0x7F, R 0x10 + (239 x 128 >> 8) = 0x87.
        {255, 0x80FF0010, 0xFF10FF30, 0xFF877F20},
        {128, 0xFFFFFFFF, 0xFF000000, 0xFF7E7E7E},  // a = 127: 255 x 127 >> 8 = 126
        // Both partial: a = 128, k = 127 x 128 >> 8 = 63, alpha 191; R 32640 / 191 = 170,
        // B 16065 / 191 = 84.
        {255, 0x80FF0000, 0x800000FF, 0xBFAA0054},
    };
    for (const auto& c : cases) {
        CylinderArgs a = SmallArgs(1, 1);
        a.compositeOver = true;
        a.opacity = c.opacity;
        auto f = HandFixture(a);
        f->source->PixelRow(0)[0] = c.s;
        f->destination->PixelRow(0)[0] = c.d;
        f->support->RunCylinderResample(f->destination.get());
        EXPECT_EQ(c.expected, At(*f->destination, 0, 0)) << std::hex << c.s << " over " << c.d;
    }
}

TEST(CylinderResampleProcess, NearestLookupUsesTheCellsTopLeftCorner)
{
    CylinderArgs a = SmallArgs(8, 8);
    a.meshSampling = false;
    a.cropRight = 6;  // columns 6 and 7 are cropped away
    auto f = HandFixture(a);
    SampledPixWorld sampler(*f->source, 0, SampledPixWorld::kNearestSampling);
    CylinderSupport& s = *f->support;
    s.sampler = &sampler;
    // Nearest lookup softens no edge.
    s.rowTables->leftEdgeCol[0] = 0;
    s.rowTables->leftEdgeAlpha[0] = 128;
    const struct {
        int32_t v, h;
        uint32_t expected;
    } cases[] = {
        {-200, 3 * 256, Pattern(0, 3)},  // (-200 + 128) / 256 truncates to row 0
        {-400, 3 * 256, 0},              // row -1
        {2 * 256 + 127, 4 * 256 - 129, Pattern(2, 3)},
        {2 * 256 + 128, 4 * 256 - 128, Pattern(3, 4)},  // halves round up
        {0, 6 * 256 - 129, Pattern(0, 5)},
        {0, 6 * 256 - 128, 0},  // the crop's right edge
        {8 * 256 - 129, 0, Pattern(7, 0)},
        {8 * 256 - 128, 0, 0},  // below the source
    };
    int x = 0;
    for (const auto& c : cases)
        s.mesh->Row(0)[x++] = {c.v, c.h};
    s.RunCylinderResample(f->destination.get());
    x = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, At(*f->destination, 0, x)) << c.v << " " << c.h;
        ++x;
    }
    EXPECT_EQ(Pattern(5, 5), At(*f->destination, 5, 5));
}

TEST(CylinderResampleProcess, EachJobStartsWithTheFullRowRoutine)
{
    static std::mutex lock;
    static std::vector<std::pair<int32_t, bool>> calls;  // row, first routine
    const MeshRowRoutine first = [](SamplerScratch* r, const MappedPoint* u, const MappedPoint* l, uint32_t* o,
                                    int32_t row, int32_t s, int32_t e, int32_t x) {
        {
            std::lock_guard<std::mutex> hold(lock);
            calls.push_back({row, true});
        }
        ResampleMesh(r, u, l, o, row, s, e, x);
    };
    const MeshRowRoutine later = [](SamplerScratch* r, const MappedPoint* u, const MappedPoint* l, uint32_t* o,
                                    int32_t row, int32_t s, int32_t e, int32_t x) {
        {
            std::lock_guard<std::mutex> hold(lock);
            calls.push_back({row, false});
        }
        ResampleMeshClipped(r, u, l, o, row, s, e, x);
    };
    const struct {
        int processors;
        std::vector<int32_t> invalid;
        std::vector<std::pair<int32_t, bool>> expected;
    } cases[] = {
        // One job: its first valid row comes after invalid ones.
        {1, {0, 1, 3}, {{2, true}, {4, false}, {5, false}, {6, false}, {7, false}, {8, false}, {9, false},
                        {10, false}, {11, false}}},
        // Three groups of about equal work: a row weighs 1 (its fill) plus its 8 mapped pixels, so
        // 1, 1, 9, 9, 1, 9 ... 9 (84 in all) cut into rows 0-5, 6-8 and 9-11. Each job begins afresh.
        {4, {0, 1, 4}, {{2, true}, {3, false}, {5, false}, {6, true}, {7, false}, {8, false}, {9, true},
                        {10, false}, {11, false}}},
    };
    SetCylinderMeshRoutinesForTest(first, later);
    // The cut on four processors is the pool's, whatever earlier batches taught the gate.
    SetPoolGateForTest(kPoolGateAlwaysPool);
    for (const auto& c : cases) {
        calls.clear();
        TestHost host(c.processors);
        auto f = HandFixture(SmallArgs(8, 12), &host);
        for (int32_t y : c.invalid)
            f->support->mesh->rowActive[y] = 0;
        f->support->RunCylinderResample(f->destination.get());
        std::sort(calls.begin(), calls.end());
        EXPECT_EQ(c.expected, calls) << c.processors;
        EXPECT_EQ(Pattern(11, 7), At(*f->destination, 11, 7));
    }
    SetPoolGateForTest(kPoolGateAlwaysPool);  // the suite's default
    SetCylinderMeshRoutinesForTest(nullptr, nullptr);
}

TEST(CylinderResampleProcess, AFailedAllocationBlacksOutTheFaceWithOneAlert)
{
    // Every counted allocation of the stage in turn (the job array first, then per job its row
    // buffer when compositing, its resampler record and the resampler's buffers), on the pool.
    for (bool over : {false, true}) {
        CylinderArgs a = SmallArgs(8, 12);
        a.compositeOver = over;
        TestHost counting(4);
        auto probe = HandFixture(a, &counting);
        ResetTryAllocationCount();
        const int count = CountAllocations([&] { probe->support->RunCylinderResample(probe->destination.get()); });
        ASSERT_GE(count, 4);
        for (int i = 0; i < count; ++i) {
            TestHost host(4);
            auto f = HandFixture(a, &host);
            {
                FailingAllocation fail(i);
                EXPECT_FALSE(f->support->RunCylinderResample(f->destination.get())) << over << " allocation " << i;
            }
            const auto pixels = pixworld_test::Pixels(*f->destination);
            EXPECT_EQ(size_t(std::count(pixels.begin(), pixels.end(), 0xFF000000u)), pixels.size())
                << over << " allocation " << i;
            EXPECT_EQ(1, host.outOfMemoryAlerts.load()) << over << " allocation " << i;
        }
    }
    // A nearest lookup whose sampler has no row table.
    CylinderArgs a = SmallArgs(8, 4);
    a.meshSampling = false;
    auto f = HandFixture(a);
    SampledPixWorld sampler(*f->source, 0, SampledPixWorld::kNearestSampling);
    delete[] sampler.rowTable;
    sampler.rowTable = nullptr;
    f->support->sampler = &sampler;
    f->support->RunCylinderResample(f->destination.get());
    EXPECT_EQ(0xFF000000u, At(*f->destination, 3, 7));
    EXPECT_EQ(1, f->host->outOfMemoryAlerts.load());
}
