// The stage gates: timed alone first, then shared once, then shared only while that pays, with a run
// alone now and then while sharing and a try shared now and then while not.
#include "vector3d/StageGate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The decisions of n runs of 1000 units with 4 shares, as a string: S shared, A alone.
std::string Decide(StageGate& gate, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += gate.Share(1000, 4) ? 'S' : 'A';
    return out;
}

}  // namespace

TEST(StageGateTest, TimedAloneThenSharedThenWhicheverPays)
{
    StageGate gate;
    EXPECT_FALSE(gate.Share(1000, 1));
    EXPECT_EQ("AA", Decide(gate, 2));  // never timed alone
    gate.RecordAlone(1000, 3000.0);  // the first run alone may be cold
    EXPECT_EQ("A", Decide(gate, 1));
    gate.RecordAlone(1000, 1000.0);  // 1000 ns a unit, believed at once
    EXPECT_EQ(1000.0f, gate.AloneNanoseconds());
    EXPECT_EQ("S", Decide(gate, 1));  // never timed shared
    gate.RecordShared(1000, 4, 800.0);
    // 0.8 of alone pays: shared, but the 32nd run goes alone.
    EXPECT_EQ(std::string(31, 'S') + "A" + std::string(31, 'S') + "A", Decide(gate, 64));

    // Shared seen slower (a busy spell): kept alone, tried again after 4 runs, then 8, 16...
    gate.RecordShared(1000, 4, 5000.0);
    EXPECT_GT(gate.SharedNanoseconds(), 800.0f);
    const std::string keptAlone = Decide(gate, 4 + 4 + 8 + 16);
    EXPECT_EQ("AAAAS" "AAAAAAAS" "AAAAAAAAAAAAAAAS" "AAA", keptAlone);
    // A quick shared run is believed at once and sharing resumes.
    gate.RecordShared(1000, 4, 300.0);
    EXPECT_EQ(300.0f, gate.SharedNanoseconds());
    EXPECT_EQ("SSS", Decide(gate, 3));

    // Another crew size starts the shared figure afresh.
    gate.RecordShared(1000, 2, 900.0);
    EXPECT_EQ(900.0f, gate.SharedNanoseconds());
    EXPECT_TRUE(gate.Share(1000, 4));
}

TEST(StageGateTest, AStageThatSharedTookTwiceItsTimeAloneIsTriedSharedSeldomer)
{
    // Shared figure against 1000 ns alone: below twice, tried after 4 runs; from twice on, after 16.
    const struct {
        double shared;
        int firstGap;
    } cases[] = {{1990.0, 4}, {2000.0, 16}, {5000.0, 16}};
    for (const auto& c : cases) {
        StageGate gate;
        gate.RecordAlone(1000, 1000.0);
        gate.RecordAlone(1000, 1000.0);
        EXPECT_EQ("S", Decide(gate, 1));
        gate.RecordShared(1000, 4, c.shared);
        const std::string expected = std::string(size_t(c.firstGap), 'A') + "S" +
                                     std::string(size_t(2 * c.firstGap - 1), 'A') + "S";
        EXPECT_EQ(expected, Decide(gate, 3 * c.firstGap + 1)) << "shared " << c.shared;
    }
}

TEST(StageGateTest, FiguresFollowLowerSamplesAtOnceAndHigherOnesByAQuarter)
{
    StageGate gate;
    gate.RecordAlone(100, 100.0);  // 1000 ns
    gate.RecordAlone(100, 50.0);   // taken at once
    EXPECT_EQ(500.0f, gate.AloneNanoseconds());
    gate.RecordAlone(100, 250.0);  // a quarter of the way up
    EXPECT_EQ(1000.0f, gate.AloneNanoseconds());
    gate.RecordAlone(0, 1.0);  // no units: nothing learnt
    EXPECT_EQ(1000.0f, gate.AloneNanoseconds());
    gate.Forget();
    EXPECT_EQ(0.0f, gate.AloneNanoseconds());
}

TEST(StageGateTest, TheModeOverridesTheFigures)
{
    StageGate gate;
    SetStageGateMode(kStageGatesAlwaysShare);
    EXPECT_TRUE(gate.Share(1, 2));
    EXPECT_FALSE(gate.Share(1, 1));
    SetStageGateMode(kStageGatesNeverShare);
    gate.RecordAlone(1000, 1000.0);
    gate.RecordAlone(1000, 1000.0);
    EXPECT_FALSE(gate.Share(1000, 4));
    SetStageGateMode(kStageGatesMeasured);
    EXPECT_TRUE(gate.Share(1000, 4));
}
