#include "vector3d/RecordPool.h"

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
    EXPECT_LE(pool.Kept(), 100);
}
