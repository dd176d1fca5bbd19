/*
 * Walks the RIFF tree of an AVI file and answers whether its sizes, stream counts and index
 * entries agree, without decoding a frame. Top-level chunks are stepped over by their headers, and
 * only the header list and the index are loaded whole. The header list fills a table of stream
 * facts against which movie chunks and index entries are then judged, so the header list must come
 * first, the movie list next and the index after it. The same walk counts the samples of the first
 * video stream. The first mismatch ends the check with false.
 */
#include "media/AviStructure.h"
#include <cstdint>
#include <cstring>
#include <vector>
#include <windows.h>

namespace {

// The header list is read whole; a larger one is no file the engine reads.
const uint32_t kLargestHeaderList = 1 << 20;
const uint32_t kMostStreams = 64;

// Packs the four characters lowest byte first, the order U32 reads, so the two compare directly:
// "RIFF" gives 0x46464952. The array of 5 is four characters and the closing NUL; a literal of
// another length does not compile.
uint32_t Code(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// Built byte by byte, so p needs no alignment. The caller must already know that four bytes are
// there.
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class File {
public:
    explicit File(const std::string& path)
    {
        // Sharing for reading alone keeps other programs from opening the file for writing during
        // the check, so the size taken next stays true.
        mHandle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER size;
        // If the size cannot be had, mSize stays 0 and the caller's 12-byte minimum turns the file
        // away.
        if (mHandle != INVALID_HANDLE_VALUE && GetFileSizeEx(mHandle, &size))
            mSize = uint64_t(size.QuadPart);
    }
    ~File()
    {
        if (mHandle != INVALID_HANDLE_VALUE)
            CloseHandle(mHandle);
    }
    bool IsOpen() const { return mHandle != INVALID_HANDLE_VALUE; }
    uint64_t Size() const { return mSize; }
    bool Read(uint64_t at, void* buffer, uint32_t count)
    {
        // The first test keeps the subtraction from wrapping. With 100 bytes, a read of 8 at 96 is
        // refused, since 8 > 100 - 96.
        if (at > mSize || count > mSize - at)
            return false;
        LARGE_INTEGER position;
        position.QuadPart = LONGLONG(at);
        DWORD got = 0;
        // A short read counts as a failure, so on true the whole buffer is filled.
        return SetFilePointerEx(mHandle, position, nullptr, FILE_BEGIN) &&
               ReadFile(mHandle, buffer, count, &got, nullptr) && got == count;
    }

private:
    HANDLE mHandle = INVALID_HANDLE_VALUE;
    uint64_t mSize = 0;
};

// A chunk inside [begin, end) of a byte block: its id, data start and size.
struct Chunk {
    uint32_t id;
    // Offset from the start of the block, not from where the walk began.
    size_t data;
    // Bytes of data alone, without the 8-byte header or the pad byte.
    uint32_t size;
};

// The chunks of a block, each inside it; false when one reaches past the end.
bool Chunks(const uint8_t* block, size_t begin, size_t end, std::vector<Chunk>& out)
{
    size_t at = begin;
    while (at < end) {
        // A rest too short for a header is refused; this also keeps the subtraction below from
        // wrapping.
        if (end - at < 8)
            return false;
        const uint32_t size = U32(block + at + 4);
        if (size > end - at - 8)
            return false;
        out.push_back(Chunk{U32(block + at), at + 8, size});
        // Chunks start on even offsets: a size of 5 takes 8 + 5 + 1 = 14 bytes. A missing pad byte
        // after the last chunk is accepted, because the loop simply ends past the end.
        at += 8 + size_t(size) + (size & 1);
    }
    return true;
}

// Kept in the order of the stream lists, so a stream's number is its index in the table.
struct StreamFacts {
    uint32_t sampleSize;  // 0: one chunk a sample
    bool video;
};

// The stream a data chunk belongs to (its first two characters in hexadecimal), or -1.
int StreamOf(uint32_t id)
{
    auto digit = [](uint32_t d) -> int {
        return d >= '0' && d <= '9' ? int(d - '0') : d >= 'a' && d <= 'f' ? int(d - 'a' + 10) : -1;
    };
    // The id's low byte is its first character: "01wb" gives 0 * 16 + 1 = 1. Upper-case
    // hexadecimal letters give -1.
    const int high = digit(id & 0xFF), low = digit((id >> 8) & 0xFF);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A sample of the given stream: a data chunk of it that is no palette change.
bool IsSampleOf(uint32_t id, int stream)
{
    // The upper half of the id holds its last two characters, so "00pc" is left out while "00db"
    // and "00dc" count for stream 0.
    return StreamOf(id) == stream && (id >> 16) != (uint32_t('p') | uint32_t('c') << 8);
}

// Data chunks belong to a stream the header announced, and a stream of fixed-size samples holds
// whole samples in each.
bool DataChunkFits(uint32_t id, uint32_t size, const std::vector<StreamFacts>& streams)
{
    if (id == Code("rec ") || id == Code("LIST") || id == Code("JUNK"))
        return true;
    const int stream = StreamOf(id);
    if (stream < 0 || size_t(stream) >= streams.size())
        return false;
    const uint32_t sample = streams[size_t(stream)].sampleSize;
    // The test for 0 comes first to avoid dividing by it. With samples of 4 bytes, a chunk of 4096
    // fits and one of 4098 does not.
    return sample == 0 || size % sample == 0;
}

// One stream list: header, then a format of the size its kind needs.
bool StreamListIsWhole(const uint8_t* block, const Chunk& list, StreamFacts& facts)
{
    std::vector<Chunk> parts;
    // The data of a list begins with its four-character kind, so its chunks start 4 bytes in.
    if (list.size < 4 || !Chunks(block, list.data + 4, list.data + list.size, parts))
        return false;
    const Chunk* header = nullptr;
    const Chunk* format = nullptr;
    for (const Chunk& c : parts) {
        if (c.id == Code("strh") && header == nullptr)
            header = &c;
        else if (c.id == Code("strf") && format == nullptr)
            format = &c;
    }
    // The last header field read below lies at offset 44 and is 4 bytes long, hence 48.
    if (header == nullptr || format == nullptr || header->size < 48)
        return false;
    const uint8_t* h = block + header->data;
    const uint32_t kind = U32(h);
    const uint32_t start = U32(h + 28), length = U32(h + 32);
    facts.sampleSize = U32(h + 44);
    facts.video = kind == Code("vids");
    if (start > length || length > 0x7FFFFFFF)
        return false;
    if (kind == Code("vids")) {
        if (format->size < 40)
            return false;
        const uint8_t* f = block + format->data;
        const uint32_t infoSize = U32(f);
        const int32_t width = int32_t(U32(f + 4)), height = int32_t(U32(f + 8));
        const uint32_t bits = uint32_t(f[14]) | uint32_t(f[15]) << 8;
        const uint32_t colours = U32(f + 32);
        // The format's own header may be longer than 40 bytes but must lie inside the chunk. A
        // negative height means top-down rows and is allowed; a height of 0 is not.
        if (infoSize < 40 || infoSize > format->size || width <= 0 || width > 0x7FFF || height == 0 ||
            height > 0x7FFF || height < -0x7FFF || bits == 0 || bits > 32)
            return false;
        if (bits <= 8 && colours > (1u << bits))
            return false;
        // A count of 0 at 8 bits or fewer means the whole table, which must be there too.
        const uint64_t table = colours != 0 ? colours : (bits <= 8 ? (1u << bits) : 0);
        // Summed in 64 bits because the colour count has no limit above 8 bits: 0x40000000 * 4
        // would wrap to 0 in 32 bits. An 8-bit format with a full table needs 40 + 256 * 4 = 1064
        // bytes.
        if (uint64_t(infoSize) + table * 4 > format->size)
            return false;
    } else if (kind == Code("auds")) {
        if (format->size < 16)
            return false;
    }
    return true;
}

}  // namespace

bool IsWellFormedAviFile(const std::string& path, uint32_t* videoSamples)
{
    File file(path);
    if (!file.IsOpen() || file.Size() < 12)
        return false;
    uint8_t riff[12];
    if (!file.Read(0, riff, 12) || U32(riff) != Code("RIFF") || U32(riff + 8) != Code("AVI "))
        return false;
    // The RIFF size leaves out its own 8-byte header. Bytes after this end are ignored, so a
    // longer file still passes.
    const uint64_t riffEnd = 8 + uint64_t(U32(riff + 4));
    if (riffEnd > file.Size() || riffEnd < 12)
        return false;

    // The top-level chunks, by their headers alone.
    uint64_t at = 12;
    bool headerSeen = false, moviSeen = false;
    uint64_t moviStart = 0, moviEnd = 0;
    uint32_t streams = 0;
    std::vector<StreamFacts> facts;
    int video = -1;
    uint64_t videoChunks = 0, videoEntries = 0;
    bool indexSeen = false;
    while (at < riffEnd) {
        uint8_t head[12];
        if (riffEnd - at < 8 || !file.Read(at, head, 8))
            return false;
        const uint32_t id = U32(head), size = U32(head + 4);
        if (size > riffEnd - at - 8)
            return false;
        const uint64_t data = at + 8;
        if (id == Code("LIST")) {
            if (size < 4 || !file.Read(data, head + 8, 4))
                return false;
            const uint32_t kind = U32(head + 8);
            if (kind == Code("hdrl")) {
                if (headerSeen || size > kLargestHeaderList)
                    return false;
                headerSeen = true;
                std::vector<uint8_t> list(size);
                if (!file.Read(data, list.data(), size))
                    return false;
                std::vector<Chunk> parts;
                // Offsets here are relative to the list's kind word, so the chunks start at 4. The
                // main header must be the first of them.
                if (!Chunks(list.data(), 4, size, parts) || parts.empty() || parts[0].id != Code("avih") ||
                    parts[0].size < 56)
                    return false;
                streams = U32(list.data() + parts[0].data + 24);
                if (streams == 0 || streams > kMostStreams)
                    return false;
                uint32_t lists = 0;
                for (const Chunk& c : parts) {
                    if (c.id != Code("LIST") || c.size < 4 || U32(list.data() + c.data) != Code("strl"))
                        continue;
                    StreamFacts one{};
                    if (!StreamListIsWhole(list.data(), c, one))
                        return false;
                    facts.push_back(one);
                    ++lists;
                }
                if (lists != streams)
                    return false;
                for (size_t k = 0; k < facts.size() && video < 0; ++k)
                    if (facts[k].video)
                        video = int(k);
            } else if (kind == Code("movi")) {
                // The stream table must be filled before the movie chunks can be judged against
                // it.
                if (!headerSeen || moviSeen)
                    return false;
                moviSeen = true;
                moviStart = data;
                moviEnd = data + size;
                // Every chunk of the movie data inside the list, one level of 'rec ' lists too.
                uint64_t inner = data + 4;
                while (inner < moviEnd) {
                    uint8_t c[12];
                    if (moviEnd - inner < 8 || !file.Read(inner, c, 8))
                        return false;
                    const uint32_t innerSize = U32(c + 4);
                    if (innerSize > moviEnd - inner - 8 || !DataChunkFits(U32(c), innerSize, facts))
                        return false;
                    if (U32(c) == Code("LIST") && innerSize >= 4 && file.Read(inner + 8, c + 8, 4) &&
                        U32(c + 8) == Code("rec ")) {
                        // The samples a 'rec ' list groups count too.
                        const uint64_t listEnd = inner + 8 + innerSize;
                        uint64_t member = inner + 12;
                        uint8_t m[8];
                        while (listEnd - member >= 8 && file.Read(member, m, 8) && U32(m + 4) <= listEnd - member - 8) {
                            if (IsSampleOf(U32(m), video))
                                ++videoChunks;
                            member += 8 + uint64_t(U32(m + 4)) + (U32(m + 4) & 1);
                        }
                    } else if (IsSampleOf(U32(c), video)) {
                        ++videoChunks;
                    }
                    inner += 8 + uint64_t(innerSize) + (innerSize & 1);
                }
            }
        } else if (id == Code("idx1")) {
            if (!moviSeen || size % 16 != 0)
                return false;
            indexSeen = true;
            std::vector<uint8_t> index(size);
            if (size != 0 && !file.Read(data, index.data(), size))
                return false;
            for (uint32_t e = 0; e < size; e += 16) {
                const uint8_t* entry = index.data() + e;
                const uint64_t offset = U32(entry + 8), length = U32(entry + 12);
                // Offsets count from the 'movi' word or from the file's start.
                const bool inMovie = moviStart + offset + 8 + length <= moviEnd;
                // With the 'movi' word at 2048, the first chunk is at 4 counted from that word or
                // at 2052 counted from the file's start. An entry passes if either reading fits.
                const bool inFile = offset + 8 + length <= moviEnd && offset >= moviStart;
                if (!inMovie && !inFile)
                    return false;
                if (!DataChunkFits(U32(entry), uint32_t(length), facts))
                    return false;
                if (IsSampleOf(U32(entry), video))
                    ++videoEntries;
            }
        }
        at = data + size + (size & 1);
    }
    if (!headerSeen || !moviSeen)
        return false;
    if (videoSamples != nullptr) {
        // With 100 chunks and 90 entries the result is 90; without an index the chunk count stands
        // alone. An index that is present but empty gives 0.
        const uint64_t held = indexSeen && videoEntries < videoChunks ? videoEntries : videoChunks;
        *videoSamples = uint32_t(held > 0xFFFFFFFFu ? 0xFFFFFFFFu : held);
    }
    return true;
}
