// Bytes placed so that they end exactly at a no-access page: a read past their end faults at once
// instead of passing unnoticed.
#pragma once
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <vector>

class GuardedBuffer {
public:
    // Room for `capacity` bytes before the guard page.
    explicit GuardedBuffer(size_t capacity = 1 << 16)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        mPage = info.dwPageSize;
        mRoom = (capacity + mPage - 1) / mPage * mPage;
        mBase = static_cast<uint8_t*>(VirtualAlloc(nullptr, mRoom + mPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        if (mBase != nullptr)
            VirtualProtect(mBase + mRoom, mPage, PAGE_NOACCESS, &old);
    }
    ~GuardedBuffer()
    {
        if (mBase != nullptr)
            VirtualFree(mBase, 0, MEM_RELEASE);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // The copy's first byte; null when the bytes do not fit.
    const uint8_t* Place(const std::vector<uint8_t>& bytes)
    {
        if (mBase == nullptr || bytes.size() > mRoom)
            return nullptr;
        uint8_t* at = mBase + mRoom - bytes.size();
        std::copy(bytes.begin(), bytes.end(), at);
        return at;
    }
    size_t Capacity() const { return mRoom; }

private:
    uint8_t* mBase = nullptr;
    size_t mPage = 0;
    size_t mRoom = 0;
};
