// Process-wide arc cosine, arc sine and arc tangent tables in fixed point, so pixel loops read a
// table and interpolate instead of calling the inverse trigonometric functions.
// Each table is filled on first use by its builder, during render set-up and before any row job
// starts; afterwards it is only read. The builders take no lock.
#pragma once
#include <cstdint>

// One of the three 401-entry tables indexed by (x + offset) * inverseStep.
struct ArcTable {
    int32_t value[402];   // entries 0..400; 401 repeats 400 so i + 1 is always readable
    float step;
    float inverseStep;
    float offset;
    uint8_t built;

    void BuildArcCosTable();   // x = (i - 200) * 0.005, 16.16 radians
    void BuildArcSinTable();
    void BuildArcTanTable();   // x = i * 0.0025
};

// A table of count entries plus two guard entries. Global tables keep their entries inline
// (FixedIntBuffer); tables an effect makes per render use Allocate and Free.
struct IntBuffer {
    int32_t count = 0;
    int32_t capacity = 0;     // count + 2
    uint8_t built = 0;
    int32_t scale = 0;        // fixed-point scale of the entries
    int32_t* items = nullptr;
    int32_t* storage = nullptr;   // owned block (heap form only)
    uint8_t ok = 0;

    // Sets count and capacity and allocates count + 2 entries; ok is false when that failed.
    void Allocate(int32_t n);
    void Free();

    void BuildArcTanDegreeTable8();    // x = i / (count - 1) over [0, 1], degrees * 256
    void BuildArcTanDegreeTable16();   // as above, degrees * 65536
    void BuildArcCosDegreeTable();     // x = (i - h) / h over [-1, 1], degrees * 65536
    void BuildArcSinDegreeTable();
    void BuildArcSinRadianTable();     // radians * 65536
};

template <int N>
struct FixedIntBuffer : IntBuffer {
    int32_t fixedStorage[N + 2] = {};
    // constexpr so the global tables are set up by constant initialisation, before any code runs.
    constexpr FixedIntBuffer()
    {
        count = N;
        capacity = N + 2;
        items = fixedStorage;
    }
    FixedIntBuffer(const FixedIntBuffer&) = delete;
    FixedIntBuffer& operator=(const FixedIntBuffer&) = delete;
};

extern ArcTable gArcCosTable;
extern ArcTable gArcSinTable;
extern ArcTable gArcTanTable;
extern FixedIntBuffer<257> gArcTanDegrees8;
extern FixedIntBuffer<257> gArcTanDegrees16;
extern FixedIntBuffer<514> gArcCosDegrees;
extern FixedIntBuffer<514> gArcSinDegrees;
extern FixedIntBuffer<514> gArcSinRadians;
