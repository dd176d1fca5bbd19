/*
 * Collects bits, highest first, into bytes for a binary stream and works out how many bits a
 * number needs. Single bits gather in partial until eight make a byte; whole-number writes pad to
 * a byte boundary first and store the low byte first.
 */
#include "vector3d/BitBuffer.h"

void BitBuffer::WriteBit(uint32_t bit)
{
    partial = (partial << 1) | (bit & 1u);
    if (++bitCount == 8) {
        bytes.push_back(uint8_t(partial));
        partial = 0;
        bitCount = 0;
    }
}

void BitBuffer::WriteBits(uint32_t value, int n)
{
    for (int i = n - 1; i >= 0; --i)
        WriteBit((value >> i) & 1u);
}

void BitBuffer::Align()
{
    while (bitCount != 0)
        WriteBit(0);
}

void BitBuffer::WriteU8(uint32_t v)
{
    Align();
    bytes.push_back(uint8_t(v));
}

void BitBuffer::WriteU16(uint32_t v)
{
    Align();
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
}

void BitBuffer::WriteU32(uint32_t v)
{
    Align();
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(v >> (8 * i)));
}

void BitBuffer::AppendBits(const BitBuffer& other)
{
    if (bitCount == 0) {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    } else {
        for (uint8_t b : other.bytes)
            WriteBits(b, 8);
    }
    // The other buffer's unfinished bits follow unpadded, so its bit length is kept.
    WriteBits(other.partial, other.bitCount);
}

uint32_t BitBuffer::ReadBit(size_t i) const
{
    const size_t byte = i >> 3;
    const int bit = int(i & 7);
    if (byte < bytes.size())
        return (bytes[byte] >> (7 - bit)) & 1u;
    if (byte == bytes.size() && bit < bitCount)
        return (partial >> (bitCount - 1 - bit)) & 1u;
    // Reading past the end gives 0.
    return 0;
}

bool BitBuffer::FlushToFile(std::FILE* stream)
{
    Align();
    bool ok = true;
    if (!bytes.empty())
        ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // Cleared even after a failed write, so the data cannot be flushed again.
    Clear();
    return ok;
}

void BitBuffer::Clear()
{
    bytes.clear();
    bitCount = 0;
    partial = 0;
}

// Zero still takes one bit; 5 takes three.
int UnsignedBitCount(uint32_t v)
{
    int n = 1;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Includes the sign bit: 3 and -3 both need three.
int SignedBitCount(int32_t v)
{
    if (v == 0)
        return 1;
    if (v == -1)
        return 2;
    if (v > 0)
        return UnsignedBitCount(uint32_t(v)) + 1;
    return UnsignedBitCount(~uint32_t(v)) + 1;
}
