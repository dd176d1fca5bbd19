// Paints the pictures the demo's saved effects show, into a folder:
//
//     PaintDemoPictures FOLDER
//
// sky.tga: a 640 x 480 Targa still of a sky over hills; ball0001.tga ... ball0041.tga: a numbered
// Targa sequence of a ball crossing a night field.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int kWidth = 640, kHeight = 480;

// A 24-bit Targa, rows bottom first, of pixel(x, y) = 0xRRGGBB.
template <class F>
bool WriteTarga(const std::string& path, int width, int height, F pixel)
{
    std::vector<uint8_t> t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8),
                              uint8_t(height), uint8_t(height >> 8), 24, 0};
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = pixel(x, y);
            t.insert(t.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)});
        }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(t.data()), std::streamsize(t.size()));
    return bool(out);
}

uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    auto c = [&](int shift) {
        return uint32_t(float((a >> shift) & 255) * (1.0f - t) + float((b >> shift) & 255) * t) << shift;
    };
    return c(16) | c(8) | c(0);
}

// A sky over hills for the still, and a ball crossing a night field in 41 numbered frames.
bool PaintPictures(const std::string& folder)
{
    bool ok = WriteTarga(folder + "\\sky.tga", kWidth, kHeight, [](int x, int y) {
        const float hill = 330.0f + 40.0f * std::sin(float(x) / 70.0f) + 20.0f * std::sin(float(x) / 23.0f);
        if (float(y) > hill)
            return Mix(0x3C8C3Cu, 0x1E5A28u, float(y - 330) / 150.0f);
        const float dx = float(x - 500), dy = float(y - 110);
        if (dx * dx + dy * dy < 45.0f * 45.0f)
            return 0xFFE070u;
        return Mix(0x3070D0u, 0xB8D8F0u, float(y) / 360.0f);
    });
    for (int frame = 0; frame <= 40 && ok; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "\\ball%04d.tga", frame + 1);
        const float cx = 80.0f + 12.0f * float(frame), cy = 240.0f - 160.0f * std::sin(float(frame) / 40.0f * 3.14159f);
        ok = WriteTarga(folder + name, kWidth, kHeight, [&](int x, int y) {
            const float dx = float(x) - cx, dy = float(y) - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 60.0f)
                return Mix(0xFF6040u, 0x802010u, d / 60.0f);
            return ((x / 40 + y / 40) % 2 == 0) ? 0x202040u : 0x303058u;
        });
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: PaintDemoPictures FOLDER\n");
        return 2;
    }
    if (!PaintPictures(argv[1])) {
        std::fprintf(stderr, "PaintDemoPictures: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
