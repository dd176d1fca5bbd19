// The driver of the engine's fuzz loops (filter blocks, settings blobs, hosted plug-in records,
// definitions and worlds): seeded mutations of valid inputs (cuts, bit flips, lying sizes and
// counts), each handed to a loop's step, until the iterations or the seconds run out. The suite runs
// each loop for a second or two; the fuzz program (make fuzz) for as long as asked. A step answers
// whether the input was taken, refused, or showed a fault (something accepted that must not be,
// such as a read past its block or a record the engine cannot write again).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

typedef std::vector<uint8_t> Bytes;

enum Outcome { kTaken, kRefused, kFault };

struct Stats {
    std::string loop;
    uint64_t iterations = 0;
    uint64_t refusals = 0;
    uint64_t faults = 0;
    uint64_t firstFault = 0;  // the iteration of the first fault, counted from 1
};

// What a watchdog reads to tell a hang from progress.
inline std::atomic<uint64_t>& Progress()
{
    static std::atomic<uint64_t> progress{0};
    return progress;
}

// The input being read and a note of the choices made with it (a file name, a frame), for the
// report of a crash or a hang.
struct CurrentInput {
    std::atomic<const Bytes*> bytes{nullptr};
    char note[96] = {};
};

inline CurrentInput& Current()
{
    static CurrentInput current;
    return current;
}

// xorshift32: the mutations only need to be repeatable from their seed.
struct Random {
    uint32_t state;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
};

// One mutation of a seed: cut short, bits flipped, numbers that lie, bytes added at the end, or
// several of these.
inline Bytes Mutate(const Bytes& seed, Random& r)
{
    Bytes b = seed;
    auto flip = [&] {
        if (!b.empty())
            b[r.Below(uint32_t(b.size()))] ^= uint8_t(1u << r.Below(8));
    };
    auto lie = [&] {
        if (b.empty())
            return;
        static const uint32_t kLies[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                         0x7F800000u, 0x7FC00000u, 0xFF800000u, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
        const uint32_t width = 1u << r.Below(3);
        const uint32_t value = r.Below(4) == 0 ? r.Next() : kLies[r.Below(sizeof kLies / sizeof kLies[0])];
        const size_t at = r.Below(uint32_t(b.size()));
        for (uint32_t i = 0; i < width && at + i < b.size(); ++i)
            b[at + i] = uint8_t(value >> (8 * (width - 1 - i)));  // big-endian, as the records are
    };
    switch (r.Below(6)) {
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
    case 4:
        lie();
        flip();
        b.resize(r.Below(uint32_t(b.size()) + 1));
        break;
    default:
        for (uint32_t n = 1 + r.Below(40); n > 0; --n)
            b.push_back(uint8_t(r.Next()));
        lie();
        break;
    }
    return b;
}

// Runs `step` until the iterations or the seconds run out; `step` gets the loop's random source.
inline Stats Loop(const char* name, uint64_t iterations, double seconds, uint32_t seed,
                  const std::function<Outcome(Random&)>& step)
{
    Stats stats;
    stats.loop = name;
    Random r{seed != 0 ? seed : 1u};
    const DWORD start = GetTickCount();
    while (stats.iterations < iterations) {
        if ((stats.iterations & 15) == 0 && double(GetTickCount() - start) >= seconds * 1000.0)
            break;
        ++stats.iterations;
        const Outcome outcome = step(r);
        if (outcome == kRefused)
            ++stats.refusals;
        else if (outcome == kFault && stats.faults++ == 0)
            stats.firstFault = stats.iterations;
        ++Progress();
    }
    return stats;
}

// The same over mutations of the seeds.
inline Stats MutationLoop(const char* name, const std::vector<Bytes>& seeds, uint64_t iterations, double seconds,
                          uint32_t seed, const std::function<Outcome(const Bytes&)>& step)
{
    return Loop(name, iterations, seconds, seed, [&](Random& r) {
        const Bytes input = Mutate(seeds[r.Below(uint32_t(seeds.size()))], r);
        Current().bytes = &input;
        const Outcome outcome = step(input);
        Current().bytes = nullptr;
        return outcome;
    });
}

}  // namespace fuzz
