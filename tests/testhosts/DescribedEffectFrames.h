// Effects written from their text descriptions and rendered frame by frame by the stand-in
// Premiere host through the loader plug-in: the end-to-end frame tests share these steps.
#pragma once
#include "hosts/EngineServices.h"
#include "testhosts/effects/EffectDescription.h"
#include "tests/support/BmpPixels.h"
#include "tests/support/TestHost.h"
#include "tests/testhosts/StandInRun.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace described_frames {

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The settings blob of a described effect.
inline std::vector<uint8_t> Described(const std::string& text)
{
    InstallEngineServices();
    TestHost host;
    std::vector<uint8_t> blob;
    std::string error;
    EXPECT_TRUE(WriteDescribedEffect(text, host, blob, error)) << error;
    return blob;
}

// Renders the blob through `loader` at the times (of 100 frames), width x height, into frames
// named stem-01.bmp ... in the run's folder, and reads them back.
inline std::vector<BmpPixels> Render(StandInRun& run, const std::string& loader, const std::vector<uint8_t>& blob,
                                     const std::string& times, const std::string& stem, int width, int height)
{
    const std::string file = run.Folder().PathOf(stem + ".zfx");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    EXPECT_EQ(run.Run("--prm \"" + loader + "\" --no-setup --size " + size + " --frames 100 --times " + times +
                      " --name " + stem + " \"" + file + "\""),
              0);
    std::vector<BmpPixels> frames;
    const int count = int(std::count(times.begin(), times.end(), ',')) + 1;
    for (int i = 1; i <= count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%02d.bmp", stem.c_str(), i);
        frames.push_back(ReadBmpPixels(run.Folder().PathOf(name)));
        EXPECT_EQ(frames.back().width, width) << name;
    }
    return frames;
}

}  // namespace described_frames
