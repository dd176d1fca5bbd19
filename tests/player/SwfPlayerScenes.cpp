// Writes the scenes that the player check opens: for each, NAME.swf through the SWF writer and
// NAME.bmp, the picture the screen renderer draws for the same scene on the movie's stage (white,
// the origin where the movie places it). check_swf_in_player.js compares the two.
//
// usage: swf_player_scenes.exe FOLDER
#include "tests/vector3d/VectorTestSupport.h"
#include "vector3d/EnginePasses.h"
#include "vector3d/RenderJob.h"
#include "vector3d/ScreenDevice.h"
#include "vector3d/ScreenOutput.h"
#include "vector3d/SwfDevice.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace vector_test;

namespace {

// The movie's stage in pixels and where output point (0, 0) lies on it: a frame size of w x h
// places the picture's centre at (w / 2, h / 2); a stage narrower than 1000 twips (50 pixels) is
// widened to that with the picture centred.
struct Stage {
    int width, height, originX, originY;
};

Stage StageOf(int frameWidth, int frameHeight)
{
    auto axis = [](int size, int& extent, int& origin) {
        const int twips = size * 20;
        const int pad = twips < 1000 ? (1000 - twips) / 2 : 0;
        extent = (twips + 2 * pad) / 20;
        origin = ((size >> 1) * 20 + pad) / 20;
    };
    Stage s;
    axis(frameWidth, s.width, s.originX);
    axis(frameHeight, s.height, s.originY);
    return s;
}

// A 24-bit bottom-up .bmp of the picture.
bool WriteBmp(const std::string& path, Dib& dib)
{
    GdiFlush();
    const int row = (dib.w * 3 + 3) & ~3;
    std::vector<uint8_t> file(54 + size_t(row) * dib.h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(dib.w));
    put32(22, uint32_t(dib.h));
    file[26] = 1;
    file[28] = 24;
    put32(34, uint32_t(row * dib.h));
    for (int y = 0; y < dib.h; ++y) {
        uint8_t* out = &file[54 + size_t(dib.h - 1 - y) * row];
        for (int x = 0; x < dib.w; ++x) {
            const uint32_t p = dib.pixels[y * dib.w + x];
            out[3 * x] = uint8_t(p);
            out[3 * x + 1] = uint8_t(p >> 8);
            out[3 * x + 2] = uint8_t(p >> 16);
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

// A scene given as device calls: filled regions and strokes in the order a caller makes them.
struct Shape {
    bool fill;
    std::vector<Vec2> points;
    RgbColor colour;
    float width;
};

void Issue(const Shape& s, VectorDevice& device)
{
    if (s.fill) {
        MapCell cell;
        for (const Vec2& p : s.points) {
            CellVertex* v = new CellVertex();
            v->x = p.x;
            v->y = p.y;
            cell.vertices.Adopt(v);
        }
        device.FillPolygon(cell, s.colour);
    } else {
        Stroke stroke;
        for (const Vec2& p : s.points)
            stroke.AppendPoint(Vec3{p.x, p.y, 0});
        stroke.width = s.width;
        stroke.colour = s.colour;
        device.DrawStroke(stroke);
    }
}

// The movie shows every frame's shapes; the screen renderer draws one frame as the engine hands
// its results to a device, fills first and strokes over them.
bool WriteCallScene(const std::string& folder, const char* name, int frameWidth, int frameHeight, int frames,
                    const std::vector<Shape>& shapes)
{
    const std::string base = folder + "\\" + name;
    {
        SwfDevice swf((base + ".swf").c_str(), 1.0f, 0, 0, 0, 0);
        if (frameWidth != 0 || frameHeight != 0)
            swf.SetFrameSize(frameWidth, frameHeight);
        for (int f = 0; f < frames; ++f) {
            for (const Shape& s : shapes)
                Issue(s, swf);
            swf.WriteFrame();
        }
        if (!swf.Close())
            return false;
    }
    const Stage stage = StageOf(frameWidth, frameHeight);
    Dib dib(stage.width, stage.height);
    {
        ScreenDevice screen(dib.dc, stage.originX, stage.originY, 1.0f);
        for (const bool fills : {true, false})
            for (const Shape& s : shapes)
                if (s.fill == fills)
                    Issue(s, screen);
    }
    return WriteBmp(base + ".bmp", dib);
}

// A sphere of 440 faces coloured by latitude and longitude, tipped towards the viewer, cut by a
// tilted plane; drawn by the whole engine (fills, outlines, intersections).
VectorScene* SphereThroughAPlane()
{
    const int rings = 12, segments = 20;
    const float radius = 90.0f, centreZ = 200.0f;
    const float tip = 0.5f, turn = 0.35f;
    std::vector<Vec3> v;
    auto place = [&](float x, float y, float z) {
        // Turn about the vertical axis, then tip about the horizontal one.
        const float x1 = x * std::cos(turn) + z * std::sin(turn), z1 = -x * std::sin(turn) + z * std::cos(turn);
        const float y2 = y * std::cos(tip) - z1 * std::sin(tip), z2 = y * std::sin(tip) + z1 * std::cos(tip);
        v.push_back(Vec3{x1, y2, z2 + centreZ});
    };
    const float pi = 3.14159265f;
    place(0, radius, 0);
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const float lat = pi * float(r) / float(rings), lon = 2 * pi * float(s) / float(segments);
            place(radius * std::sin(lat) * std::cos(lon), radius * std::cos(lat), radius * std::sin(lat) * std::sin(lon));
        }
    place(0, -radius, 0);
    const int32_t south = int32_t(v.size()) - 1;
    auto at = [&](int r, int s) { return int32_t(1 + (r - 1) * segments + (s % segments)); };
    std::vector<MeshFace> f;
    auto face = [&](int32_t a, int32_t b, int32_t c, int r, int s) {
        // Wound so that the face's normal points out of the sphere.
        const Vec3 n = Cross(Subtract(v[size_t(b)], v[size_t(a)]), Subtract(v[size_t(c)], v[size_t(a)]));
        const Vec3 out = Subtract(v[size_t(a)], Vec3{0, 0, centreZ});
        const ColourWord colour = DirectColourWord(uint8_t(40 + 17 * r), uint8_t(60 + 9 * s), uint8_t(230 - 12 * r));
        if (Dot(n, out) < 0)
            f.push_back(Face(a, c, b, 0, 0, -1, colour));
        else
            f.push_back(Face(a, b, c, 0, 0, -1, colour));
    };
    for (int s = 0; s < segments; ++s) {
        face(0, at(1, s), at(1, s + 1), 0, s);
        for (int r = 1; r + 1 < rings; ++r) {
            face(at(r, s), at(r + 1, s), at(r + 1, s + 1), r, s);
            face(at(r, s), at(r + 1, s + 1), at(r, s + 1), r, s);
        }
        face(south, at(rings - 1, s + 1), at(rings - 1, s), rings - 1, s);
    }
    VectorScene* scene = new VectorScene();
    scene->strokeWidth = 1.0f;
    scene->AddObject(MakeObject(v, f, Style(1.0f, RgbColor{0, 0, 0})));
    // The plane rises away from the viewer, through the sphere's middle.
    const std::vector<Vec3> plane = {{-150, -70, centreZ - 56}, {-150, 70, centreZ + 56}, {150, 70, centreZ + 56},
                                     {150, -70, centreZ - 56}};
    const ColourWord green = DirectColourWord(120, 200, 90);
    scene->AddObject(MakeObject(plane, {Face(0, 1, 2, 0, 0, -1, green), Face(0, 2, 3, 0, 0, -1, green)},
                                Style(1.0f, RgbColor{0, 0, 0}, -2.0f, RgbColor{0, 0, 0}, kRenderBackFaces)));
    return scene;
}

bool WriteRenderedScene(const std::string& folder, const char* name, int width, int height)
{
    const uint32_t passes = kPassFills | kPassOutlines | kPassIntersections;
    RenderJob job;
    job.InstallScene(SphereThroughAPlane());
    job.SetView(FlatView());
    job.Run(passes);
    if (job.Failed())
        return false;
    const std::string base = folder + "\\" + name;
    {
        SwfDevice swf((base + ".swf").c_str(), 1.0f, 0, 0, 0, 0);
        swf.SetFrameSize(width, height);
        if (!DrawWhenIdle(job, swf, passes))
            return false;
        swf.WriteFrame();
        if (!swf.Close())
            return false;
    }
    Dib dib(width, height);
    const RECT frame{0, 0, width, height};
    return DrawDirect(job, dib.dc, frame, passes) && WriteBmp(base + ".bmp", dib);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: swf_player_scenes FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    CreateDirectoryA(folder.c_str(), nullptr);
    const Shape triangle{true, {{0, 0}, {10, 0}, {0, 10}}, RgbColor{255, 0, 0}, 0};
    struct Result {
        const char* name;
        bool ok;
    } results[] = {
        {"red_triangle", WriteCallScene(folder, "red_triangle", 0, 0, 1, {triangle})},
        {"three_frames",
         WriteCallScene(folder, "three_frames", 0, 0, 3,
                        {{true, {{0, 0}, {10, 0}, {0, 10}}, RgbColor{0, 0, 255}, 0},
                         {true, {{0, 0}, {-10, 0}, {0, -10}}, RgbColor{0, 255, 0}, 0}})},
        {"stroke_then_fill",
         WriteCallScene(folder, "stroke_then_fill", 0, 0, 1,
                        {{false, {{10.37f, 5.5f}, {-10.37f, 0.0f}}, RgbColor{10, 20, 30}, 1.5f},
                         {true, {{0, 0}, {10, 0}, {0, 10}}, RgbColor{200, 100, 50}, 0},
                         {false, {{0, 0}, {1, 1}}, RgbColor{0, 0, 0}, -3.0f}})},
        {"frame_640x480",
         WriteCallScene(folder, "frame_640x480", 640, 480, 1, {{true, {{0, 0}, {10, 0}, {0, 10}}, RgbColor{1, 2, 3}, 0}})},
        {"sphere_scene", WriteRenderedScene(folder, "sphere_scene", 320, 240)},
    };
    int failed = 0;
    for (const Result& r : results) {
        std::printf("%s: %s\n", r.name, r.ok ? "written" : "FAILED");
        failed += r.ok ? 0 : 1;
    }
    return failed == 0 ? 0 : 1;
}
