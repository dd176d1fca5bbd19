#include "imaging/SineTable.h"

#include <cmath>
#include <mutex>

SineTable gSineTable;

namespace {
std::mutex gFillLock;
}

void BuildSineTable(SineTable& table, bool rebuild)
{
    if (!rebuild && table.built.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> hold(gFillLock);
    if (!rebuild && table.built.load(std::memory_order_relaxed))
        return;
    // 2 pi and 1/360 as floats, their product with the degree in extended precision: the
    // whole-degree values every reader of the table is built on (entry 1 is 1143).
    const long double twoPi = 6.2831854820251465f;
    const long double perDegree = 0.0027777778450399637f;
    for (int i = 0; i <= 361; ++i) {
        const long double radians = (long double)(i % 360) * twoPi * perDegree;
        const float s = float(std::sin(double(radians)));
        table.value[i] = int32_t(s * 65536.0f);
    }
    table.value[360] = table.value[0];
    table.built.store(1, std::memory_order_release);
}
