// Descriptions of the animatable parameters, keyed by parameter id (1 to 283, 0 = none), and the
// mix-in through which every keyframed object reads them.
#pragma once
#include <cstdint>

enum ParamType : uint8_t {
    kParamPlain = 0,      // percent, level, count, speed
    kParamAngle = 1,      // degrees
    kParamHorzCoord = 2,  // fraction of the frame width
    kParamVertCoord = 3,  // fraction of the frame height
    kParamHorzDist = 4,   // horizontal or depth distance, fraction of the frame width
    kParamVertDist = 5,   // fraction of the frame height
    kParamColor = 6,      // 32-bit pixel word carried in the float slot
};

constexpr int32_t kNoParam = 0;
constexpr int32_t kLastParamId = 283;

// Parameters of hosted plug-ins: module id (1 to 255) x 65536 + the parameter's index, below
// kHostedParamIndexLimit (a point's Y component sits half that above its X).
constexpr int32_t kHostedParamIndexLimit = 2000;

inline bool IsHostedParamId(int32_t id)
{
    const int32_t module = id >> 16;
    return module >= 1 && module <= 255 && (id & 0xFFFF) < kHostedParamIndexLimit;
}

// An id a stored keyframe may hold: the engine's own or a hosted plug-in's.
inline bool IsKnownParamId(int32_t id)
{
    return (id >= 1 && id <= kLastParamId) || IsHostedParamId(id);
}

struct ParamDescription {
    float min;
    float max;
    float displayMin;
    float displayMax;
    uint8_t type;
    uint8_t lockFlag;
    int32_t nextLocked;
    float defaultValue;  // for colours the bits of the colour word
};

// The engine-wide table: built once when the library loads, read-only afterwards, so threads
// read it without locks.
class ParamDescriptionTable {
public:
    static const ParamDescriptionTable& Instance();

    // The row of an id, or null when it has none.
    const ParamDescription* Find(int32_t id) const;
    // The row of an id, or an all-zero description when it has none.
    const ParamDescription& Get(int32_t id) const;
    bool Contains(int32_t id) const { return Find(id) != nullptr; }
    int32_t Count() const { return mCount; }

    // Ids outside the table (parameters that hosted plug-ins declare) are asked of the layer that
    // keeps them, when it installed its finder. The finder must be safe to call from any thread.
    typedef const ParamDescription* (*ExtraFinder)(int32_t id);
    static void SetExtraFinder(ExtraFinder finder);

private:
    ParamDescriptionTable();  // fills every row
    ParamDescriptionTable(const ParamDescriptionTable&) = delete;
    ParamDescriptionTable& operator=(const ParamDescriptionTable&) = delete;

    void Add(int32_t id, const ParamDescription& row);

    ParamDescription mRows[kLastParamId + 1];
    bool mPresent[kLastParamId + 1];
    int32_t mCount;
};

// Builds the table; runs from the engine library's static initialisation (and safely again on
// first use, should another initialiser get there first).
void BuildParamDescriptions();

class ParamDescriptionOwner {
public:
    ParamDescriptionOwner() : mDescriptions(&ParamDescriptionTable::Instance()) {}

    float GetDefault(int32_t id) const { return Describe(id).defaultValue; }
    uint32_t GetDefaultBits(int32_t id) const;
    float GetMin(int32_t id) const { return Describe(id).min; }
    float GetMax(int32_t id) const { return Describe(id).max; }
    float GetDisplayMin(int32_t id) const { return Describe(id).displayMin; }
    float GetDisplayMax(int32_t id) const { return Describe(id).displayMax; }
    uint8_t GetType(int32_t id) const { return Describe(id).type; }
    bool GetLockFlag(int32_t id) const { return Describe(id).lockFlag != 0; }
    int32_t GetNextLocked(int32_t id) const { return Describe(id).nextLocked; }

    // Calls visit(member) for each other member of id's lock ring, in ring order.
    template <typename Visit>
    void ForEachRingMember(int32_t id, Visit visit) const
    {
        // The ring is a fixed cycle; the bound only guards against a broken row.
        int32_t member = GetNextLocked(id);
        for (int32_t steps = 0; member != kNoParam && member != id && steps <= kLastParamId; ++steps) {
            visit(member);
            member = GetNextLocked(member);
        }
    }

    const ParamDescription& Describe(int32_t id) const { return mDescriptions->Get(id); }

protected:
    const ParamDescriptionTable* mDescriptions;  // shared, never freed by an owner
};
