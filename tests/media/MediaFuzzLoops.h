// Seeded mutations of small valid files (truncation, bit flips, lying sizes and counts) read by
// every reader of outside input. Readers that take memory read from bytes that end at a no-access
// page; the others read mutated files. A run stops after its iterations or its time, whichever
// comes first, and counts the inputs the reader refused. The suite runs each loop for a second or
// two; the fuzz program runs them for as long as asked.
#pragma once
#include "base/Stream.h"
#include "base/StreamInPointer.h"
#include "media/AVIFile.h"
#include "media/BitmapFile.h"
#include "media/FileSpec.h"
#include "media/PictFile.h"
#include "media/QuickTimeBinding.h"
#include "media/QuickTimeFile.h"
#include "media/TargaFile.h"
#include "media/TargaSeq.h"
#include "media/TiffFile.h"
#include "media/VectorFile.h"
#include "port/XDibImage.h"
#include "tests/media/MediaFixtures.h"
#include "tests/media/MediaTestFiles.h"
#include "tests/media/TiffSamples.h"
#include "tests/support/FuzzLoop.h"
#include "tests/support/GuardedBuffer.h"
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mediafuzz {

using mediatest::Bytes;

struct Stats {
    std::string reader;
    uint64_t iterations = 0;
    uint64_t refusals = 0;
    // The slowest input's time and iteration (counted from 1): how near a hang the run came.
    DWORD slowest = 0;
    uint64_t slowestAt = 0;
    Bytes slowestInput;
    std::string slowestNote;
};

// The watchdog's progress count and the seeded generator are the shared fuzz loop's.
using fuzz::Progress;
using fuzz::Random;

// One mutation of a seed file.
inline Bytes Mutate(const Bytes& seed, Random& r)
{
    Bytes b = seed;
    const uint32_t kind = r.Below(5);
    auto flip = [&] {
        if (!b.empty())
            b[r.Below(uint32_t(b.size()))] ^= uint8_t(1u << r.Below(8));
    };
    auto lie = [&] {
        if (b.empty())
            return;
        static const uint32_t kLies[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                         0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
        const uint32_t width = 1u << r.Below(3);
        uint32_t value = r.Below(4) == 0 ? r.Next() : r.Below(3) == 0 ? uint32_t(b.size()) + r.Below(3) - 1
                                                                        : kLies[r.Below(14)];
        const size_t at = r.Below(uint32_t(b.size()));
        const bool big = r.Below(2) == 0;
        for (uint32_t i = 0; i < width && at + i < b.size(); ++i)
            b[at + i] = uint8_t(big ? value >> (8 * (width - 1 - i)) : value >> (8 * i));
    };
    switch (kind) {
    case 0:
        b.resize(r.Below(uint32_t(b.size()) + 1));
        break;
    case 1:
        for (uint32_t n = 1 + r.Below(8); n > 0; --n)
            flip();
        break;
    case 2:
        lie();
        break;
    case 3:
        for (uint32_t n = 1 + r.Below(3); n > 0; --n)
            lie();
        flip();
        break;
    default:
        lie();
        flip();
        b.resize(r.Below(uint32_t(b.size()) + 1));
        break;
    }
    return b;
}

// ZFX_FUZZ_REPLAY: the hex bytes of a report's input, read in place of every mutation (the loop's
// other choices still follow its seed).
inline Bytes ReplayInput()
{
    char text[4096] = {};
    const DWORD length = GetEnvironmentVariableA("ZFX_FUZZ_REPLAY", text, sizeof text);
    Bytes bytes;
    if (length == 0 || length >= sizeof text)
        return bytes;
    int high = -1;
    for (const char* c = text; *c != 0; ++c) {
        const int digit = *c >= '0' && *c <= '9' ? *c - '0' : *c >= 'a' && *c <= 'f' ? *c - 'a' + 10
                          : *c >= 'A' && *c <= 'F' ? *c - 'A' + 10 : -1;
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(uint8_t(high << 4 | digit));
            high = -1;
        }
    }
    return bytes;
}

// Runs `one` (given a mutated input, answers whether it was refused) until the iterations or the
// seconds run out.
inline Stats Loop(const char* reader, const std::vector<Bytes>& seeds, uint64_t iterations, double seconds,
                  uint32_t seed, const std::function<bool(const Bytes&)>& one)
{
    Stats stats;
    stats.reader = reader;
    Random r{seed != 0 ? seed : 1u};
    const Bytes replay = ReplayInput();
    const DWORD start = GetTickCount();
    while (stats.iterations < iterations) {
        if ((stats.iterations & 15) == 0 && double(GetTickCount() - start) >= seconds * 1000.0)
            break;
        Bytes input = mediafuzz::Mutate(seeds[r.Below(uint32_t(seeds.size()))], r);
        if (!replay.empty())
            input = replay;
        fuzz::Current().bytes = &input;
        const DWORD began = GetTickCount();
        if (one(input))
            ++stats.refusals;
        const DWORD took = GetTickCount() - began;
        fuzz::Current().bytes = nullptr;
        ++stats.iterations;
        if (took > stats.slowest) {
            stats.slowest = took;
            stats.slowestAt = stats.iterations;
            stats.slowestInput = input;
            stats.slowestNote = fuzz::Current().note;
        }
        ++Progress();
    }
    return stats;
}

inline std::vector<Bytes> TargaSeeds()
{
    using mediatest::LE;
    using mediatest::TargaHeaderBytes;
    std::vector<Bytes> seeds;
    LE raw = TargaHeaderBytes(2, 4, 3, 24);
    raw.Raw(Bytes(4 * 3 * 3, 0x5A));
    seeds.push_back(raw.bytes);
    LE rle = TargaHeaderBytes(10, 5, 2, 32, 0x20);
    rle.U8(0x81).U32(0x80112233).U8(0x02).U32(1).U32(2).U32(3).U8(0x84).U32(0xFF445566);
    seeds.push_back(rle.bytes);
    LE sixteen = TargaHeaderBytes(3, 3, 2, 16, 0x10, 4, 1, 2, 24);
    sixteen.Raw(Bytes(4 + 6, 0xEE)).Raw(Bytes(3 * 2 * 2, 0x31));
    seeds.push_back(sixteen.bytes);
    LE grey = TargaHeaderBytes(3, 2, 2, 8);
    grey.U8(1).U8(2).U8(3).U8(4);
    seeds.push_back(grey.bytes);
    return seeds;
}

// File-reference records inside owners of versions 1 to 5.
inline Stats FileSpecRecords(uint64_t iterations, double seconds, uint32_t seed)
{
    using mediatest::BE;
    const std::vector<Bytes> seeds = {
        BE().U16(2).U32(15).U8(14).Text("C:\\clips\\a.bmp").U32(7).bytes,
        BE().U32(6).U8(5).Text("D:\\x.t").U16(0).U32(0).U8(4).Text("Clip").Text(std::string(59, '\0')).bytes,
        BE().U16(0).U32(0).U8(63).Text(std::string(63, 'n')).bytes,
    };
    GuardedBuffer guard;
    Random versions{seed ^ 0x5EED};
    return Loop("file-spec records", seeds, iterations, seconds, seed, [&](const Bytes& input) {
        const uint8_t* at = guard.Place(input);
        StreamInPointer<BigEndian> in(at, int32_t(input.size()));
        in.SetVersion(int16_t(1 + versions.Below(5)));
        FileSpec spec;
        ReadFileSpec(in, spec);
        return in.GetError() != noErr;
    });
}

inline Stats TargaFiles(uint64_t iterations, double seconds, uint32_t seed)
{
    GuardedBuffer guard;
    return Loop("Targa", TargaSeeds(), iterations, seconds, seed, [&](const Bytes& input) {
        XGWorld world;
        return ReadTargaBytes(guard.Place(input), int32_t(input.size()), &world) != noErr;
    });
}

// Runs `one` on each mutated input written to a file of the given name in a scratch folder.
inline Stats FileLoop(const char* reader, const char* name, const std::vector<Bytes>& seeds, uint64_t iterations,
                      double seconds, uint32_t seed, const std::function<bool(FileSpec&)>& one)
{
    mediatest::ScratchDir dir;
    const std::string path = dir.PathOf(name);
    return Loop(reader, seeds, iterations, seconds, seed, [&](const Bytes& input) {
        dir.Write(name, input);
        FileSpec spec(path.c_str());
        return one(spec);
    });
}

// Sequences of mutated frames under mutated names.
inline Stats TargaSequences(uint64_t iterations, double seconds, uint32_t seed)
{
    mediatest::ScratchDir dir;
    const std::vector<Bytes> frames = TargaSeeds();
    for (int n = 7; n <= 9; ++n)
        dir.Write("s00" + std::to_string(n) + ".tga", frames[size_t(n) % frames.size()]);
    const std::vector<Bytes> names = {Bytes{'s', '0', '0', '7', '.', 't', 'g', 'a'},
                                      Bytes{'s', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                                            '0', '0', '0', '0', '8', '.', 'T', 'G', 'A'}};
    Random frame{seed ^ 0xF00D};
    return Loop("Targa sequences", names, iterations, seconds, seed, [&](const Bytes& name) {
        // Every few names one frame file is rewritten as a mutation of itself.
        if (frame.Below(8) == 0) {
            const int n = 7 + int(frame.Below(3));
            dir.Write("s00" + std::to_string(n) + ".tga", mediafuzz::Mutate(frames[size_t(n) % frames.size()], frame));
        }
        std::string text;
        for (uint8_t c : name)
            text += (c == 0 || c == '\\' || c == '/' || c == ':') ? '_' : char(c);
        FileSpec spec((dir.Folder() + text).c_str());
        TargaSeq seq(spec, 25.0f, frame.Below(2) == 0);
        seq.SetCurrentFrame(int32_t(frame.Below(6)));
        XGWorld world;
        return seq.Read(&world) != noErr;
    });
}

inline Stats BmpFiles(uint64_t iterations, double seconds, uint32_t seed)
{
    const std::vector<Bytes> seeds = {mediatest::SmallBmp(24), mediatest::SmallBmp(8), mediatest::SmallBmp(1),
                                      mediatest::SmallBmp(32), mediatest::SmallBmp(16)};
    return FileLoop("BMP", "f.bmp", seeds, iterations, seconds, seed, [](FileSpec& spec) {
        BitmapFile reader(spec);
        XGWorld world;
        return reader.Read(&world) != noErr;
    });
}

inline Stats TiffFiles(uint64_t iterations, double seconds, uint32_t seed)
{
    mediatest::ScratchDir dir;
    std::vector<Bytes> seeds;
    const std::string rgb = dir.PathOf("rgb.tif"), rgba = dir.PathOf("rgba.tif");
    mediatest::WriteTiff(rgb, 3, 2, 3, 0, [](uint32_t x, uint32_t y, int s) { return uint8_t(x * 40 + y * 9 + s); });
    mediatest::WriteTiff(rgba, 2, 2, 4, EXTRASAMPLE_ASSOCALPHA, [](uint32_t x, uint32_t, int s) {
        return uint8_t(s == 3 ? 0x80 : x * 16);
    });
    seeds.push_back(mediatest::ReadFileBytes(rgb));
    seeds.push_back(mediatest::ReadFileBytes(rgba));
    // A file of every codec, so that mutations reach each decoder.
    for (const char* name : mediatest::kTiffCodecSamples)
        seeds.push_back(mediatest::ReadFileBytes(mediatest::TiffSample(name)));
    mediatest::TiffHandlersInstalled handlers;
    return FileLoop("TIFF", "f.tif", seeds, iterations, seconds, seed, [](FileSpec& spec) {
        TiffFile reader(spec);
        XGWorld world;
        return reader.Read(&world) != noErr;
    });
}

// Uncompressed frames of each depth the widening reads: 8 bits with a table, 16, 24 (top-down)
// and 32; frame i's bytes vary with i.
struct AviSeed {
    mediatest::AviFormat format;
    Bytes Rows(int i) const
    {
        Bytes rows(format.ImageBytes());
        for (size_t k = 0; k < rows.size(); ++k)
            rows[k] = uint8_t(k * 37 + size_t(i) * 11);
        return rows;
    }
};

inline std::vector<AviSeed> AviSeeds()
{
    mediatest::LE table;
    for (uint32_t k = 0; k < 16; ++k)
        table.U32(0x00010203u * k);
    return {AviSeed{{8, 5, 3, table.bytes}}, AviSeed{{16, 3, 2, {}}}, AviSeed{{24, 3, -2, {}}},
            AviSeed{{32, 2, 2, {}}}};
}

// AVI files: written through AVIFile, and laid out by hand with compressed-data chunk ids.
inline Stats AviFiles(uint64_t iterations, double seconds, uint32_t seed)
{
    mediatest::ScratchDir dir;
    const std::string path = dir.PathOf("seed.avi");
    std::vector<Bytes> seeds;
    for (const AviSeed& s : AviSeeds()) {
        mediatest::WriteAviFrames(path, s.format, 3, [&](int i) { return s.Rows(i); });
        seeds.push_back(mediatest::ReadFileBytes(path));
        seeds.push_back(mediatest::AviFileBytes(s.format, {s.Rows(0), s.Rows(1)}, true, true));
    }
    Random frame{seed ^ 0xA5A5};
    return FileLoop("AVI", "f.avi", seeds, iterations, seconds, seed, [&](FileSpec& spec) {
        AVIFile reader(spec, 25.0f, false);
        reader.SetCurrentFrame(int32_t(frame.Below(5)));
        XGWorld world;
        reader.GetFrameCount();
        return reader.Read(&world) != noErr;
    });
}

// Frames as the AVI reader widens them, header, table and rows in one block that ends at a
// no-access page; every other input is copied at its own depth instead.
inline Stats AviFrames(uint64_t iterations, double seconds, uint32_t seed)
{
    std::vector<Bytes> seeds;
    for (const AviSeed& s : AviSeeds()) {
        Bytes packed = s.format.Stored();
        const Bytes rows = s.Rows(0);
        packed.insert(packed.end(), rows.begin(), rows.end());
        seeds.push_back(packed);
    }
    GuardedBuffer guard;
    Random depth{seed ^ 0x3232};
    return Loop("AVI frames", seeds, iterations, seconds, seed, [&](const Bytes& input) {
        const auto* dib = reinterpret_cast<const BITMAPINFOHEADER*>(guard.Place(input));
        const int16_t wanted = depth.Below(2) == 0 || input.size() < sizeof(BITMAPINFOHEADER) ? 32 : int16_t(dib->biBitCount);
        XDibImage image;
        return !image.FromPackedDib(dib, input.size(), nullptr, 0, wanted);
    });
}

// PICT pictures and QuickTime movies through the stand-in client library.
inline Stats QuickTimeFiles(uint64_t iterations, double seconds, uint32_t seed, const std::string& library)
{
    SetQuickTimeLibraryPathForTests(library);
    ReleaseQuickTime();
    EnsureQuickTimeLoaded();
    const std::vector<Bytes> seeds = {
        mediatest::ToyPicture({10, 20, 14, 26}, 0, 0x1234), mediatest::ToyPicture({0, 0, 3, 3}, 1, 7),
        mediatest::ToyMovie(600, 1200, {4, 4, 8, 12}, {kVideoMediaType, kSoundMediaType}),
        mediatest::ToyMovie(30, 1, {0, 0, 2, 2}, {kMPEGVideoMediaType})};
    mediatest::ScratchDir dir;
    Random frame{seed ^ 0x0707};
    Stats stats = Loop("PICT and QuickTime", seeds, iterations, seconds, seed, [&](const Bytes& input) {
        const std::string path = dir.Write(frame.Below(2) == 0 ? "f.pict" : "f.mov", input);
        FileSpec spec(path.c_str());
        XGWorld world;
        if (path.back() == 't') {
            std::snprintf(fuzz::Current().note, sizeof fuzz::Current().note, "f.pict");
            PictFile reader(spec);
            return reader.Read(&world) != noErr;
        }
        const bool option = frame.Below(2) == 0;
        const int32_t at = int32_t(frame.Below(100));
        std::snprintf(fuzz::Current().note, sizeof fuzz::Current().note, "f.mov, option %d, frame %d", int(option),
                      int(at));
        QuickTimeFile reader(spec, 25.0f, option);
        reader.SetCurrentFrame(at);
        reader.GetFrameCount();
        return reader.Read(&world) != noErr;
    });
    ReleaseQuickTime();
    SetQuickTimeLibraryPathForTests(std::string());
    return stats;
}

inline Stats VectorFiles(uint64_t iterations, double seconds, uint32_t seed)
{
    const std::vector<Bytes> seeds = {Bytes{'%', '!', 'P', 'S', '-', 'A', 'd', 'o', 'b', 'e'}};
    // One world for every input: the reader's page is the same size each time, and a new one each
    // time would cost more than the read.
    XGWorld world;
    return FileLoop("vector", "f.eps", seeds, iterations, seconds, seed, [&](FileSpec& spec) {
        VectorFile reader(spec);
        return reader.Read(&world) != noErr;
    });
}

}  // namespace mediafuzz
