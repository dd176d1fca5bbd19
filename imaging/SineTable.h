// Process-wide sine table in 16.16 at whole degrees, shared by the wave, ripple, bulge, sphere and
// particle effects and by the pixel chooser.
#pragma once
#include <cstdint>

struct SineTable {
    int32_t built;        // header word: the entries are filled
    int32_t value[362];   // degrees 0..361; entry 360 repeats entry 0 so 359..360 interpolates
};

extern SineTable gSineTable;

// Fills the table once (again when force is set). The second argument is not read.
void BuildSineTable(SineTable* table, void* unused, bool force);
