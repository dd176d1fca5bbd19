#include "port/KeptResources.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::vector<int> gReleased;  // the objects of the records released, in order

struct Record {
    HINSTANCE module;
    int16_t id;
    int object;
    bool refusesCopy;
    Record(HINSTANCE m, int16_t i, int o, bool refuses = false) : module(m), id(i), object(o), refusesCopy(refuses) {}
    Record(const Record& other) : module(other.module), id(other.id), object(other.object), refusesCopy(false)
    {
        if (other.refusesCopy)
            throw std::runtime_error("no room");
    }
    void Release() const { gReleased.push_back(object); }
};

const HINSTANCE kModuleA = reinterpret_cast<HINSTANCE>(0x10000);
const HINSTANCE kModuleB = reinterpret_cast<HINSTANCE>(0x20000);

int gContentsFreed = 0;

struct Content {
    int value = 0;
    ~Content() { ++gContentsFreed; }
};

}  // namespace

// A record is found by its module and its ID together, and the list releases each record once,
// when it goes.
TEST(KeptResources, ListFindsByModuleAndIdAndReleasesEachRecordOnce)
{
    gReleased.clear();
    {
        KeptList<Record> list;
        EXPECT_EQ(list.Keep(Record(kModuleA, 1, 10)).object, 10);
        list.Keep(Record(kModuleB, 1, 11));
        list.Keep(Record(kModuleA, 2, 12));
        const struct {
            HINSTANCE module;
            int16_t id;
            int object;  // 0: none
        } cases[] = {{kModuleA, 1, 10}, {kModuleB, 1, 11}, {kModuleA, 2, 12}, {kModuleB, 2, 0}, {nullptr, 1, 0}};
        for (const auto& c : cases) {
            const Record* found = list.Find(c.module, c.id);
            EXPECT_EQ(found != nullptr ? found->object : 0, c.object) << c.id;
        }
        EXPECT_TRUE(gReleased.empty());
    }
    std::sort(gReleased.begin(), gReleased.end());
    EXPECT_EQ(gReleased, (std::vector<int>{10, 11, 12}));
}

// A record the list cannot take is released at once and the failure raised; those kept stay.
TEST(KeptResources, RecordThatCannotBeKeptIsReleasedAndRaises)
{
    gReleased.clear();
    {
        KeptList<Record> list;
        list.Keep(Record(kModuleA, 1, 10));
        EXPECT_THROW(list.Keep(Record(kModuleA, 2, 20, true)), std::runtime_error);
        EXPECT_EQ(gReleased, std::vector<int>{20});
        EXPECT_EQ(list.Find(kModuleA, 2), nullptr);
        ASSERT_NE(list.Find(kModuleA, 1), nullptr);
    }
    EXPECT_EQ(gReleased, (std::vector<int>{20, 10}));
}

// The content is made at the first Get only, answered to every later hold, and freed with the store.
TEST(KeptResources, ContentIsMadeOnceAndFreedWithTheStore)
{
    gContentsFreed = 0;
    {
        KeptResources<Content> store;
        {
            KeptResources<Content>::Hold hold(store);
            EXPECT_EQ(hold.Made(), nullptr);
            ASSERT_NE(hold.Get(), nullptr);
            hold.Get()->value = 7;
        }
        KeptResources<Content>::Hold hold(store);
        ASSERT_NE(hold.Made(), nullptr);
        EXPECT_EQ(hold.Made(), hold.Get());
        EXPECT_EQ(hold.Get()->value, 7);
    }
    EXPECT_EQ(gContentsFreed, 1);
}

// A hold keeps other threads out until it goes.
TEST(KeptResources, HoldKeepsOtherThreadsOut)
{
    KeptResources<Content> store;
    std::atomic<bool> entered(false);
    std::thread other;
    {
        KeptResources<Content>::Hold hold(store);
        other = std::thread([&] {
            KeptResources<Content>::Hold second(store);
            entered = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(entered);
    }
    other.join();
    EXPECT_TRUE(entered);
}
