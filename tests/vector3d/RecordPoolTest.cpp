#include "vector3d/RecordPool.h"

#include "vector3d/PtrList.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

TEST(RecordPool, KeepsFreedRecordsUpToItsBoundAndHandsThemOutAgain)
{
    RecordPool pool(40, 3);
    std::vector<void*> taken;
    for (int i = 0; i < 5; ++i) {
        taken.push_back(pool.Take());
        std::memset(taken.back(), 0xA5, 40);  // the whole record is the caller's
    }
    for (void* p : taken)
        pool.Give(p);
    EXPECT_EQ(3, pool.Kept());  // the other two went back to the heap
    pool.Give(nullptr);
    EXPECT_EQ(3, pool.Kept());
    // The last kept is handed out first, and only records that were given back.
    std::set<void*> given(taken.begin() + 0, taken.begin() + 3);
    for (int i = 0; i < 3; ++i) {
        void* p = pool.Take();
        EXPECT_EQ(1u, given.count(p));
        given.erase(p);
        taken[size_t(i)] = p;
    }
    EXPECT_EQ(0, pool.Kept());
    for (int i = 0; i < 3; ++i)
        pool.Give(taken[size_t(i)]);
    pool.Release();
    EXPECT_EQ(0, pool.Kept());
}

namespace {

struct Sharing {
    RecordPool* pool;
    volatile LONG clash;
};

DWORD WINAPI TakeAndGive(void* argument)
{
    Sharing& s = *static_cast<Sharing*>(argument);
    try {
        for (int round = 0; round < 300; ++round) {
            void* mine[64];
            for (void*& p : mine) {
                p = s.pool->Take();
                // A record handed to two threads at once would show another thread's stamp.
                *static_cast<volatile DWORD*>(p) = GetCurrentThreadId();
            }
            for (void* p : mine)
                if (*static_cast<volatile DWORD*>(p) != GetCurrentThreadId())
                    InterlockedIncrement(&s.clash);
            for (void* p : mine)
                s.pool->Give(p);
        }
    } catch (...) {
        InterlockedIncrement(&s.clash);
    }
    return 0;
}

}  // namespace

TEST(RecordPool, ThreadsSharingOnePoolNeverGetTheSameRecord)
{
    RecordPool pool(16, 100);
    Sharing s{&pool, 0};
    HANDLE threads[4];
    for (HANDLE& t : threads) {
        t = CreateThread(nullptr, 0, TakeAndGive, &s, 0, nullptr);
        ASSERT_NE(nullptr, t);
    }
    WaitForMultipleObjects(4, threads, TRUE, INFINITE);
    for (HANDLE t : threads)
        CloseHandle(t);
    EXPECT_EQ(0, s.clash);
}

namespace {

struct Handing {
    RecordPool* pool;
    void* records[5];
    int32_t keptAfter;
};

DWORD WINAPI TakeFive(void* argument)
{
    Handing& h = *static_cast<Handing*>(argument);
    try {
        for (void*& p : h.records)
            p = h.pool->Take();
        h.keptAfter = h.pool->Kept();
    } catch (...) {
        h.keptAfter = -1;
    }
    return 0;
}

}  // namespace

TEST(RecordPool, AThreadTakesWhatAnotherGaveBackBeforeTheHeap)
{
    RecordPool pool(24, 3);
    void* given[5];
    for (void*& p : given)
        p = pool.Take();
    for (void* p : given)
        pool.Give(p);
    ASSERT_EQ(3, pool.Kept());
    Handing h{&pool, {}, 99};
    HANDLE thread = CreateThread(nullptr, 0, TakeFive, &h, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // The three kept here, whichever stripe the other thread has, then two from the heap.
    const std::set<void*> kept(given, given + 3);
    int32_t fromHere = 0;
    for (void* p : h.records)
        fromHere += int32_t(kept.count(p));
    EXPECT_EQ(3, fromHere);
    EXPECT_EQ(0, h.keptAfter);
    for (void* p : h.records)
        pool.Give(p);
    EXPECT_EQ(3, pool.Kept());
    pool.Release();
    EXPECT_EQ(0, pool.Kept());
}

TEST(RecordPool, GivingManyAtOnceKeepsWhatGivingThemInTurnWould)
{
    RecordPool pool(40, 4);
    void* r[6];
    for (void*& p : r)
        p = pool.Take();
    void* const given[7] = {r[0], nullptr, r[1], r[2], r[3], r[4], r[5]};
    pool.GiveAll(given, 7);
    EXPECT_EQ(4, pool.Kept());  // r[4] and r[5] went back to the heap
    for (int i = 3; i >= 0; --i)
        EXPECT_EQ(r[i], pool.Take()) << i;
    EXPECT_EQ(0, pool.Kept());
    pool.GiveAll(r, 4);
    pool.Release();
}

namespace {

int gCountedDestroyed = 0;

struct Counted {
    ZFX_POOLED_RECORD(Counted)
    int32_t value = 7;
    ~Counted() { ++gCountedDestroyed; }
};

}  // namespace

ZFX_POOLED_RECORD_DEFINITIONS(Counted, 8)

TEST(RecordPool, APointerListOfPooledRecordsGivesThemBackInOneGoWhenCleared)
{
    PtrList<Counted> list(2.0f);
    std::vector<Counted*> made;
    for (int i = 0; i < 10; ++i) {
        list.Append();
        made.push_back(list.items[i]);
    }
    list.items[3] = nullptr;  // taken out by its user
    delete made[3];
    gCountedDestroyed = 0;
    list.Clear();
    EXPECT_EQ(9, gCountedDestroyed);
    EXPECT_EQ(0, list.count);
    // The pool keeps 8: made[3], given back first, and then the list's first seven in its order,
    // handed out last first; the last two went back to the heap.
    const int expected[] = {7, 6, 5, 4, 2, 1, 0, 3};
    for (int i : expected) {
        Counted* c = new Counted();
        EXPECT_EQ(made[size_t(i)], c) << i;
        EXPECT_EQ(7, c->value);
        made[size_t(i)] = c;
    }
    for (int i : expected)
        delete made[size_t(i)];
}
