#include "shapes/BaseLight.h"
#include "shapes/CubeLight.h"
#include "shapes/FlatLight.h"
#include "shapes/Matrix4.h"
#include "engine/KeyFrame.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

const Rect kSquare = {0, 0, 100, 100};  // top, left, bottom, right

struct LightParams {
    float ambient = 100, diffuse = 0, specular = 0, falloff = 16;
    uint32_t color = 0xFFFFFFFFu;
    float lightX = 0.5f, lightY = 0.5f, lightZ = 0.5f;
    float cameraX = 0.5f, cameraY = 0.5f, cameraZ = 2.0f;
};

// A host, an identity transform and the shape's parameters; lights are made on demand.
struct Scene {
    explicit Scene(bool fields = false) : transform(MakeHost(fields), 0, 0, 0, kSquare), params(&host) {}

    Host* MakeHost(bool fields)
    {
        host.fieldRendering = fields;
        return &host;
    }

    void Put(const LightParams& p)
    {
        params.PutFloatValue(53, p.ambient);
        params.PutFloatValue(54, p.diffuse);
        params.PutFloatValue(55, p.specular);
        params.PutValue(56, p.color);
        params.PutFloatValue(57, p.falloff);
        params.PutFloatValue(50, p.lightX);
        params.PutFloatValue(51, p.lightY);
        params.PutFloatValue(52, p.lightZ);
        params.PutFloatValue(40, p.cameraX);
        params.PutFloatValue(41, p.cameraY);
        params.PutFloatValue(42, p.cameraZ);
    }

    std::unique_ptr<FlatLight> Flat(const LightParams& p, const Vector3* n, Rect image = kSquare,
                                    Rect world = kSquare)
    {
        Put(p);
        return std::unique_ptr<FlatLight>(new FlatLight(&host, &transform, n, image, world, params));
    }

    TestHost host;
    Matrix4 transform;
    KeyFrame params;
};

const Vector3 kFacing(0, 0, 1);

uint32_t Pixel(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

// Percent parameters become 8.8 coefficients (x 2.565, truncated); falloff x 2 x 2.565.
TEST(Light, ParametersBecomeIntegerCoefficients)
{
    struct Case {
        float ambient, diffuse, specular, falloff;
        int32_t a, d, s, e;
        uint8_t flags[3];
    } cases[] = {
        {100, 0, 0, 16, 256, 0, 0, 82, {0, 0, 0}},
        {50, 0, 0, 0, 128, 0, 0, 0, {1, 0, 0}},
        {200, 400, 400, 150, 513, 1026, 1026, 769, {1, 1, 1}},
        {100, 1, 0, 100, 256, 2, 0, 513, {0, 1, 0}},
        {0, 0, 39, 0.2f, 0, 0, 100, 1, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        Scene scene;
        LightParams p;
        p.ambient = c.ambient;
        p.diffuse = c.diffuse;
        p.specular = c.specular;
        p.falloff = c.falloff;
        auto light = scene.Flat(p, &kFacing);
        EXPECT_EQ(c.a, light->GetAmbient()) << c.ambient;
        EXPECT_EQ(c.d, light->GetDiffuse()) << c.diffuse;
        EXPECT_EQ(c.s, light->GetSpecular()) << c.specular;
        EXPECT_EQ(c.e, light->GetFalloffExponent()) << c.falloff;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.flags[i], light->effectFlags[i]) << c.ambient << " flag " << i;
        EXPECT_EQ(c.flags[0] | c.flags[1] | c.flags[2], light->Shades() ? 1 : 0);
    }
}

// Ambient alone needs no geometry; diffuse or specular without a normal leave the pixel.
TEST(Light, AmbientAndMissingNormalWorkedValues)
{
    struct Case {
        const char* what;
        float ambient, diffuse, specular;
        bool withNormal;
        uint32_t in, out;
    } cases[] = {
        {"ambient 100 unchanged", 100, 0, 0, true, Pixel(0x5A, 200, 17, 1), Pixel(0x5A, 200, 17, 1)},
        {"ambient 50 halves", 50, 0, 0, true, Pixel(0x80, 255, 128, 1), Pixel(0x80, 127, 64, 0)},
        {"ambient 50 without normal", 50, 0, 0, false, Pixel(0x80, 255, 128, 1), Pixel(0x80, 127, 64, 0)},
        {"ambient 200 clips", 200, 0, 0, false, Pixel(0x12, 200, 100, 0), Pixel(0x12, 255, 200, 0)},
        {"diffuse without normal", 100, 100, 0, false, Pixel(0x33, 10, 20, 30), Pixel(0x33, 10, 20, 30)},
        {"dimmed diffuse without normal", 50, 100, 0, false, Pixel(0x33, 10, 20, 30), Pixel(0x33, 10, 20, 30)},
        {"specular without normal", 100, 0, 100, false, Pixel(0x33, 10, 20, 30), Pixel(0x33, 10, 20, 30)},
    };
    for (const Case& c : cases) {
        Scene scene;
        LightParams p;
        p.ambient = c.ambient;
        p.diffuse = c.diffuse;
        p.specular = c.specular;
        auto light = scene.Flat(p, c.withNormal ? &kFacing : nullptr);
        uint32_t cell = c.in, point = c.in, pixel = c.in;
        light->ShadeCell(&cell, 10, 1, 20, 1);
        light->ShadePoint(&point, 10, 20);
        light->ShadePixel(&pixel, 10, 20);
        EXPECT_EQ(c.out, cell) << c.what;
        EXPECT_EQ(c.out, point) << c.what;
        EXPECT_EQ(c.out, pixel) << c.what;
    }
}

// Straight on: surface point (50, 50, 0) under the light (50, 50, -50), camera at (50, 50, -200),
// so the diffuse term is the full diffuse coefficient and the specular half vector meets the
// normal exactly (table entry 100 alone: the full specular coefficient whatever the falloff).
TEST(Light, CombiningRulesStraightOn)
{
    const uint32_t kTint = Pixel(0xFF, 255, 128, 0);
    struct Case {
        const char* what;
        float ambient, diffuse, specular;
        uint32_t color;
        uint32_t out;
    } cases[] = {
        // (c x (256 + 256)) >> 8
        {"diffuse untinted", 100, 100, 0, 0xFFFFFFFFu, Pixel(0x5A, 128, 64, 32)},
        // ((k x 256 + 65536) x c) >> 16
        {"diffuse tinted", 100, 100, 0, kTint, Pixel(0x5A, 127, 48, 16)},
        // (c x 256 + 256 x 25) >> 8
        {"specular untinted", 100, 0, 10, 0xFFFFFFFFu, Pixel(0x5A, 89, 57, 41)},
        // (k x 25 + c x 256) >> 8
        {"specular tinted", 100, 0, 10, kTint, Pixel(0x5A, 88, 44, 16)},
        // ((255 x 256 + 65536) x c + 25 x 65536) >> 16
        {"both untinted", 100, 100, 10, 0xFFFFFFFFu, Pixel(0x5A, 152, 88, 56)},
        // ((k x 256 + 65536) x c + k x 25 x 256) >> 16
        {"both tinted", 100, 100, 10, kTint, Pixel(0x5A, 152, 60, 16)},
        {"both clip", 200, 400, 400, 0xFFFFFFFFu, Pixel(0x5A, 255, 255, 255)},
        // A light colour's alpha plays no part in the tint.
        {"transparent white untinted", 100, 100, 0, 0x00FFFFFFu, Pixel(0x5A, 128, 64, 32)},
    };
    for (const Case& c : cases) {
        for (float falloff : {0.0f, 16.0f}) {
            Scene scene;
            LightParams p;
            p.ambient = c.ambient;
            p.diffuse = c.diffuse;
            p.specular = c.specular;
            p.color = c.color;
            p.falloff = falloff;
            auto light = scene.Flat(p, &kFacing);
            const uint32_t in = Pixel(0x5A, 64, 32, 16);
            uint32_t point = in, cell = in, pixel = in;
            light->ShadePoint(&point, 50, 50);
            light->ShadeCell(&cell, 49.5f, 1, 49.5f, 1);
            light->ShadePixel(&pixel, 50, 50);
            EXPECT_EQ(c.out, point) << c.what << " falloff " << falloff;
            EXPECT_EQ(c.out, cell) << c.what << " falloff " << falloff;
            EXPECT_EQ(c.out, pixel) << c.what << " falloff " << falloff;
        }
    }
}

TEST(Light, TintIgnoresTheLightsAlpha)
{
    Scene scene;
    LightParams p;
    p.color = 0x00FFFFFFu;
    EXPECT_FALSE(scene.Flat(p, &kFacing)->IsTinted());
    p.color = 0xFFFFFFFEu;
    EXPECT_TRUE(scene.Flat(p, &kFacing)->IsTinted());
}

// Diffuse at (50, 100, 0) with the light at (50, 50, -50): cosine 50 / |(0, 50, 50)| gives 181;
// a field doubles the vertical distance: 50 / |(0, 100, 50)| gives 114. The back of the face is
// lit like its front, and a point on the light itself gets ambient only.
TEST(Light, DiffuseGeometry)
{
    const uint32_t in = Pixel(0x77, 64, 32, 16);
    struct Case {
        const char* what;
        bool fields;
        Vector3 normal;
        float lightZ, ambient;
        float v, h;
        uint32_t out;
    } cases[] = {
        {"facing", false, Vector3(0, 0, 1), 0.5f, 100, 50, 50, Pixel(0x77, 128, 64, 32)},
        {"from behind", false, Vector3(0, 0, -1), 0.5f, 100, 50, 50, Pixel(0x77, 128, 64, 32)},
        // (c x (256 + 181)) >> 8
        {"oblique", false, Vector3(0, 0, 1), 0.5f, 100, 100, 50, Pixel(0x77, 109, 54, 27)},
        {"oblique from behind", false, Vector3(0, 0, -1), 0.5f, 100, 100, 50, Pixel(0x77, 109, 54, 27)},
        // (c x (256 + 114)) >> 8
        {"oblique in a field", true, Vector3(0, 0, 1), 0.5f, 100, 100, 50, Pixel(0x77, 92, 46, 23)},
        // (c x (128 + 0)) >> 8
        {"on the light", false, Vector3(0, 0, 1), 0.0f, 50, 50, 50, Pixel(0x77, 32, 16, 8)},
    };
    for (const Case& c : cases) {
        Scene scene(c.fields);
        LightParams p;
        p.ambient = c.ambient;
        p.diffuse = 100;
        p.lightZ = c.lightZ;
        auto light = scene.Flat(p, &c.normal);
        uint32_t point = in, pixel = in;
        light->ShadePoint(&point, c.v, c.h);
        light->ShadePixel(&pixel, c.v, c.h);
        EXPECT_EQ(c.out, point) << c.what;
        EXPECT_EQ(c.out, pixel) << c.what;
    }
}

// Falloff 16 gives the exponent 82: entry i = trunc(65536 x (i / 100)^82). Falloff 0 fills the
// table with 65536, entry 0 included (0 to the power 0 counts as 1).
TEST(Light, FalloffTable)
{
    Scene scene;
    LightParams p;
    p.specular = 100;
    auto light = scene.Flat(p, &kFacing);
    EXPECT_EQ(0, light->GetFalloffEntry(0));
    EXPECT_EQ(0, light->GetFalloffEntry(50));
    EXPECT_EQ(976, light->GetFalloffEntry(95));
    EXPECT_EQ(28745, light->GetFalloffEntry(99));
    EXPECT_EQ(65536, light->GetFalloffEntry(100));

    p.falloff = 0;
    auto flat = scene.Flat(p, &kFacing);
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(65536, flat->GetFalloffEntry(i)) << i;

    p.specular = 0;
    EXPECT_EQ(0, scene.Flat(p, &kFacing)->GetFalloffEntry(100));  // no table without specular
}

// Specular only, ambient 50, untinted: (c x 128 + 256 x s) >> 8 with s the specular term.
TEST(Light, SpecularReadsTheFalloffTable)
{
    const uint32_t in = Pixel(0x01, 200, 64, 16);
    struct Case {
        const char* what;
        float specular, falloff;
        float cameraX, cameraY, cameraZ;
        uint32_t out;
    } cases[] = {
        // Camera in the face's plane, beside the point: s = 0.5, entry 50 of the linear table
        // (exponent 1) is 32768, so the term is 128.
        {"half vector at 0.5", 100, 0.2f, 0, 0.5f, 0, Pixel(0x01, 228, 160, 136)},
        // s = 0.995 between entries 99 and 100 (f = 128): t = 64880 + (656 x 128 >> 8) = 65208,
        // term (65208 x 102) >> 16 = 101; entry 99 alone would give 100.
        {"interpolated", 40, 0.2f, 0.357508f, 0.5f, 1, Pixel(0x01, 201, 133, 109)},
        // Falloff 0: the full coefficient (25) wherever the camera is.
        {"falloff 0", 10, 0, 0.1f, 0.9f, 0.3f, Pixel(0x01, 125, 57, 33)},
    };
    for (const Case& c : cases) {
        Scene scene;
        LightParams p;
        p.ambient = 50;
        p.specular = c.specular;
        p.falloff = c.falloff;
        p.cameraX = c.cameraX;
        p.cameraY = c.cameraY;
        p.cameraZ = c.cameraZ;
        auto light = scene.Flat(p, &kFacing);
        uint32_t pixel = in;
        light->ShadePoint(&pixel, 50, 50);
        EXPECT_EQ(c.out, pixel) << c.what;
    }
}

// Image points are placed in the world rectangle (centred, halving truncated toward zero) and
// moved by the face's transform; compositor positions are used as they are.
TEST(Light, ImagePointsGoThroughOriginAndTransform)
{
    Scene scene;
    LightParams p;
    p.diffuse = 100;
    // Image 100 x 100 centred in a world 300 wide and 200 high: origin (v 50, h 100).
    const Rect world = {0, 0, 200, 300};
    auto light = scene.Flat(p, &kFacing, Rect{10, 10, 110, 110}, world);
    EXPECT_EQ(50.0f, light->GetOriginV());
    EXPECT_EQ(100.0f, light->GetOriginH());

    const uint32_t in = Pixel(0x40, 64, 32, 16);
    const uint32_t lit = Pixel(0x40, 128, 64, 32);  // straight under the light at (50, 50, -50)
    uint32_t point = in, cell = in, pixel = in;
    light->ShadePoint(&point, 0, -50);
    light->ShadeCell(&cell, -1, 2, -51, 2);
    light->ShadePixel(&pixel, 50, 50);
    EXPECT_EQ(lit, point);
    EXPECT_EQ(lit, cell);
    EXPECT_EQ(lit, pixel);

    // A transform moving the face 50 rows down takes the same image point off axis (cosine
    // 50 / |(0, 50, 50)|, term 181), while compositor positions ignore it.
    scene.transform.Translate(0, 50, 0);
    point = in;
    pixel = in;
    light->ShadePoint(&point, 0, -50);
    light->ShadePixel(&pixel, 50, 50);
    EXPECT_EQ(Pixel(0x40, 109, 54, 27), point);
    EXPECT_EQ(lit, pixel);

    // World narrower than the image: (97 - 100) / 2 is -1, not -2.
    auto narrow = scene.Flat(p, &kFacing, kSquare, Rect{0, 7, 100, 104});
    EXPECT_EQ(6.0f, narrow->GetOriginH());
}

TEST(Light, CubeFacesMapOntoTheBox)
{
    Scene scene;
    scene.Put(LightParams());
    const Rect world = {0, 0, 200, 300};  // W 300, H 200; depth 50
    struct Case {
        int16_t face;
        Vector3 expected;
    } cases[] = {
        {1, Vector3(20, 10, 0)},  {2, Vector3(280, 10, 50)}, {3, Vector3(0, 10, 280)},
        {4, Vector3(20, 0, 10)},  {5, Vector3(300, 10, 20)}, {6, Vector3(20, 200, 10)},
        {0, Vector3(0, 0, 0)},    {7, Vector3(0, 0, 0)},
    };
    scene.transform.Translate(1, 2, 3);
    for (const Case& c : cases) {
        CubeLight light(&scene.host, &scene.transform, &kFacing, world, world, scene.params, 50, c.face);
        Vector3 out;
        light.MapToSpace(out, 10, 20);
        EXPECT_EQ(c.expected.x + 1, out.x) << c.face;
        EXPECT_EQ(c.expected.y + 2, out.y) << c.face;
        EXPECT_EQ(c.expected.z + 3, out.z) << c.face;
    }
}

// The right face of a 100 x 100 x 100 box under a light at (150, 50, 50): image point (50, 50)
// lies at (100, 50, 50), straight under the light for the face's normal (1, 0, 0).
TEST(Light, CubeLightShadesTheFacePoint)
{
    Scene scene;
    LightParams p;
    p.diffuse = 100;
    p.lightX = 1.5f;
    p.lightZ = -0.5f;
    scene.Put(p);
    const Vector3 normal(1, 0, 0);
    CubeLight light(&scene.host, &scene.transform, &normal, kSquare, kSquare, scene.params, 100, 5);
    uint32_t pixel = Pixel(0xFE, 64, 32, 16);
    light.ShadePoint(&pixel, 50, 50);
    EXPECT_EQ(Pixel(0xFE, 128, 64, 32), pixel);
}

// One light serves every band job of a face at once: shading must give the same pixels on
// several threads as on one.
TEST(Light, SharedByThreads)
{
    Scene scene;
    LightParams p;
    p.ambient = 80;
    p.diffuse = 150;
    p.specular = 120;
    p.falloff = 5;
    p.color = Pixel(0xFF, 250, 180, 90);
    p.lightX = 0.2f;
    p.lightY = 0.7f;
    const Vector3 normal(0.6f, 0, 0.8f);
    auto light = scene.Flat(p, &normal);

    const int kSize = 96;
    auto run = [&](std::vector<uint32_t>& out) {
        out.resize(kSize * kSize * 2);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                uint32_t a = Pixel(uint32_t(x), uint32_t(y * 2), uint32_t(x + y), 200);
                uint32_t b = a;
                light->ShadePixel(&a, float(y), float(x));
                light->ShadeCell(&b, float(y), 1, float(x), 1);
                out[(y * kSize + x) * 2] = a;
                out[(y * kSize + x) * 2 + 1] = b;
            }
    };
    std::vector<uint32_t> serial;
    run(serial);
    // Not all pixels alike, or the comparison shows nothing.
    EXPECT_NE(serial[0], serial[serial.size() - 2]);

    std::vector<std::vector<uint32_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&run, &r] {
            for (int pass = 0; pass < 4; ++pass)
                run(r);
        });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(serial, r);
}
