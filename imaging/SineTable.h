// Process-wide sine table in 16.16 at whole degrees, shared by the wave, ripple, bulge, sphere and
// particle effects and by the pixel chooser.
#pragma once
#include <atomic>
#include <cstdint>

struct SineTable {
    std::atomic<int32_t> built{0};  // set after the entries, so a reader that sees it sees them
    int32_t value[362] = {};        // degrees 0..361; entry 360 repeats entry 0 so 359..360 interpolates
};

extern SineTable gSineTable;

// Fills the table unless it is built already (again when rebuild is set). Safe to call from
// several threads at once: one fills, the others wait for it.
void BuildSineTable(SineTable& table, bool rebuild);
