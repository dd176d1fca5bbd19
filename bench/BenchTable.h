// The lines every benchmark prints: a heading with what was measured, then one row per figure
// with its milliseconds per frame on one thread and on the worker pool side by side, their ratio
// and a note (the checksums where the bench keeps them). scripts/run-benches.sh gathers the rows
// of every bench into one table; rows are the lines that start with "| ".
#pragma once
#include <cstdint>
#include <cstdio>

inline void PrintBenchHeading(const char* bench, const char* what, int poolThreads, int frames)
{
    std::printf("## %s: %s; pool of %d threads; %d frames a figure\n", bench, what, poolThreads, frames);
}

// A pool figure below 0 means there was no pool.
inline void PrintBenchRow(const char* bench, const char* name, double oneThread, double pool, const char* note = "")
{
    const double ratio = oneThread > 0.0 && pool >= 0.0 ? pool / oneThread : 0.0;
    std::printf("| %-14s | %-38s | %10.3f | %9.3f | %8.2f | %s\n", bench, name, oneThread, pool, ratio, note);
    std::fflush(stdout);
}

// The note of a row whose bench compares checksums: both, and DIFFER when they differ.
struct ChecksumNote {
    ChecksumNote(uint32_t oneThread, uint32_t pool)
    {
        std::snprintf(text, sizeof text, "%08x %08x%s", unsigned(oneThread), unsigned(pool),
                      oneThread == pool ? "" : " DIFFER");
    }
    char text[40];
};
