#include "tests/support/GuardedMemory.h"

#include <windows.h>
#include <cstring>
#include <stdexcept>

namespace {

size_t PageSize()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

}  // namespace

GuardedBlock::GuardedBlock(size_t size, GuardSide side) : mSize(size)
{
    const size_t page = PageSize();
    const size_t body = (size + page - 1) / page * page;
    // A no-access page on either side of the body; the data is laid against one of them.
    const size_t total = body + 2 * page;
    mBase = static_cast<uint8_t*>(VirtualAlloc(nullptr, total, MEM_RESERVE, PAGE_NOACCESS));
    if (mBase == nullptr)
        throw std::runtime_error("no guarded block");
    if (body > 0 && VirtualAlloc(mBase + page, body, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        VirtualFree(mBase, 0, MEM_RELEASE);
        mBase = nullptr;
        throw std::runtime_error("no guarded block");
    }
    mData = side == kGuardBefore ? mBase + page : mBase + page + body - size;
}

GuardedBlock::~GuardedBlock()
{
    if (mBase != nullptr)
        VirtualFree(mBase, 0, MEM_RELEASE);
}

GuardedBytes::GuardedBytes(const std::vector<uint8_t>& bytes, GuardSide side) : mBlock(bytes.size(), side)
{
    if (!bytes.empty())
        std::memcpy(mBlock.Data(), bytes.data(), bytes.size());
}

GuardedWorld::GuardedWorld(int width, int height, bool bottomUp, GuardSide side)
    : mBlock(size_t(width) * 4 * size_t(height), side)
{
    // The world lies over foreign pixels, so it never frees the block.
    mWorld.SetPixels(width, bottomUp ? -height : height, width * 4, mBlock.Data());
}
