// Stands for the host's external video monitor in tests: while connected the host says it can
// show frames, and every frame shown on it is kept, top row first.
#pragma once
#include "imaging/PixWorld.h"
#include <cstdint>
#include <vector>

class MonitorRecorder {
public:
    struct Shown {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;  // row after row
        uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    };

    bool Record(const PixWorld& frame)
    {
        Shown shown;
        if (frame.HasPixels()) {
            shown.width = frame.Width();
            shown.height = frame.Height();
            for (int y = 0; y < shown.height; ++y) {
                const uint32_t* row = frame.PixelRow(y);
                shown.pixels.insert(shown.pixels.end(), row, row + shown.width);
            }
        }
        frames.push_back(std::move(shown));
        return true;
    }

    bool connected = true;
    std::vector<Shown> frames;
};
