/*
 * Checks the small classes that engine objects build on: holders of a host and a context, a
 * one-based array of equal-sized items, a registry from unsigned ids to signed values, and a copy
 * that counts in words. The tests mix good calls with refused ones, and after a refusal they look
 * again at the object to see that its old state survived. The registry is also tested through the
 * byte streams: one test writes a record, compares it byte for byte and reads it back, another
 * hands records made by hand to the reader alone.
 */
#include "engine/ContextDependent.h"
#include "engine/CopyLongs.h"
#include "engine/GrowArray.h"
#include "base/HostDependent.h"
#include "engine/IdRegistry.h"
#include "base/Stream.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Turns a throw into a number a test can compare; 0 means f returned normally. Only LException is
// caught, so any other exception still fails the test. The plain function pointer accepts a lambda
// only if it captures nothing, which is why the host is passed in.
int32_t ThrownCode(void (*f)(Host*), Host* host)
{
    try {
        f(host);
    } catch (const LException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

TEST(ObjectBasesTest, HostDependentNeedsAHost)
{
    EXPECT_EQ(ThrownCode([](Host* h) { HostDependent d(h); }, nullptr), 'nilP');
    TestHost host;
    HostDependent d(&host);
    EXPECT_EQ(d.GetHost(), &host);
    // A refused SetHost must leave the former host in place, which the next line checks. Null is
    // possible only before a host is first set, as with the default-constructed object below.
    EXPECT_THROW(d.SetHost(nullptr), LException);
    EXPECT_EQ(d.GetHost(), &host);
    HostDependent later;
    EXPECT_EQ(later.GetHost(), nullptr);
    later.SetHost(&host);
    EXPECT_EQ(later.GetHost(), &host);
}

TEST(ObjectBasesTest, ContextDependentNeedsContextAndHost)
{
    TestHost host;
    alignas(8) char stand_in[8];
    EffectContext* context = reinterpret_cast<EffectContext*>(stand_in);  // only stored, never used
    ContextDependent none;
    EXPECT_EQ(none.GetContext(), nullptr);
    // An object may exist without an owner, but copying it demands one, so the copy constructor
    // throws here.
    EXPECT_THROW(ContextDependent copy(none), LException);
    EXPECT_THROW(none.SetOwner(context, nullptr), LException);
    EXPECT_EQ(none.GetHost(), nullptr);
    EXPECT_THROW(none.SetOwner(nullptr, &host), LException);

    ContextDependent owned;
    owned.SetOwner(context, &host);
    EXPECT_EQ(owned.GetHost(), &host);
    EXPECT_EQ(owned.GetContext(), context);
    ContextDependent copy(owned);
    EXPECT_EQ(copy.GetHost(), &host);
    EXPECT_EQ(copy.GetContext(), context);
    EXPECT_FALSE(copy.SetDuration(99));  // the base host keeps no effect-defined length
}

// Reads the items back in order through FetchItem, from index 1 up to and including GetCount. Each
// fetch writes into a four-byte x, so this serves only arrays of int32_t.
std::vector<int32_t> Items(const GrowArray& a)
{
    std::vector<int32_t> v;
    for (int32_t i = 1; i <= a.GetCount(); ++i) {
        int32_t x = 0;
        EXPECT_TRUE(a.FetchItem(i, &x));
        v.push_back(x);
    }
    return v;
}

TEST(ObjectBasesTest, GrowArrayIsOneBased)
{
    GrowArray a(4, 4);
    EXPECT_EQ(a.GetCount(), 0);
    for (int32_t x : {10, 20, 30})
        a.InsertItems(1, a.GetCount() + 1, &x);
    int32_t x = 99;
    a.InsertItems(1, 99, &x);  // past the end: appended
    EXPECT_EQ(Items(a), (std::vector<int32_t>{10, 20, 30, 99}));
    x = 5;
    // One source value fills both new places: the array repeats the item at &x for the whole count
    // and does not read x as the first of two.
    a.InsertItems(2, 0, &x);  // below 1: at the front, the rest moved up
    EXPECT_EQ(Items(a), (std::vector<int32_t>{5, 5, 10, 20, 30, 99}));
    x = 7;
    a.InsertItems(0, 1, &x);
    EXPECT_EQ(a.GetCount(), 6);

    // RemoveItems takes the count first, then the index. With six items, indexes 0 and 7 lie
    // outside 1 to 6, and a count of 0 has nothing to do, so all three calls change nothing.
    a.RemoveItems(1, 0);
    a.RemoveItems(1, 7);
    a.RemoveItems(0, 1);
    EXPECT_EQ(a.GetCount(), 6);
    a.RemoveItems(2, 2);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{5, 20, 30, 99}));
    a.RemoveItems(10, 3);  // cut at the end
    EXPECT_EQ(Items(a), (std::vector<int32_t>{5, 20}));

    int32_t out = -1;
    // A failed fetch must not write to its target, so out still holds -1 afterwards.
    EXPECT_FALSE(a.FetchItem(0, &out));
    EXPECT_FALSE(a.FetchItem(3, &out));
    EXPECT_EQ(out, -1);
    EXPECT_EQ(*static_cast<int32_t*>(a.ItemPtr(2)), 20);
    a.SetCurrentIndex(2);
    EXPECT_EQ(a.GetCurrentIndex(), 2);
}

TEST(ObjectBasesTest, GrowArrayThatCannotGrowStaysAsItWas)
{
    GrowArray a(4, 4);
    int32_t x = 1;
    a.InsertItems(1, 1, &x);
    // At four bytes an item this asks for 8,589,934,528 bytes, which cut to 32 bits would be -64.
    // The call must throw before the count or the stored item changes.
    EXPECT_THROW(a.InsertItems(0x7FFFFFF0, 1, &x), LException);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{1}));
}

TEST(ObjectBasesTest, IdRegistryAdmitsSettingIdsOnly)
{
    IdRegistry r;
    // A missing id answers 0, which could also be a stored value; only Contains tells the two
    // apart.
    EXPECT_EQ(r.Find(12345), 0);
    // Ids below 10000 are dropped without an error. 10000 itself is the lowest one taken, and a
    // second insert under the same id replaces the value.
    r.Insert(9999, 5);
    r.Insert(10000, 5);
    r.Insert(10000, 6);
    r.Insert(0xFFFFFFFFu, -1);
    EXPECT_FALSE(r.Contains(9999));
    EXPECT_EQ(r.Find(10000), 6);
    EXPECT_EQ(r.Find(0xFFFFFFFFu), -1);
    r.Clear();
    EXPECT_EQ(r.Find(10000), 0);
}

TEST(ObjectBasesTest, IdRegistryRecordIsInAscendingUnsignedOrder)
{
    IdRegistry r;
    // The ids go in out of order, so the order in the record must come from the registry. A signed
    // comparison would take 0xFFFFFFFF for -1 and put it first.
    r.Insert(0xFFFFFFFFu, 2);
    r.Insert(10006, -1);
    r.Insert(10001, 0x0102);
    Handle h = nullptr;
    {
        // The stream starts the handle at 512 bytes and trims it to the written length when
        // destroyed, so the handle may be measured only after this scope closes.
        StreamOutHandle<BigEndian> out(h, 512);
        WriteIdRegistry(out, r);
    }
    const uint8_t* p = static_cast<const uint8_t*>(h->data);
    Bytes bytes(p, p + GetMemHandleSize(h));
    DisposeMemHandle(h);
    // A two-byte version, then a four-byte id and a four-byte value for each entry, then an id of
    // 0 as the end mark: 2 + 3 * 8 + 4 = 30 bytes.
    Bytes expected = {0, 1,                                              // version
                      0, 0, 0x27, 0x11, 0, 0, 0x01, 0x02,                // 10001
                      0, 0, 0x27, 0x16, 0xFF, 0xFF, 0xFF, 0xFF,          // 10006
                      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2,                // 4294967295
                      0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    IdRegistry back;
    back.Insert(10001, 77);  // replaced
    back.Insert(20000, 8);   // kept: reading does not clear
    StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
    ReadIdRegistry(in, back);
    EXPECT_EQ(in.GetError(), noErr);
    EXPECT_EQ(back.Find(10001), 0x0102);
    EXPECT_EQ(back.Find(10006), -1);
    EXPECT_EQ(back.Find(0xFFFFFFFFu), 2);
    EXPECT_EQ(back.Find(20000), 8);
}

TEST(ObjectBasesTest, IdRegistryReaderTakesIdsAsTheyAreButRefusesBrokenRecords)
{
    {
        // Id 5 is one that Insert would refuse; the reader stores it all the same, so the lower
        // limit holds for Insert only.
        const uint8_t record[] = {0, 1, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 0};
        IdRegistry r;
        StreamInPointer<BigEndian> in(record, sizeof record);
        ReadIdRegistry(in, r);
        EXPECT_EQ(in.GetError(), noErr);
        EXPECT_EQ(r.Find(5), 9);
    }
    {
        // No terminating 0: the reader stops at the end and keeps nothing.
        const uint8_t record[] = {0, 1, 0, 0, 0x27, 0x11, 0, 0, 0, 9};
        IdRegistry r;
        StreamInPointer<BigEndian> in(record, sizeof record);
        ReadIdRegistry(in, r);
        EXPECT_EQ(in.GetError(), eofErr);
        EXPECT_FALSE(r.Contains(10001));
    }
    {
        const uint8_t record[] = {0, 2, 0, 0, 0x27, 0x11, 0, 0, 0, 9, 0, 0, 0, 0};
        IdRegistry r;
        StreamInPointer<BigEndian> in(record, sizeof record);
        ReadIdRegistry(in, r);
        EXPECT_EQ(in.GetError(), 5);
        EXPECT_FALSE(r.Contains(10001));
        // Only the two version bytes were consumed; the entries after a refused version are not
        // read.
        EXPECT_EQ(in.GetPosition(), 2);
    }
}

TEST(ObjectBasesTest, CopyLongsCopiesWholeWords)
{
    const uint32_t source[3] = {1, 2, 3};
    uint32_t target[3] = {9, 9, 9};
    CopyLongs(source, target, 0);
    // A negative count must copy nothing; taken as unsigned it would run far past both arrays.
    CopyLongs(source, target, -4);
    EXPECT_EQ(target[0], 9u);
    // The count is in words, not bytes: 2 moves eight bytes and leaves the third word at 9.
    CopyLongs(source, target, 2);
    EXPECT_EQ(target[0], 1u);
    EXPECT_EQ(target[1], 2u);
    EXPECT_EQ(target[2], 9u);
}

}  // namespace
