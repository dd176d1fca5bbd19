#include "shapes/ShadingModel.h"
#include <gtest/gtest.h>

namespace {

struct CylinderLight {
    float ambient = 100, diffuse = 100, specular = 100;
    uint32_t color = 0xFFFFFFFFu;
    float lightX = 0, lightY = 0, lightZ = -100;
    float falloff = 2;
    uint8_t mode = 0;
    Point origin = {0, 0};
    uint8_t fields = 0;
    float eyeZ = -500;
    uint8_t lightsOff = 0;
    float depthOffset = 0, scale = 0;
    uint8_t horizontal = 0;
    float axisOffset = 0, depthScaleOffset = 0;

    void Apply(ShadingModel& m) const
    {
        m.InitForCylinder(ambient, diffuse, specular, color, lightX, lightY, lightZ, falloff, mode, origin,
                          fields, eyeZ, lightsOff, depthOffset, scale, horizontal, axisOffset,
                          depthScaleOffset);
    }
};

} // namespace

TEST(ShadingModel, LitFlatAndTable)
{
    struct Case {
        const char* what;
        float ambient, diffuse, specular;
        uint8_t lightsOff;
        bool lit, flat, table;
        int32_t a, d, s;
    } cases[] = {
        {"ambient only", 100, 0, 0, 0, false, true, false, 256, 0, 0},
        {"lights off, neutral ambient", 100, 50, 50, 1, false, true, false, 256, 0, 0},
        // Only a neutral ambient clears lit when the lights are off.
        {"lights off, dimmed", 50, 50, 50, 1, true, true, false, 128, 0, 0},
        {"diffuse and specular", 100, 100, 100, 0, true, false, true, 256, 256, 256},
        {"diffuse only", 200, 400, 0, 0, true, false, false, 513, 1026, 0},
        {"specular only", 100, 0, 39, 0, true, false, true, 256, 0, 100},
    };
    for (const Case& c : cases) {
        CylinderLight s;
        s.ambient = c.ambient;
        s.diffuse = c.diffuse;
        s.specular = c.specular;
        s.lightsOff = c.lightsOff;
        ShadingModel m;
        s.Apply(m);
        EXPECT_EQ(c.lit, m.lit) << c.what;
        EXPECT_EQ(c.flat, m.flat) << c.what;
        EXPECT_EQ(c.table, m.powerTable != nullptr) << c.what;
        EXPECT_EQ(c.a, m.ambient) << c.what;
        EXPECT_EQ(c.d, m.diffuse) << c.what;
        EXPECT_EQ(c.s, m.specular) << c.what;
        m.Free();
        EXPECT_EQ(nullptr, m.powerTable);
    }
}

// Light at (100, 80, -200) with origin {v 40, h 30}, depth offset 10, scale 2, axis offset 3 and
// depth scale offset 5: k x a = 6, k x b = 10.
TEST(ShadingModel, LightAndEyeInTheCylindersFrame)
{
    struct Case {
        const char* what;
        uint8_t horizontal, fields;
        float light[3], eye[3];
    } cases[] = {
        {"vertical axis", 0, 0, {70, 34, -200}, {0, -6, -500}},
        {"horizontal axis", 1, 0, {64, 40, -200}, {-6, 0, -500}},
        // Fields double the light's row and the origin's row.
        {"vertical axis, fields", 0, 1, {70, 74, -200}, {0, -6, -500}},
        {"horizontal axis, fields", 1, 1, {64, 80, -200}, {-6, 0, -500}},
    };
    for (const Case& c : cases) {
        CylinderLight s;
        s.lightX = 100;
        s.lightY = 80;
        s.lightZ = -200;
        s.origin = {40, 30};
        s.depthOffset = 10;
        s.scale = 2;
        s.axisOffset = 3;
        s.depthScaleOffset = 5;
        s.horizontal = c.horizontal;
        s.fields = c.fields;
        ShadingModel m;
        s.Apply(m);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.light[i], m.light[i]) << c.what << " light " << i;
            EXPECT_EQ(c.eye[i], m.eye[i]) << c.what << " eye " << i;
        }
        EXPECT_EQ(80.0f, m.passedLight[1]) << c.what;
        EXPECT_EQ(10.0f, m.normalLength);
        EXPECT_EQ(3.0f, m.axisDirY);
        EXPECT_EQ(5.0f, m.axisDirZ);
    }
}

TEST(ShadingModel, ColourPassAndTint)
{
    struct Case {
        const char* what;
        uint32_t color;
        uint8_t mode;
        float diffuse, specular;
        uint8_t lightsOff;
        bool tinted, colorPass;
    } cases[] = {
        {"white", 0xFFFFFFFFu, 0, 100, 0, 0, false, false},
        {"white, alpha 0", 0x00FFFFFFu, 0, 100, 0, 0, false, false},
        {"coloured", 0xFFFFFFFEu, 0, 100, 0, 0, false, true},
        {"mode 1", 0xFFFFFFFFu, 1, 100, 0, 0, true, true},
        {"mode 2", 0xFFFFFFFFu, 2, 0, 100, 0, false, false},
        // Not lit: neither, whatever the colour and mode.
        {"unlit", 0xFF000000u, 1, 0, 0, 0, false, false},
        // Lit with the lights off (dimmed ambient): no coefficient left for the colour.
        {"lights off", 0xFF000000u, 0, 100, 0, 1, false, false},
    };
    for (const Case& c : cases) {
        CylinderLight s;
        s.ambient = 50;
        s.color = c.color;
        s.mode = c.mode;
        s.diffuse = c.diffuse;
        s.specular = c.specular;
        s.lightsOff = c.lightsOff;
        ShadingModel m;
        s.Apply(m);
        EXPECT_EQ(c.tinted, m.tinted) << c.what;
        EXPECT_EQ(c.colorPass, m.needsColorPass) << c.what;
    }
}

// Surface point at the origin; light and eye placed directly (their set-up is tested above).
TEST(ShadingModel, ShadePointWorkedValues)
{
    struct Case {
        const char* what;
        float falloff;
        float light[3], eye[3];
        float normal[3];
        float normalLength;
        int32_t diffuse, specular;
    } cases[] = {
        // Straight on, normal of length 2: 256 x 200 / (2 x 100); c = 2 - 1 = 1, entry 100.
        {"straight on", 2, {0, 0, -100}, {0, 0, -500}, {0, 0, -2}, 2, 256, 256},
        {"turned away", 2, {0, 0, -100}, {0, 0, -500}, {0, 0, 2}, 2, 0, 0},
        // Eye direction (0.6, 0, -0.8): c = 0.8, entry 80 of the square table: 41943, x 256 / 65536.
        {"c 0.8", 2, {0, 0, -100}, {60, 0, -80}, {0, 0, -1}, 1, 256, 163},
        // c = 0.803: q = 5262540, i 80, f 76: (76 x 42998 + 180 x 41943) >> 8 = 42256 gives 165.
        {"c 0.803 interpolated", 2, {0, 0, -100}, {59.5979f, 0, -80.3f}, {0, 0, -1}, 1, 256, 165},
        // Eye behind the surface (e = -10) although the mirror cosine is 0.98: no specular.
        // Diffuse 256 x 10 / |(100, 0, -10)| = 25.47.
        {"eye behind", 2, {100, 0, -10}, {-100, 0, 10}, {0, 0, -1}, 1, 25, 0},
        // Falloff 0: every entry is 65536, so even c = 0.05 gives the full 256.
        {"falloff 0", 0, {0, 0, -100}, {99.8749f, 0, -5}, {0, 0, -1}, 1, 256, 256},
        // A length passed too short makes c = 8 - 1 = 7: the index stops at 108 (f = 0); with
        // table entries 100 / i (exponent -1) entry 108 is 60681, giving 237.
        {"index capped", -1, {0, 0, -100}, {0, 0, -100}, {0, 0, -1}, 0.5f, 512, 237},
    };
    for (const Case& c : cases) {
        CylinderLight s;
        s.falloff = c.falloff;
        ShadingModel m;
        s.Apply(m);
        for (int i = 0; i < 3; ++i) {
            m.light[i] = c.light[i];
            m.eye[i] = c.eye[i];
        }
        const float p[3] = {0, 0, 0};
        int32_t out[2] = {-1, -1};
        m.ShadePoint(p, out, c.normal, c.normalLength);
        EXPECT_EQ(c.diffuse, out[0]) << c.what;
        EXPECT_EQ(c.specular, out[1]) << c.what;
    }
}

TEST(ShadingModel, PowerTable)
{
    CylinderLight s;
    s.falloff = 0;
    ShadingModel m;
    s.Apply(m);
    ASSERT_NE(nullptr, m.powerTable);
    EXPECT_TRUE(m.tableValid);
    for (int i = 0; i < ShadingModel::kPowerEntries; ++i)
        EXPECT_EQ(65536, m.powerTable[i]) << i;

    s.falloff = 2;
    s.Apply(m);  // a second set-up replaces the table
    EXPECT_EQ(0, m.powerTable[0]);
    EXPECT_EQ(41943, m.powerTable[80]);
    EXPECT_EQ(65536, m.powerTable[100]);
    EXPECT_EQ(65536, m.powerTable[109]);
}

// Without a table (only Init ran) the specular path is not taken, whatever the coefficient.
TEST(ShadingModel, NoTableNoSpecular)
{
    ShadingModel m;
    m.Init(100, 100, 100, 0xFFFFFFFFu, 0, 0, -100, 2, 0, Point{0, 0}, 0);
    EXPECT_EQ(256, m.specular);
    EXPECT_EQ(nullptr, m.powerTable);
    m.light[2] = -100;
    m.eye[2] = -500;
    const float p[3] = {0, 0, 0};
    const float n[3] = {0, 0, -1};
    int32_t out[2] = {-1, -1};
    m.ShadePoint(p, out, n, 1);
    EXPECT_EQ(256, out[0]);
    EXPECT_EQ(0, out[1]);
}
