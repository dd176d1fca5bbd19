// Zone threads: the bands of rows, and the same frame from one zone, several zones, and zones
// whose threads could not start.
#include "keying/composite/CompositeEffect.h"
#include "keying/correction/CorrectionEffect.h"
#include "keying/grain/GrainEffect.h"
#include "keying/shell/ZoneThreads.h"
#include "tests/keying/KeyingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <random>
#include <string>
#include <vector>

using keying::BandOfZone;
using keying::ZoneBand;
using keying_test::RenderCallScope;

namespace {

// The effects weigh whether their zones pay on threads; the tests of what zones render want them
// on their threads every frame. The weighing's own test turns it on.
class ZonesOnTheirThreads : public testing::Environment {
public:
    void SetUp() override { keying::SetZoneWeighingForTest(false); }
};
testing::Environment* const gZonesOnTheirThreads = testing::AddGlobalTestEnvironment(new ZonesOnTheirThreads);

}  // namespace

TEST(ZoneThreads, BandsSplitTheRowsWithTheRemainderLast)
{
    struct Case {
        int zones;
        int32_t height;
        std::vector<std::pair<int32_t, int32_t>> bands;  // first row, rows
    };
    const Case cases[] = {
        {3, 100, {{0, 33}, {33, 33}, {66, 34}}},
        {1, 100, {{0, 100}}},
        {4, 486, {{0, 121}, {121, 121}, {242, 121}, {363, 123}}},
        {4, 3, {{0, 0}, {0, 0}, {0, 0}, {0, 3}}},
    };
    for (const Case& c : cases)
        for (int z = 0; z < c.zones; ++z) {
            const ZoneBand band = BandOfZone(z, c.zones, c.height);
            EXPECT_EQ(band.firstRow, c.bands[z].first) << c.zones << " zones, " << c.height << " rows, zone " << z;
            EXPECT_EQ(band.rows, c.bands[z].second) << c.zones << " zones, " << c.height << " rows, zone " << z;
        }
}

namespace {

// A noisy blue screen with a few subject blocks, so every effect has work on both sides.
void PaintScreen(KeyingFrame& f, unsigned seed)
{
    std::mt19937 random(seed);
    for (int32_t y = 0; y < f.Height(); ++y)
        for (int32_t x = 0; x < f.Width(); ++x) {
            const bool subject = ((x / 7) + (y / 5)) % 4 == 0;
            const int n = int(random() % 13) - 6;
            if (subject)
                f.Set(x, y, uint8_t(180 + n), uint8_t(150 + n), uint8_t(120 + n), uint8_t(random() % 256));
            else
                f.Set(x, y, uint8_t(50 + n), uint8_t(100 + n), uint8_t(200 + n), uint8_t(random() % 256));
        }
}

enum Effect { kComposite, kGrain, kCorrection };

std::vector<uint8_t> Render(Effect effect, int zones)
{
    const int32_t w = 53, h = 37;
    KeyingFrame a(w, h), b(w, h), d(w, h);
    PaintScreen(a, 7);
    PaintScreen(b, 11);
    if (effect == kComposite) {
        keying::composite::CntrlRecord r = {};
        keying::composite::CompositeSetDefaults(r);
        r.sizing = 0.5f;
        r.cleanUp = 0.3f;
        r.matteOutEnable = 1;
        r.fgMatteSource = 2;
        keying::composite::InstallCompositeEffect();
        RenderCallScope scope(&r, a, &b, d);
        keying::composite::CompositeLaunchZoneThreads(zones);
    } else if (effect == kGrain) {
        keying::grain::CntrlRecord r = {};
        keying::grain::GrainSetDefaults(r);
        r.masterOffset = 8;
        keying::grain::InstallGrainEffect();
        RenderCallScope scope(&r, a, nullptr, d);
        keying::grain::GrainLaunchZoneThreads(zones);
    } else {
        keying::correction::CntrlRecord r = {};
        keying::correction::CorrectionSetDefaults(r);
        keying::correction::InstallCorrectionEffect();
        RenderCallScope scope(&r, a, &b, d);
        keying::correction::CorrectionLaunchZoneThreads(zones);
    }
    return d.Bytes();
}

int gStarts = 0;

// Every second thread fails to start.
HANDLE WINAPI FlakyStart(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                         DWORD flags, LPDWORD id)
{
    if (gStarts++ % 2 == 1)
        return nullptr;
    return CreateThread(security, stack, routine, parameter, flags, id);
}

HANDLE WINAPI NoStart(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD)
{
    return nullptr;
}

}  // namespace

TEST(ZoneThreads, AnyZoneCountGivesTheSameBytes)
{
    for (Effect effect : {kComposite, kGrain, kCorrection}) {
        const std::vector<uint8_t> one = Render(effect, 1);
        for (int zones : {2, 4, 20})
            EXPECT_EQ(Render(effect, zones), one) << "effect " << effect << ", " << zones << " zones";
    }
}

TEST(ZoneThreads, ZonesWhoseThreadsCannotStartAreStillRendered)
{
    for (Effect effect : {kComposite, kGrain, kCorrection}) {
        const std::vector<uint8_t> one = Render(effect, 1);
        gStarts = 0;
        keying::SetZoneThreadStarter(FlakyStart);
        const std::vector<uint8_t> flaky = Render(effect, 4);
        keying::SetZoneThreadStarter(NoStart);
        const std::vector<uint8_t> none = Render(effect, 4);
        keying::SetZoneThreadStarter(nullptr);
        EXPECT_EQ(flaky, one) << "effect " << effect;
        EXPECT_EQ(none, one) << "effect " << effect;
    }
}

namespace {

volatile LONG gZonesDone[4];
DWORD gZoneThread[4];

// Zone 0 throws; the others mark themselves done and note the thread they ran on.
void ThrowingFirstZone(int zone)
{
    gZoneThread[zone] = GetCurrentThreadId();
    if (zone == 0)
        throw 1;
    InterlockedIncrement(&gZonesDone[zone]);
}

}  // namespace

TEST(ZoneThreads, AZoneThatThrowsEndsOnlyItselfOnEveryThread)
{
    // One zone runs on this thread; its exception stays inside the zone.
    EXPECT_NO_THROW(keying::RunZoneThreads(1, ThrowingFirstZone));
    EXPECT_EQ(gZoneThread[0], GetCurrentThreadId());

    // Zones without a thread run here too, and the others still finish before the call returns.
    for (keying::ZoneThreadStarter starter : {static_cast<keying::ZoneThreadStarter>(nullptr), NoStart, FlakyStart}) {
        for (volatile LONG& done : gZonesDone)
            done = 0;
        gStarts = 0;
        keying::SetZoneThreadStarter(starter);
        EXPECT_NO_THROW(keying::RunZoneThreads(4, ThrowingFirstZone));
        keying::SetZoneThreadStarter(nullptr);
        EXPECT_EQ(0, gZonesDone[0]);
        for (int zone = 1; zone < 4; ++zone)
            EXPECT_EQ(1, gZonesDone[zone]) << "zone " << zone;
    }
}

namespace {

DWORD gZoneRanOn[8];

void NoteThread(int zone)
{
    gZoneRanOn[zone] = GetCurrentThreadId();
}

}  // namespace

TEST(ZoneThreads, TheThreadsAreKeptAcrossFramesUntilEnded)
{
    keying::EndZoneThreads(false);
    EXPECT_EQ(keying::ZoneThreadCount(), 0);
    keying::RunZoneThreads(4, NoteThread);
    // Zone 0 is the calling thread's; each other zone has a thread of its own.
    EXPECT_EQ(gZoneRanOn[0], GetCurrentThreadId());
    EXPECT_EQ(keying::ZoneThreadCount(), 3);
    DWORD first[4];
    for (int z = 0; z < 4; ++z) {
        first[z] = gZoneRanOn[z];
        for (int other = 0; other < z; ++other)
            EXPECT_NE(first[z], first[other]) << z;
    }
    // Parked between the frames (long past their spin), the same threads take the next frame.
    Sleep(50);
    keying::RunZoneThreads(4, NoteThread);
    for (int z = 0; z < 4; ++z)
        EXPECT_EQ(gZoneRanOn[z], first[z]) << z;
    // Fewer zones leave the other threads parked; more start the missing ones.
    keying::RunZoneThreads(2, NoteThread);
    EXPECT_EQ(gZoneRanOn[1], first[1]);
    EXPECT_EQ(keying::ZoneThreadCount(), 3);
    keying::RunZoneThreads(6, NoteThread);
    EXPECT_EQ(keying::ZoneThreadCount(), 5);
    EXPECT_EQ(gZoneRanOn[3], first[3]);
    keying::EndZoneThreads(false);
    EXPECT_EQ(keying::ZoneThreadCount(), 0);
    // A frame after the end starts its own.
    keying::RunZoneThreads(3, NoteThread);
    EXPECT_EQ(keying::ZoneThreadCount(), 2);
    keying::EndZoneThreads(false);
}

// Threads parked long with no frame end by themselves; the next frame starts its own and runs
// every zone.
TEST(ZoneThreads, ThreadsParkedLongEndByThemselves)
{
    keying::EndZoneThreads(false);
    keying::RunZoneThreads(4, NoteThread);
    ASSERT_EQ(keying::ZoneThreadCount(), 3);
    for (int i = 0; i < 200 && keying::ZoneThreadCount() != 0; ++i)
        Sleep(50);
    EXPECT_EQ(keying::ZoneThreadCount(), 0);
    std::fill(std::begin(gZoneRanOn), std::end(gZoneRanOn), 0);
    keying::RunZoneThreads(4, NoteThread);
    EXPECT_EQ(keying::ZoneThreadCount(), 3);
    for (int z = 0; z < 4; ++z)
        EXPECT_NE(gZoneRanOn[z], 0u) << z;
    keying::EndZoneThreads(false);
}

namespace {

DWORD gCaller;
volatile LONG gZoneOneHere;

// Quick on the calling thread; on a zone thread it first waits 4 ms, as a thread woken late does.
void SlowOnThreads(int zone)
{
    if (GetCurrentThreadId() != gCaller) {
        Sleep(4);
        return;
    }
    if (zone == 1)
        gZoneOneHere = 1;
    LARGE_INTEGER f, t0, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    do
        QueryPerformanceCounter(&t);
    while (double(t.QuadPart - t0.QuadPart) * 1.0e6 / double(f.QuadPart) < 100.0);
}

}  // namespace

TEST(ZoneThreads, AWeighedFrameGoesToTheThreadsOnlyWhenThatPays)
{
    keying::EndZoneThreads(false);
    keying::SetZoneWeighingForTest(true);
    gCaller = GetCurrentThreadId();
    // The first frame is timed here; the second goes to the threads, which it starts (not a
    // frame's cost), and the third is timed on them. They lose, so the frames stay here but for a
    // try after 16 frames, then 32, doubling with every try lost.
    std::string ways;
    for (int frame = 0; frame < 60; ++frame) {
        gZoneOneHere = 0;
        keying::RunZoneThreads(4, SlowOnThreads, 1000);
        ways += gZoneOneHere ? 'h' : 'z';
    }
    // Unweighed, every frame's zones go to their threads.
    gZoneOneHere = 0;
    keying::RunZoneThreads(4, SlowOnThreads);
    keying::SetZoneWeighingForTest(false);
    EXPECT_EQ(ways, "hzz" + std::string(32, 'h') + "z" + std::string(24, 'h'));
    EXPECT_EQ(gZoneOneHere, 0);
    keying::EndZoneThreads(false);
}
