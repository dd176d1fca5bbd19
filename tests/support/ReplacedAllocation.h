// The program's own global allocation functions, for tests that refuse or watch allocations.
// Include in exactly one source file of a test program, after defining in it
//     void* TestAllocate(size_t size);   // null refuses
//     void TestFree(void* p);
#pragma once
#include <cstddef>
#include <new>

// The replaced operators hand malloc's memory to free by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* TestAllocate(size_t size);
void TestFree(void* p);

void* operator new(size_t size)
{
    if (void* p = TestAllocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return ::operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return TestAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return TestAllocate(size);
}
void operator delete(void* p) noexcept
{
    TestFree(p);
}
void operator delete[](void* p) noexcept
{
    TestFree(p);
}
void operator delete(void* p, size_t) noexcept
{
    TestFree(p);
}
void operator delete[](void* p, size_t) noexcept
{
    TestFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    TestFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    TestFree(p);
}
