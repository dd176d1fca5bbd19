// An in-memory writer of SWF bits and bytes: bit fields most significant bit first, integers
// little-endian after a byte alignment.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

class BitBuffer {
public:
    void WriteBit(uint32_t bit);
    // Bits n-1 down to 0 of value (two's complement for signed fields); nothing for n = 0.
    void WriteBits(uint32_t value, int n);
    // Zero bits up to the next byte boundary.
    void Align();
    void WriteU8(uint32_t v);
    void WriteU16(uint32_t v);
    void WriteU32(uint32_t v);
    // Every bit of another buffer, in order.
    void AppendBits(const BitBuffer& other);
    // Bit i in the order written.
    uint32_t ReadBit(size_t i) const;
    // Completed bytes, plus one while partial bits are held.
    size_t ByteLength() const { return bytes.size() + (bitCount > 0 ? 1 : 0); }
    size_t BitLength() const { return bytes.size() * 8 + size_t(bitCount); }
    // Aligns, writes every byte in order and empties the buffer; false when the stream reported an
    // error.
    bool FlushToFile(std::FILE* stream);
    void Clear();

    std::vector<uint8_t> bytes;
    // 0 to 7 bits held in the partial byte, the earliest written highest.
    int bitCount = 0;
    uint32_t partial = 0;
};

// Significant bits of an unsigned value; 1 for 0.
int UnsignedBitCount(uint32_t v);
// The width of a signed (SB) field for v: 1 for 0, 2 for -1, 4 for 5.
int SignedBitCount(int32_t v);
