/*
 * Checks the shared table that describes effect parameters by id: type, value range, display
 * range, default and the links between parameters that lock together. Sample rows are compared
 * with figures typed in by hand, then the whole id range is walked for gaps, group sizes and
 * closed rings. Most reads go through ParamDescriptionOwner, which answers zeros for an id the
 * table lacks, while the table itself is asked whether an id exists. The last test sees that a new
 * ParamValue starts from its description.
 */
#include "engine/ParamDescription.h"
#include "engine/ParamValue.h"
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// The rows of kSamples fill these fields by position, so a field that is moved or inserted here
// shifts the meaning of each row.
struct Sample {
    int32_t id;
    uint8_t type;
    // The first pair bounds the stored value, the second the displayed one. They can differ in
    // scale: id 6 runs from -35999 to 35999 but is displayed as -360 to 360.
    float min, max, displayMin, displayMax;
    bool lockFlag;
    // Id of the next parameter in the same ring, or 0 for none. It is independent of lockFlag: 113
    // names itself as next and yet starts unlocked.
    int32_t nextLocked;
    float defaultValue;
};

// Rows read off the parameter reference table by hand.
const Sample kSamples[] = {
    {1, 0, 0, 600, 0, 600, true, 2, 100},
    {19, 0, 0, 600, 0, 600, true, 1, 100},
    {3, 0, 0, 100, 0, 100, false, 0, 100},
    {6, 1, -35999, 35999, -360, 360, false, 0, 0},
    {111, 1, -35999, 35999, -360, 360, false, 0, 90},
    {4, 2, -100, 100, -1.5f, 2, true, 9, 0.5f},
    {9, 2, -100, 100, -1.5f, 2, true, 4, 0.5f},
    {20, 4, -1, 20, -1, 20, true, 18, 0},
    {113, 2, -10, 10, -1.5f, 2, false, 113, 0.5f},
    {114, 3, -10, 10, -1.5f, 2, false, 114, 0.5f},
    {153, 4, 0, 1, 0, 1, false, 154, 0},
    {156, 5, 0, 1, 0, 1, false, 153, 1},
    {27, 5, 0, 1, 0, 1, true, 24, 0},
    {70, 0, 0, 100, 0, 100, true, 201, 16},
    {201, 0, 0, 100, 0, 100, true, 70, 16},
    {202, 0, 2, 50, 2, 50, true, 203, 6},
    {208, 0, 0, 50, 0, 50, true, 206, 0},
    {224, 0, 0, 200, 0, 200, true, 223, 20},
    {88, 2, -0.25f, 0.25f, -0.25f, 0.25f, false, 0, 0.0195f},
    {140, 0, 10, 140, 10, 140, false, 0, 0},  // default below its range
    {161, 0, 10, 250, 10, 250, false, 0, 0},
    {233, 0, -10000, 10000, -10000, 10000, false, 0, 500},
    {269, 4, -100, 5, -100, 5, false, 0, -99.5f},
    {274, 0, 0, 1, 0, 1, false, 0, 0.5f},
    {283, 0, 0, 3600, 0, 360, false, 0, 180},
    {99, 3, -2, 2, -2, 2, false, 0, 0},
    {42, 4, 0.5f, 10, 0.5f, 10, false, 0, 2},
    {67, 5, 0, 0.5f, 0, 0.5f, false, 0, 0.2f},
};

TEST(ParamDescriptionTest, SampleRowsMatchTheReferenceTable)
{
    ParamDescriptionOwner owner;
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.id);
        EXPECT_EQ(owner.GetType(s.id), s.type);
        // Floats are compared exactly here and below, so the table has to hold the very float a
        // literal such as 0.0195f gives; a value computed with rounding could fail.
        EXPECT_EQ(owner.GetMin(s.id), s.min);
        EXPECT_EQ(owner.GetMax(s.id), s.max);
        EXPECT_EQ(owner.GetDisplayMin(s.id), s.displayMin);
        EXPECT_EQ(owner.GetDisplayMax(s.id), s.displayMax);
        EXPECT_EQ(owner.GetLockFlag(s.id), s.lockFlag);
        EXPECT_EQ(owner.GetNextLocked(s.id), s.nextLocked);
        EXPECT_EQ(owner.GetDefault(s.id), s.defaultValue);
    }
}

TEST(ParamDescriptionTest, ColourDefaultsAreRawPixelWords)
{
    struct ColourSample {
        int32_t id;
        uint32_t word;  // top, red, green, blue from the high byte down
    };
    const ColourSample samples[] = {
        {268, 0xFFFFFFFFu}, {59, 0x003C50A0u}, {125, 0xFF397394u}, {170, 0xFF1B394Eu}, {13, 0x00000000u},
    };
    ParamDescriptionOwner owner;
    for (const ColourSample& s : samples) {
        SCOPED_TRACE(s.id);
        EXPECT_EQ(owner.GetType(s.id), kParamColor);
        // The default is compared as bits because some colours are not ordinary floats: 0xFFFFFFFF
        // is a NaN, which equals nothing, itself included. The word 0x003C50A0 reads as top 0, red
        // 60, green 80, blue 160.
        EXPECT_EQ(owner.GetDefaultBits(s.id), s.word);
        EXPECT_EQ(owner.GetMin(s.id), 0.0f);
        EXPECT_EQ(owner.GetMax(s.id), 0.0f);
        EXPECT_EQ(owner.GetDisplayMin(s.id), 0.0f);
        EXPECT_EQ(owner.GetDisplayMax(s.id), 0.0f);
        EXPECT_EQ(owner.GetNextLocked(s.id), 0);
    }
}

TEST(ParamDescriptionTest, TableHoldsIdsOneTo283ExceptThreeAndCountsPerType)
{
    const ParamDescriptionTable& table = ParamDescriptionTable::Instance();
    // 283 ids less the three gaps checked below.
    EXPECT_EQ(table.Count(), 280);
    // One slot for each type from 0 to 6; a further type needs a longer array, since the type is
    // used as the index unchecked.
    int typeCount[7] = {};
    for (int32_t id = 1; id <= 283; ++id) {
        bool expected = id != 96 && id != 100 && id != 102;
        EXPECT_EQ(table.Contains(id), expected) << id;
        if (expected)
            ++typeCount[table.Get(id).type];
    }
    // Group sizes counted in the reference table.
    EXPECT_EQ(typeCount[1], 19);
    EXPECT_EQ(typeCount[6], 18);
    EXPECT_EQ(typeCount[4], 21);
    EXPECT_EQ(typeCount[5], 16);
}

TEST(ParamDescriptionTest, MissingIdsAnswerAllZeroAndStayMissing)
{
    const ParamDescriptionTable& table = ParamDescriptionTable::Instance();
    ParamDescriptionOwner owner;
    // The three gaps inside the range, the ids just outside both ends, a negative one and one far
    // above.
    for (int32_t id : {0, 96, 100, 102, 284, -1, 100000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(table.Find(id), nullptr);
        EXPECT_EQ(owner.GetMin(id), 0.0f);
        EXPECT_EQ(owner.GetMax(id), 0.0f);
        EXPECT_EQ(owner.GetDisplayMin(id), 0.0f);
        EXPECT_EQ(owner.GetDisplayMax(id), 0.0f);
        // Type 0 is also the type of real parameters such as id 1, so this answer alone does not
        // show that an id is missing.
        EXPECT_EQ(owner.GetType(id), 0);
        EXPECT_FALSE(owner.GetLockFlag(id));
        EXPECT_EQ(owner.GetNextLocked(id), 0);
        EXPECT_EQ(owner.GetDefaultBits(id), 0u);
    }
    // Asked again after the lookups: a getter that created an entry for an unknown id, as
    // operator[] of std::map does, would show up here and in the count.
    EXPECT_FALSE(table.Contains(96));
    EXPECT_EQ(table.Count(), 280);
}

// Lists the ring members in the order they are visited. The starting id is left out, so a ring of
// three gives two entries.
std::vector<int32_t> Ring(int32_t id)
{
    std::vector<int32_t> members;
    ParamDescriptionOwner().ForEachRingMember(id, [&](int32_t m) { members.push_back(m); });
    return members;
}

TEST(ParamDescriptionTest, RingWalks)
{
    // The links run 1 to 2 to 19 and back to 1, so a walk that starts at 19 meets 1 first.
    EXPECT_EQ(Ring(1), (std::vector<int32_t>{2, 19}));
    EXPECT_EQ(Ring(19), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Ring(24), (std::vector<int32_t>{25, 26, 27}));
    EXPECT_EQ(Ring(18), (std::vector<int32_t>{20}));
    // Empty for three different reasons: 113 links to itself, 3 has no link, and 96 is not in the
    // table.
    EXPECT_TRUE(Ring(113).empty());
    EXPECT_TRUE(Ring(3).empty());
    EXPECT_TRUE(Ring(96).empty());
}

TEST(ParamDescriptionTest, EveryRingClosesWithOneLockFlag)
{
    ParamDescriptionOwner owner;
    std::set<int32_t> members;
    for (int32_t id = 1; id <= 283; ++id) {
        if (owner.GetNextLocked(id) == 0) {
            // A parameter without a link has nothing to lock with, so its flag must be off. The
            // missing ids pass here too, as their link and flag read as zero.
            EXPECT_FALSE(owner.GetLockFlag(id)) << id;
            continue;
        }
        members.insert(id);
        int32_t step = id;
        int32_t hops = 0;
        do {
            EXPECT_EQ(owner.GetLockFlag(step), owner.GetLockFlag(id)) << id;
            step = owner.GetNextLocked(step);
            // The hop limit ends the walk if a wrong link leads into a loop that never returns to
            // id; without it this test would hang instead of failing.
            ++hops;
        } while (step != id && step != 0 && hops < 10);
        EXPECT_EQ(step, id) << "ring of " << id << " does not close";
        EXPECT_LE(hops, 4) << id;
    }
    // 15 rings of the reference table plus the two that point at themselves.
    EXPECT_EQ(members.size(), 3u * 3 + 5 * 2 + 7 * 4 + 2);
}

TEST(ParamDescriptionTest, NewParamValueTakesDefaultAndLockFlag)
{
    ParamValue scale(1, kInterpLinear);
    EXPECT_EQ(scale.GetFloatValue(), 100.0f);
    EXPECT_TRUE(scale.IsLocked());
    ParamValue colour(59, kInterpHold);
    // A colour is read back as its raw word through GetValue, while the scale above is read as a
    // float.
    EXPECT_EQ(colour.GetValue(), 0x003C50A0u);
    EXPECT_FALSE(colour.IsLocked());
}

}  // namespace
