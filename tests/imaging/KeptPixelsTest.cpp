#include "imaging/KeptPixels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

Rect Frame(int width, int height)
{
    return Rect{0, 0, int16_t(height), int16_t(width)};
}

class KeptPixelsTest : public ::testing::Test {
protected:
    void SetUp() override { FreeKeptPixels(); }
    void TearDown() override { FreeKeptPixels(); }
};

}  // namespace

TEST_F(KeptPixelsTest, ABlockGivenBackServesTheNextImageOfItsSizeOnly)
{
    const size_t frameBytes = 720u * 486u * 4u;
    PixWorld first;
    ASSERT_TRUE(TakeKeptPixels(first, Frame(720, 486)));
    uint8_t* block = first.pixels;
    GiveBackKeptPixels(first);
    EXPECT_FALSE(first.HasPixels());
    EXPECT_EQ(frameBytes, KeptPixelBytes());

    // Much larger or smaller images do not take it.
    PixWorld wide, small;
    ASSERT_TRUE(TakeKeptPixels(wide, Frame(900, 486)));
    ASSERT_TRUE(TakeKeptPixels(small, Frame(500, 486)));
    EXPECT_NE(block, wide.pixels);
    EXPECT_NE(block, small.pixels);
    EXPECT_EQ(frameBytes, KeptPixelBytes());

    // One of the same size does, with the geometry asked for (a top-down rectangle too).
    PixWorld again;
    ASSERT_TRUE(TakeKeptPixels(again, Rect{486, 10, 0, 730}));
    EXPECT_EQ(block, again.pixels);
    EXPECT_TRUE(again.ownsPixels != 0);
    EXPECT_EQ(0, again.bottomUp);
    EXPECT_EQ(720 * 4, again.rowBytes);
    EXPECT_EQ(720, again.Width());
    EXPECT_EQ(486, again.Height());
    EXPECT_EQ(0u, KeptPixelBytes());
    again.PixelRow(485)[719] = 0x12345678u;  // the whole block is the world's

    FreeKeptPixels();
    GiveBackKeptPixels(wide);
    GiveBackKeptPixels(small);
    GiveBackKeptPixels(again);
    EXPECT_EQ(frameBytes + 900u * 486u * 4u + 500u * 486u * 4u, KeptPixelBytes());
    FreeKeptPixels();
    EXPECT_EQ(0u, KeptPixelBytes());
}

TEST_F(KeptPixelsTest, SmallForeignAndEmptyWorldsAreOnlyEmptied)
{
    PixWorld small;
    ASSERT_TRUE(TakeKeptPixels(small, Frame(64, 64)));
    GiveBackKeptPixels(small);
    EXPECT_FALSE(small.HasPixels());

    std::vector<uint32_t> foreign(720 * 486);
    PixWorld view(720, 486, foreign.data(), 0);
    GiveBackKeptPixels(view);
    EXPECT_FALSE(view.HasPixels());

    PixWorld empty;
    GiveBackKeptPixels(empty);
    EXPECT_EQ(0u, KeptPixelBytes());

    // A world with pixels of its own just takes the new bounds.
    PixWorld held;
    ASSERT_TRUE(TakeKeptPixels(held, Frame(720, 486)));
    ASSERT_TRUE(TakeKeptPixels(held, Frame(360, 200)));
    EXPECT_EQ(360, held.Width());
    EXPECT_EQ(200, held.Height());
}

TEST_F(KeptPixelsTest, WhatIsKeptStaysBounded)
{
    std::vector<PixWorld> worlds(40);
    for (PixWorld& w : worlds)
        ASSERT_TRUE(TakeKeptPixels(w, Frame(1920, 540)));
    for (PixWorld& w : worlds)
        GiveBackKeptPixels(w);
    EXPECT_GT(KeptPixelBytes(), 0u);
    EXPECT_LE(KeptPixelBytes(), 48u * 1024u * 1024u);
}

// Renders run on several threads at once: no block may be handed to two of them.
TEST_F(KeptPixelsTest, ThreadsTakingAndGivingBackNeverShareABlock)
{
    std::atomic<int> clashes{0};
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &clashes, &started] {
            // All start together: a thread starts slowly, and could otherwise finish alone.
            ++started;
            while (started.load() < 4)
                std::this_thread::yield();
            for (int i = 0; i < 400; ++i) {
                PixWorld w;
                if (!TakeKeptPixels(w, Frame(512, 128 + (i % 2))))
                    continue;
                const uint32_t mark = uint32_t(t * 1000 + i);
                for (int y = 0; y < w.Height(); y += 31)
                    w.PixelRow(y)[0] = mark;
                std::this_thread::yield();
                for (int y = 0; y < w.Height(); y += 31)
                    if (w.PixelRow(y)[0] != mark)
                        ++clashes;
                GiveBackKeptPixels(w);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(0, clashes.load());
}

// A block given back under a claim comes back to its owner as it was left, unless another take
// had it meanwhile; other takes use it only when no unclaimed block fits.
TEST_F(KeptPixelsTest, AClaimedBlockComesBackUntouchedOnlyWhenNoOtherTakeHadIt)
{
    const Rect frame = Frame(720, 486);
    PixWorld owner, other;
    ASSERT_TRUE(TakeKeptPixels(owner, frame));
    ASSERT_TRUE(TakeKeptPixels(other, frame));
    uint8_t* ownBlock = owner.pixels;
    uint8_t* otherBlock = other.pixels;
    owner.PixelRow(100)[7] = 0xCAFEF00Du;
    const uint32_t claim = GiveBackKeptPixelsClaimed(owner);
    ASSERT_NE(0u, claim);
    GiveBackKeptPixels(other);

    PixWorld taker;
    ASSERT_TRUE(TakeKeptPixels(taker, frame));
    EXPECT_EQ(otherBlock, taker.pixels) << "the unclaimed block goes first";
    bool untouched = false;
    ASSERT_TRUE(TakeKeptPixelsBack(owner, frame, claim, &untouched));
    EXPECT_TRUE(untouched);
    EXPECT_EQ(ownBlock, owner.pixels);
    EXPECT_EQ(0xCAFEF00Du, owner.PixelRow(100)[7]);

    // Taken by another meanwhile: the owner gets a block, but not as its own.
    const uint32_t second = GiveBackKeptPixelsClaimed(owner);
    ASSERT_NE(0u, second);
    EXPECT_NE(claim, second);
    PixWorld thief;
    ASSERT_TRUE(TakeKeptPixels(thief, frame));
    EXPECT_EQ(ownBlock, thief.pixels) << "a claimed block still serves when nothing else fits";
    GiveBackKeptPixels(thief);
    ASSERT_TRUE(TakeKeptPixelsBack(owner, frame, second, &untouched));
    EXPECT_FALSE(untouched);
    EXPECT_EQ(ownBlock, owner.pixels);

    // A claim for another size, an old claim, and a world still holding pixels: never untouched.
    const uint32_t third = GiveBackKeptPixelsClaimed(owner);
    PixWorld wide;
    ASSERT_TRUE(TakeKeptPixelsBack(wide, Frame(900, 486), third, &untouched));
    EXPECT_FALSE(untouched);
    PixWorld stale;
    ASSERT_TRUE(TakeKeptPixelsBack(stale, frame, second, &untouched));
    EXPECT_FALSE(untouched);
    ASSERT_TRUE(TakeKeptPixelsBack(stale, frame, third, &untouched));
    EXPECT_FALSE(untouched);
    GiveBackKeptPixels(taker);
    GiveBackKeptPixels(wide);
    GiveBackKeptPixels(stale);
}
