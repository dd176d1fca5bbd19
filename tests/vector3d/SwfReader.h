// A small SWF reader for the tests, written apart from the writer: header, tags, DefineShape2 and
// PlaceObject2 bodies, read bit by bit from the bytes of a file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace swf_test {

// Decodes the bytes of a finished SWF back into plain structs that a test can compare field by
// field. Parse walks the header and the tag headers once and records where each body begins.
// ReadShape, ReadPlace and ReadRemoveDepth then decode one body on demand, each with its own
// BitReader set at that offset, and Listing turns the result into text. Bits are taken from the
// top of a byte down, while whole numbers start on a byte edge with the low byte first. A Tag
// holds just an offset, so it must be used with the File it came from.
class BitReader {
public:
    BitReader(const std::vector<uint8_t>& bytes, size_t byteOffset) : data(bytes), bit(byteOffset * 8) {}

    uint32_t UB(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const size_t byte = bit >> 3;
            // Running out of data sets a flag that stays set and returns the bits gathered so far;
            // the position stops at the end instead of moving on.
            if (byte >= data.size()) {
                overrun = true;
                return v;
            }
            v = (v << 1) | ((data[byte] >> (7 - (bit & 7))) & 1u);
            ++bit;
        }
        return v;
    }
    int32_t SB(int n)
    {
        if (n == 0)
            return 0;
        const uint32_t v = UB(n);
        // Copies the sign bit upwards: the five bits 11110 read as 30, and filling the bits above
        // gives -2. A width of 32 has its sign in place already, and shifting by 32 would be
        // undefined.
        if (n < 32 && (v & (1u << (n - 1))))
            return int32_t(v | ~((1u << n) - 1));
        return int32_t(v);
    }
    void Align() { bit = (bit + 7) & ~size_t(7); }
    uint32_t U8() { Align(); return UB(8); }
    // The low byte is read in a statement of its own, because the order of two calls within one
    // expression is not fixed. Bytes 34 12 (hex) give 0x1234.
    uint32_t U16() { const uint32_t lo = U8(); return lo | (U8() << 8); }
    uint32_t U32() { const uint32_t lo = U16(); return lo | (U16() << 16); }
    size_t ByteOffset() const { return (bit + 7) >> 3; }

    // Borrowed, not copied: the vector must outlive the reader.
    const std::vector<uint8_t>& data;
    size_t bit;
    bool overrun = false;
};

struct Rect {
    int nbits = 0;
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// One five-bit width serves all four values, and a width of 0 gives an empty rectangle at zero.
// The end is not aligned; the next U8 or U16 does that.
inline Rect ReadRect(BitReader& r)
{
    Rect rect;
    rect.nbits = int(r.UB(5));
    rect.xmin = r.SB(rect.nbits);
    rect.xmax = r.SB(rect.nbits);
    rect.ymin = r.SB(rect.nbits);
    rect.ymax = r.SB(rect.nbits);
    return rect;
}

struct Edge {
    int numBits;
    int32_t dx, dy;
};

struct Shape {
    uint32_t id = 0;
    Rect bounds;
    uint32_t fillStyleCount = 0, fillType = 0, fillR = 0, fillG = 0, fillB = 0;
    uint32_t lineStyleCount = 0, lineWidth = 0, lineR = 0, lineG = 0, lineB = 0;
    uint32_t numFillBits = 0, numLineBits = 0;
    uint32_t fillStyle0 = 0, fillStyle1 = 0, lineStyle = 0;
    int moveBits = 0;
    int32_t moveX = 0, moveY = 0;
    std::vector<Edge> edges;
    bool ended = false;
    // Bytes the body used, against the tag's length.
    size_t used = 0;
};

struct Place {
    uint32_t flags = 0, depth = 0, id = 0;
    uint32_t hasScale = 0, hasRotate = 0;
    int translateBits = 0;
    int32_t tx = 0, ty = 0;
    size_t used = 0;
};

struct Tag {
    uint32_t code = 0;
    uint32_t length = 0;
    bool longForm = false;
    size_t bodyOffset = 0;
};

// An empty error means that the End tag was found exactly at the end of the bytes.
struct File {
    std::vector<uint8_t> bytes;
    std::string signature;
    uint32_t version = 0, fileLength = 0, frameRate = 0, frameCount = 0;
    Rect frame;
    std::vector<Tag> tags;
    bool endSeen = false;
    std::string error;
};

// A file that can't be opened gives an empty vector, which Parse reports as a short file.
inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

inline File Parse(const std::vector<uint8_t>& bytes)
{
    File file;
    file.bytes = bytes;
    if (bytes.size() < 8) {
        file.error = "short file";
        return file;
    }
    BitReader r(file.bytes, 0);
    for (int i = 0; i < 3; ++i)
        file.signature += char(r.U8());
    file.version = r.U8();
    file.fileLength = r.U32();
    file.frame = ReadRect(r);
    file.frameRate = r.U16();
    file.frameCount = r.U16();
    size_t at = r.ByteOffset();
    while (at + 2 <= file.bytes.size()) {
        BitReader h(file.bytes, at);
        const uint32_t word = h.U16();
        Tag tag;
        // The low six bits are the length and the rest the code: 0x685 is code 26 with length 5. A
        // length of 63 says that the real one follows in 32 bits.
        tag.code = word >> 6;
        tag.length = word & 63u;
        if (tag.length == 63) {
            tag.longForm = true;
            tag.length = h.U32();
        }
        tag.bodyOffset = h.ByteOffset();
        if (tag.bodyOffset + tag.length > file.bytes.size()) {
            file.error = "tag runs past the end";
            return file;
        }
        if (tag.code == 0) {
            file.endSeen = true;
            if (tag.bodyOffset != file.bytes.size())
                file.error = "bytes after End";
            return file;
        }
        file.tags.push_back(tag);
        at = tag.bodyOffset + tag.length;
    }
    file.error = "no End tag";
    return file;
}

// Expects one solid fill and one line style: the two counts are stored but don't change how much
// is read.
inline Shape ReadShape(const File& file, const Tag& tag)
{
    Shape s;
    BitReader r(file.bytes, tag.bodyOffset);
    s.id = r.U16();
    s.bounds = ReadRect(r);
    s.fillStyleCount = r.U8();
    s.fillType = r.U8();
    s.fillR = r.U8();
    s.fillG = r.U8();
    s.fillB = r.U8();
    s.lineStyleCount = r.U8();
    s.lineWidth = r.U16();
    s.lineR = r.U8();
    s.lineG = r.U8();
    s.lineB = r.U8();
    r.Align();
    s.numFillBits = r.UB(4);
    s.numLineBits = r.UB(4);
    // Ends on an overrun or after a million records, so damaged data can't loop for ever. The
    // shape then has ended still false.
    for (int guard = 0; guard < 1000000 && !r.overrun; ++guard) {
        if (r.UB(1)) {
            if (!r.UB(1))
                break;  // curved edges are never written
            Edge e;
            // Four bits hold the width less two, so widths run from 2 to 17.
            e.numBits = int(r.UB(4)) + 2;
            if (r.UB(1)) {
                e.dx = r.SB(e.numBits);
                e.dy = r.SB(e.numBits);
            } else if (r.UB(1)) {
                e.dx = 0;
                e.dy = r.SB(e.numBits);
            } else {
                e.dx = r.SB(e.numBits);
                e.dy = 0;
            }
            s.edges.push_back(e);
            continue;
        }
        // Separate declarators are evaluated left to right, which keeps the flags in stream order.
        // The values below follow in another order: move, fill0, fill1, line.
        const uint32_t newStyles = r.UB(1), line = r.UB(1), fill1 = r.UB(1), fill0 = r.UB(1), move = r.UB(1);
        if (!newStyles && !line && !fill1 && !fill0 && !move) {
            s.ended = true;
            break;
        }
        if (move) {
            s.moveBits = int(r.UB(5));
            s.moveX = r.SB(s.moveBits);
            s.moveY = r.SB(s.moveBits);
        }
        if (fill0)
            s.fillStyle0 = r.UB(int(s.numFillBits));
        if (fill1)
            s.fillStyle1 = r.UB(int(s.numFillBits));
        if (line)
            s.lineStyle = r.UB(int(s.numLineBits));
        if (newStyles)
            break;  // never written
    }
    s.used = r.ByteOffset() - tag.bodyOffset;
    return s;
}

// Fields whose flag is clear take no bytes and stay 0, so an id of 0 can mean that the tag carried
// none.
inline Place ReadPlace(const File& file, const Tag& tag)
{
    Place p;
    BitReader r(file.bytes, tag.bodyOffset);
    p.flags = r.U8();
    p.depth = r.U16();
    if (p.flags & 0x02)
        p.id = r.U16();
    if (p.flags & 0x04) {
        r.Align();
        p.hasScale = r.UB(1);
        p.hasRotate = r.UB(1);
        p.translateBits = int(r.UB(5));
        p.tx = r.SB(p.translateBits);
        p.ty = r.SB(p.translateBits);
    }
    p.used = r.ByteOffset() - tag.bodyOffset;
    return p;
}

inline uint32_t ReadRemoveDepth(const File& file, const Tag& tag)
{
    BitReader r(file.bytes, tag.bodyOffset);
    return r.U16();
}

inline const char* TagName(uint32_t code)
{
    switch (code) {
    case 1: return "ShowFrame";
    case 9: return "SetBackgroundColor";
    case 22: return "DefineShape2";
    case 24: return "Protect";
    case 26: return "PlaceObject2";
    case 28: return "RemoveObject2";
    default: return "Unknown";
    }
}

// One line per tag with the ids and depths; the independent parser's check compares with it.
inline std::string Listing(const File& file)
{
    std::string out;
    char line[128];
    std::snprintf(line, sizeof line, "frames %u\n", unsigned(file.frameCount));
    out += line;
    for (const Tag& tag : file.tags) {
        if (tag.code == 22) {
            const Shape s = ReadShape(file, tag);
            std::snprintf(line, sizeof line, "DefineShape2 id=%u edges=%u\n", unsigned(s.id), unsigned(s.edges.size()));
        } else if (tag.code == 26) {
            const Place p = ReadPlace(file, tag);
            std::snprintf(line, sizeof line, "PlaceObject2 depth=%u id=%u\n", unsigned(p.depth), unsigned(p.id));
        } else if (tag.code == 28) {
            std::snprintf(line, sizeof line, "RemoveObject2 depth=%u\n", unsigned(ReadRemoveDepth(file, tag)));
        } else {
            std::snprintf(line, sizeof line, "%s\n", TagName(tag.code));
        }
        out += line;
    }
    return out;
}

}  // namespace swf_test
