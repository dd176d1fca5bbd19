/*
 * Tests resizable memory handles, fixed blocks, the Gestalt answers and the stored module handles.
 * Fill writes a known byte sequence and HoldsSequence looks for it after a resize, copy or change
 * of owner. Handle calls report through MemError, which a later successful call resets, so it is
 * read straight after the call it belongs to. Tests that need an allocation to fail are skipped
 * where such a huge block would fit.
 */
#include "port/MemoryHandles.h"
#include "tests/support/AddressSpace.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// Far beyond what a 32-bit process can get in one block.
constexpr int32_t kImpossible = 0x7FFFFFF0;

// Byte i gets i + 1, so the sequence starts at 1 and cannot be mistaken for cleared memory.
void Fill(Handle h, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        static_cast<uint8_t*>(h->data)[i] = uint8_t(i + 1);
}

bool HoldsSequence(Handle h, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (static_cast<const uint8_t*>(h->data)[i] != uint8_t(i + 1))
            return false;
    return true;
}

} // namespace

TEST(MemoryHandles, ResizingKeepsTheCommonPrefix)
{
    Handle h = NewMemHandle(10);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(MemError(), noErr);
    ASSERT_NE(h->data, nullptr);
    EXPECT_EQ(GetMemHandleSize(h), 10);
    Fill(h, 10);

    SetMemHandleSize(h, 20);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetMemHandleSize(h), 20);
    // Only the first 10 bytes are compared; nothing is assumed about the 10 that were added.
    EXPECT_TRUE(HoldsSequence(h, 10));

    ReallocateHandle(h, 4);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetMemHandleSize(h), 4);
    EXPECT_TRUE(HoldsSequence(h, 4));
    EXPECT_EQ(HGetState(h), 0);
    DisposeMemHandle(h);
}

TEST(MemoryHandles, FailedAllocationGivesAnEmptyHandleThatCanGrowLater)
{
    SKIP_WHERE_HUGE_BLOCKS_FIT();
    Handle h = NewMemHandle(kImpossible);
    // Failure shows in MemError and the null data pointer, not in the handle, which is still a
    // real one and has to be disposed of.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(h->data, nullptr);
    EXPECT_EQ(h->memory, nullptr);
    EXPECT_EQ(h->resource, nullptr);
    EXPECT_EQ(GetMemHandleSize(h), 0);

    // Same size (0): nothing to do, and the earlier failure is not reported again.
    SetMemHandleSize(h, 0);
    EXPECT_EQ(MemError(), noErr);

    SetMemHandleSize(h, 16);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetMemHandleSize(h), 16);
    ASSERT_NE(h->data, nullptr);
    Fill(h, 16);
    DisposeMemHandle(h);

    Handle bad = NewMemHandle(kImpossible);
    EXPECT_EQ(MemError(), memFullErr);
    Handle good = NewMemHandle(8);
    // The success of the second allocation replaces the error left by the first.
    EXPECT_EQ(MemError(), noErr);
    DisposeMemHandle(bad);
    DisposeMemHandle(good);
}

TEST(MemoryHandles, FailedGrowKeepsOldBytesAndSize)
{
    SKIP_WHERE_HUGE_BLOCKS_FIT();
    Handle h = NewMemHandle(10);
    Fill(h, 10);
    SetMemHandleSize(h, kImpossible);
    EXPECT_EQ(MemError(), memFullErr);
    // A failed grow changes neither the block nor its size, so the caller can go on using the old
    // contents.
    EXPECT_EQ(GetMemHandleSize(h), 10);
    ASSERT_NE(h->data, nullptr);
    EXPECT_TRUE(HoldsSequence(h, 10));

    // Asking for the present size succeeds and clears the error of the failed grow.
    SetMemHandleSize(h, 10);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_TRUE(HoldsSequence(h, 10));
    DisposeMemHandle(h);
}

TEST(MemoryHandles, ZeroSizedBlockGrows)
{
    Handle h = NewMemHandle(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetMemHandleSize(h), 0);
    SetMemHandleSize(h, 12);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetMemHandleSize(h), 12);
    ASSERT_NE(h->data, nullptr);
    Fill(h, 12);
    // Back to nothing and up again.
    SetMemHandleSize(h, 0);
    EXPECT_EQ(GetMemHandleSize(h), 0);
    SetMemHandleSize(h, 3);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetMemHandleSize(h), 3);
    ASSERT_NE(h->data, nullptr);
    DisposeMemHandle(h);
}

TEST(MemoryHandles, DisposeOfNullDoesNothing)
{
    SKIP_WHERE_HUGE_BLOCKS_FIT();
    Handle failed = NewMemHandle(kImpossible);  // leaves -108 behind
    DisposeMemHandle(nullptr);
    // Disposing of null also leaves the error alone, so the earlier failure can still be read.
    EXPECT_EQ(MemError(), memFullErr);
    DisposeMemHandle(failed);
}

TEST(MemoryHandles, HandToHandCopiesAndLeavesTheSource)
{
    Handle source = NewMemHandle(6);
    Fill(source, 6);
    // HandToHand overwrites the handle it is given, so the original is kept in source; otherwise
    // it could no longer be disposed of.
    Handle h = source;
    EXPECT_EQ(HandToHand(&h), noErr);
    ASSERT_NE(h, source);
    EXPECT_NE(h->data, source->data);
    EXPECT_EQ(GetMemHandleSize(h), 6);
    EXPECT_TRUE(HoldsSequence(h, 6));
    // Changing the copy and finding the source intact proves that they do not share a block.
    static_cast<uint8_t*>(h->data)[0] = 99;
    EXPECT_TRUE(HoldsSequence(source, 6));
    DisposeMemHandle(h);
    DisposeMemHandle(source);
}

TEST(MemoryHandles, EmptyDetachAndAdopt)
{
    Handle h = NewMemHandle(5);
    Fill(h, 5);
    // The block passes to the caller, while the emptied handle stays valid and still has to be
    // disposed of. A second detach has nothing to give and returns null.
    HGLOBAL global = DetachGlobalFromHandle(h);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(h->data, nullptr);
    EXPECT_EQ(h->memory, nullptr);
    EXPECT_EQ(GetMemHandleSize(h), 0);
    EXPECT_EQ(DetachGlobalFromHandle(h), nullptr);
    DisposeMemHandle(h);

    // The detached block is the caller's, unlocked and intact; a new handle adopts it.
    ASSERT_EQ(GlobalSize(global), 5u);
    Handle adopted = NewHandleFromGlobal(global);
    // The handle holds the very same block, not a copy, so the test does not free it separately.
    EXPECT_EQ(adopted->memory, global);
    EXPECT_TRUE(HoldsSequence(adopted, 5));
    EmptyHandle(adopted);
    EXPECT_EQ(adopted->data, nullptr);
    EXPECT_EQ(adopted->memory, nullptr);
    EXPECT_EQ(GetMemHandleSize(adopted), 0);
    DisposeMemHandle(adopted);

    Handle none = NewHandleFromGlobal(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GetMemHandleSize(none), 0);
    DisposeMemHandle(none);
}

TEST(MemoryHandles, OwnHandlesAreKnownUntilDisposedOf)
{
    Handle made = NewMemHandle(4);
    Handle adopted = NewHandleFromGlobal(GlobalAlloc(GMEM_MOVEABLE, 4));
    EXPECT_TRUE(IsOwnMemHandle(made));
    EXPECT_TRUE(IsOwnMemHandle(adopted));
    // Another module's handle of the same layout, and a bare master pointer, are not ours.
    HandleBlock foreign = {made->data, made->memory, nullptr};
    char* master = nullptr;
    EXPECT_FALSE(IsOwnMemHandle(&foreign));
    EXPECT_FALSE(IsOwnMemHandle(&master));
    EXPECT_FALSE(IsOwnMemHandle(nullptr));
    DisposeMemHandle(made);
    // The handle is gone by now, so only its address can be asked about.
    EXPECT_FALSE(IsOwnMemHandle(made));
    DisposeMemHandle(adopted);
}

TEST(MemoryHandles, FixedBlocks)
{
    Ptr p = NewPtrClear(64);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], 0) << i;
    std::memcpy(p, "abcdefgh", 8);
    BlockMoveData(p, p + 2, 6);  // overlapping, upwards
    // Copying byte by byte from the front would overwrite c and d before reading them and give
    // abababab, so the overlap has to be handled.
    EXPECT_EQ(std::memcmp(p, "ababcdef", 8), 0);
    DisposePtr(p);
    DisposePtr(nullptr);

    // 123 is a marker that MaxMem has to replace with 0.
    int32_t grow = 123;
    EXPECT_GT(MaxMem(&grow), 0);
    EXPECT_EQ(grow, 0);
    EXPECT_GT(FreeMem(), 0);
}

TEST(MemoryHandles, FixedBlockThatCannotBeHadIsNull)
{
    SKIP_WHERE_HUGE_BLOCKS_FIT();
    EXPECT_EQ(NewPtr(kImpossible), nullptr);
}

TEST(Gestalt, AnswersTheKnownSelectorsOnly)
{
    int32_t r = 77;
    EXPECT_EQ(Gestalt('mach', &r), noErr);
    EXPECT_EQ(r, -3);  // an x86 machine, also to the x86-64 build

    OSVERSIONINFOA v = {};
    // GetVersionExA fails unless the size is filled in first.
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(Gestalt('sysv', &r), noErr);
    // The minor version is in the high half and the major in the low half, so version 6.1 is
    // 0x00010006.
    EXPECT_EQ(uint32_t(r) >> 16, v.dwMinorVersion & 0xFFFF);
    EXPECT_EQ(uint32_t(r) & 0xFFFF, v.dwMajorVersion & 0xFFFF);

    EXPECT_EQ(Gestalt('vers', &r), noErr);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Gestalt('ram ', &r), noErr);
    EXPECT_NE(r, 0);

    for (OSType unknown : {OSType('fpu '), OSType('qd  '), OSType('help'), OSType('proc'), OSType(0)}) {
        // Set again for each selector, so that every one is shown to leave the output untouched.
        r = 77;
        EXPECT_EQ(Gestalt(unknown, &r), unimpErr);
        EXPECT_EQ(r, 77);
    }
}

TEST(ModuleHandles, SetAndGet)
{
    HINSTANCE exe = GetModuleHandleA(nullptr);
    // Both values are shared by the whole process, so they are saved here and put back at the end
    // for other tests.
    HINSTANCE savedInstance = GetModuleInstance();
    HINSTANCE savedResources = GetResourceModule();
    EXPECT_EQ(SetModuleInstance(exe), exe);
    EXPECT_EQ(GetModuleInstance(), exe);
    // Null is accepted and stored as it is, without falling back to the module instance set above.
    EXPECT_EQ(SetResourceModule(nullptr), nullptr);
    EXPECT_EQ(GetResourceModule(), nullptr);
    SetModuleInstance(savedInstance);
    SetResourceModule(savedResources);
}
