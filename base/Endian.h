// Byte-order converters of the saved data. Every conversion is its own inverse, so one call serves
// both reading and writing.
#pragma once
#include <cstdint>

class Endian {
public:
    virtual ~Endian() = default;
    virtual bool IsBigEndian() const = 0;
    virtual int16_t ConvertInt16(int16_t value) const = 0;
    virtual uint16_t ConvertUInt16(uint16_t value) const = 0;
    virtual int32_t ConvertInt32(int32_t value) const = 0;
    virtual uint32_t ConvertUInt32(uint32_t value) const = 0;
    // A float's bit pattern, swapped as an integer: a float that passed through a return register
    // would go through the x87 stack on 32-bit x86, which quiets signalling NaNs and so changes bits.
    virtual uint32_t ConvertFloatBits(uint32_t bits) const = 0;
    // For readers that keep a float's bits in an int32 and reinterpret them afterwards.
    virtual int32_t ConvertLong(int32_t value) const = 0;
};

// Saved records: most significant byte first. The engine runs little-endian, so this swaps.
class BigEndian : public Endian {
public:
    bool IsBigEndian() const override { return true; }
    int16_t ConvertInt16(int16_t value) const override { return int16_t(Swap16(uint16_t(value))); }
    uint16_t ConvertUInt16(uint16_t value) const override { return Swap16(value); }
    int32_t ConvertInt32(int32_t value) const override { return int32_t(Swap32(uint32_t(value))); }
    uint32_t ConvertUInt32(uint32_t value) const override { return Swap32(value); }
    uint32_t ConvertFloatBits(uint32_t bits) const override { return Swap32(bits); }
    int32_t ConvertLong(int32_t value) const override { return int32_t(Swap32(uint32_t(value))); }

    static uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
    static uint32_t Swap32(uint32_t v)
    {
        return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
    }
};

// Native order (image files written on little-endian machines): values pass unchanged.
class LittleEndian : public Endian {
public:
    bool IsBigEndian() const override { return false; }
    int16_t ConvertInt16(int16_t value) const override { return value; }
    uint16_t ConvertUInt16(uint16_t value) const override { return value; }
    int32_t ConvertInt32(int32_t value) const override { return value; }
    uint32_t ConvertUInt32(uint32_t value) const override { return value; }
    uint32_t ConvertFloatBits(uint32_t bits) const override { return bits; }
    int32_t ConvertLong(int32_t value) const override { return value; }
};
