/*
 * Builds the table of parameter descriptions from the rows in ParamTable.inc and answers look-ups
 * by id. The constructor defines two macros that turn the included rows into Add calls. Ids
 * outside the table's range go to a finder that another layer may install. Colour defaults travel
 * as raw bits in a float, packed by ColorRow and taken out again by GetDefaultBits.
 */
#include "engine/ParamDescription.h"

#include <atomic>
#include <cstring>

namespace {

ParamDescription Row(uint8_t type, float min, float max, float displayMin, float displayMax, uint8_t lockFlag,
                     int32_t nextLocked, float defaultValue)
{
    return ParamDescription{min, max, displayMin, displayMax, type, lockFlag, nextLocked, defaultValue};
}

// Colour rows carry the pixel word (blue in the low byte) in the default's bits.
ParamDescription ColorRow(uint8_t top, uint8_t red, uint8_t green, uint8_t blue)
{
    // Top 255, red 1, green 2 and blue 3 give 0xFF010203.
    uint32_t word = (uint32_t(top) << 24) | (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
    float bits;
    std::memcpy(&bits, &word, sizeof bits);
    return ParamDescription{0.0f, 0.0f, 0.0f, 0.0f, kParamColor, 0, 0, bits};
}

const ParamDescription kNoDescription = {0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0.0f};

// Forces the build while the library loads, before any effect object exists.
struct BuildAtLoad {
    BuildAtLoad() { BuildParamDescriptions(); }
} gBuildAtLoad;

}  // namespace

ParamDescriptionTable::ParamDescriptionTable() : mRows(), mPresent(), mCount(0)
{
#define ZFX_PARAM(id, type, min, max, dmin, dmax, flag, next, def) \
    Add(id, Row(type, min, max, dmin, dmax, flag, next, def));
#define ZFX_COLOR_PARAM(id, top, red, green, blue) Add(id, ColorRow(top, red, green, blue));
#include "engine/ParamTable.inc"
#undef ZFX_PARAM
#undef ZFX_COLOR_PARAM
}

const ParamDescriptionTable& ParamDescriptionTable::Instance()
{
    // A local static is built on the first call, so the table is complete even for an initialiser
    // that runs before gBuildAtLoad.
    static const ParamDescriptionTable table;
    return table;
}

void ParamDescriptionTable::Add(int32_t id, const ParamDescription& row)
{
    if (id < 1 || id > kLastParamId)
        return;
    // A repeated id replaces its row but is counted once.
    if (!mPresent[id])
        ++mCount;
    mRows[id] = row;
    mPresent[id] = true;
}

namespace {

std::atomic<ParamDescriptionTable::ExtraFinder> gExtraFinder{nullptr};

}  // namespace

void ParamDescriptionTable::SetExtraFinder(ExtraFinder finder)
{
    gExtraFinder.store(finder);
}

const ParamDescription* ParamDescriptionTable::Find(int32_t id) const
{
    if (id < 1 || id > kLastParamId) {
        // Loaded once into a local, so the null test and the call use the same pointer even if
        // SetExtraFinder runs in between.
        ExtraFinder finder = gExtraFinder.load();
        return finder != nullptr ? finder(id) : nullptr;
    }
    if (!mPresent[id])
        return nullptr;
    return &mRows[id];
}

const ParamDescription& ParamDescriptionTable::Get(int32_t id) const
{
    const ParamDescription* row = Find(id);
    return row ? *row : kNoDescription;
}

void BuildParamDescriptions()
{
    (void)ParamDescriptionTable::Instance();
}

uint32_t ParamDescriptionOwner::GetDefaultBits(int32_t id) const
{
    float value = GetDefault(id);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
