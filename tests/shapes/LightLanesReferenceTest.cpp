// A flat light shading runs of a row four and eight pixels at a time, against a copy of its
// one-pixel arithmetic, over random lights, normals, places and pixels.
#include "shapes/CubeLight.h"
#include "shapes/FlatLight.h"
#include "shapes/FlatLightCellLanes.h"
#include "shapes/LightArithmetic.h"
#include "shapes/Matrix4.h"
#include "shapes/SurfaceLightLanes.h"
#include "port/ProcessorFeatures.h"
#include "engine/KeyFrame.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// Serves as both the image and the world rectangle in the row tests, so a light or camera setting
// is a fraction of 100: 0.25 in X lies over column 25 and 0.5 in Y over row 50.
const Rect kSquare = {0, 0, 100, 100};

// A float's bits, so that -0 and +0 differ and equal NaNs compare equal.
uint32_t BitsOf(float f)
{
    // Copying the bytes reads the bits with defined behaviour, which a cast between float and
    // integer pointers would not have.
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The one-pixel shading of a frame position as it was before the lanes, kept verbatim but for
// reading the light through its getters.
float Dot(const Vector3& a, const Vector3& b)
{
    // The terms are added left to right and each step is rounded. Regrouping them, or fusing a
    // multiply with an add, can change the last bit, and the tests demand equal results rather
    // than close ones.
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Minus(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Takes 64 bits because the products in SlowShade can lie far outside a byte on both sides. An
// ambient of -5000 drives a channel below 0, and it must come out as 0 instead of wrapping.
uint32_t Clamp255(int64_t value)
{
    return value > 255 ? 255u : value < 0 ? 0u : uint32_t(value);
}

// The reference that the lane shading is held to. It picks one of four routes in order: ambient
// alone, light off, no diffuse or specular (both of these return the pixel as it is), then the
// full sum. The alpha byte passes through on every route, and the three colour bytes are worked
// separately.
uint32_t SlowShade(const FlatLight& light, const Vector3& n, bool fields, uint32_t pixel, const Vector3& p)
{
    const int kShifts[3] = {0, 8, 16};
    // Here 256 is the level that leaves a channel unchanged: channel 200 at ambient 128 gives (200
    // x 128) >> 8 = 100. Any level above or below the byte range is clamped per channel.
    if (light.IsAmbientOnly()) {
        uint32_t out = pixel & 0xFF000000u;
        for (int shift : kShifts)
            out |= Clamp255((int64_t((pixel >> shift) & 255u) * light.GetAmbient()) >> 8) << shift;
        return out;
    }
    if (!light.Shades())
        return pixel;
    const bool hasDiffuse = light.GetDiffuse() != 0;
    const bool hasSpecular = light.GetSpecular() != 0;
    if (!hasDiffuse && !hasSpecular)
        return pixel;
    const Vector3& lightPosition = light.GetLightPosition();
    // Stays 0 when diffuse is off or when the point coincides with the light, so the sums below
    // need no separate case for either.
    int64_t d = 0;
    if (hasDiffuse) {
        // With field rendering the vertical distance counts double, and it has to be doubled
        // before the length is taken, so that the length and the dot product describe the same
        // vector. The normal is left as it is.
        Vector3 toPoint = Minus(p, lightPosition);
        if (fields)
            toPoint.y *= 2.0f;
        const float length = std::sqrt(Dot(toPoint, toPoint));
        // The test skips a zero length, which would divide 0 by 0, and also a NaN length. An
        // infinite length passes: a finite dot product over it gives 0, an infinite one gives NaN.
        // TruncateSafely does the conversion because a plain cast of a NaN or an out-of-range
        // float to an integer is undefined. The absolute value lights both sides of the face
        // alike.
        if (length > 0.0f)
            d = TruncateSafely(std::fabs(Dot(n, toPoint) / length) * float(light.GetDiffuse()));
    }
    int64_t s = 0;
    if (hasSpecular) {
        // Both directions run from their source to the point, and the eye's gets the same field
        // doubling as the light's. Stretching only one of them would move the highlight.
        Vector3 l = Minus(p, lightPosition);
        Vector3 v = Minus(p, light.GetCameraPosition());
        if (fields) {
            l.y *= 2.0f;
            v.y *= 2.0f;
        }
        l.Normalize();
        v.Normalize();
        // The sum of two unit vectors is not normalised again. Its dot product with a unit normal
        // reaches at most 2, so halving brings it to 0..1: light and eye both straight above the
        // point give 2 x 0.5 = 1.
        const Vector3 half(l.x + v.x, l.y + v.y, l.z + v.z);
        float h = std::fabs(Dot(n, half)) * 0.5f;
        if (h >= 1.0f)
            h = 1.0f;
        // Written as a negated comparison so that NaN, which fails both this test and the one
        // above, ends at 0. A plain h < 0 would let NaN through to the integer conversion.
        if (!(h > 0.0f))
            h = 0.0f;
        // The position in the falloff table, as a whole entry i and a fraction f in 256ths. For h
        // = 0.625 it is 62.5 x 65536 = 4096000, so i = 62 and f = 128, halfway from entry 62 to
        // entry 63.
        const int32_t k = int32_t(100.0f * h * 65536.0f);
        const int32_t i = k >> 16;
        const int32_t f = (k >> 8) & 255;
        int64_t t = light.GetFalloffEntry(i);
        // The last entry has no successor to blend with, so it is taken as it stands; reading i +
        // 1 there would leave the table. The difference is formed in 64 bits, so two distant
        // entries cannot overflow it.
        if (i < BaseLight::kFalloffEntries - 1)
            t += ((int64_t(light.GetFalloffEntry(i + 1)) - light.GetFalloffEntry(i)) * f) >> 8;
        // The product is formed in 64 bits and narrowed only after the shift. Narrowing first
        // would lose the top bits at large specular levels.
        s = int32_t((t * light.GetSpecular()) >> 16);
    }
    const bool tinted = light.IsTinted();
    const int64_t a = light.GetAmbient();
    // Brings ambient to the scale of k x d, where k is a colour byte, so one shift by 16 serves
    // both. A multiplication is also well defined for a negative ambient.
    const int64_t shifted = int64_t(light.GetAmbient()) * 256;
    uint32_t out = pixel & 0xFF000000u;
    for (int shift : kShifts) {
        const int64_t c = (pixel >> shift) & 255u;
        const int64_t k = tinted ? int64_t((light.GetColor() >> shift) & 255u) : 255;
        int64_t value;
        // The forms round differently and cannot be merged. With c = 200, a = 0, d = 128, s = 0
        // and no tint, this one gives (255 x 128 x 200) >> 16 = 99, while the diffuse-only form
        // gives (200 x 128) >> 8 = 100. In all of them the specular term is added without the
        // factor c, so a highlight shows even on a black pixel.
        if (hasDiffuse && hasSpecular)
            value = tinted ? ((k * d + shifted) * c + k * s * 256) >> 16 : ((k * d + shifted) * c + s * 65536) >> 16;
        else if (hasDiffuse)
            value = tinted ? ((k * d + shifted) * c) >> 16 : (c * (a + d)) >> 8;
        else
            value = tinted ? (k * s + c * a) >> 8 : (c * a + 256 * s) >> 8;
        // Clamped once, after all terms are summed, so a negative ambient can still cancel part of
        // a highlight.
        out |= Clamp255(value) << shift;
    }
    return out;
}

// A pixel is shaded at its whole row and column, with no half-pixel offset, on the plane z = 0.
// Note the order: the column becomes x and the row becomes y.
uint32_t SlowShadePixel(const FlatLight& light, const Vector3& n, bool fields, uint32_t pixel, float row, float column)
{
    return SlowShade(light, n, fields, pixel, Vector3(column, row, 0.0f));
}

// A cell's centre, as the one-cell shading places it, through the light's own mapping.
uint32_t SlowShadeCell(const FlatLight& light, const Vector3& n, bool fields, uint32_t pixel, float v, float dv,
                       float h, float dh)
{
    Vector3 p;
    // The vertical value goes first, then the horizontal one, each as origin + start + half the
    // extent. The additions run in that order because another grouping could round differently.
    light.MapToSpace(p, light.GetOriginV() + v + dv * 0.5f, light.GetOriginH() + h + dh * 0.5f);
    return SlowShade(light, n, fields, pixel, p);
}

// What a light needs to be built on: a host, a transform and a set of parameters. The transform
// and the parameters are both given the address of the host member, so a scene is used where it
// was made and not copied.
struct Scene {
    explicit Scene(bool fields, float turn = 0) : transform(MakeHost(fields), turn, turn * 0.5f, 0, kSquare), params(&host) {}

    // Called while the transform is being initialised, so that field rendering is already set on
    // the host when the transform's constructor receives it.
    Host* MakeHost(bool fields)
    {
        host.fieldRendering = fields;
        return &host;
    }

    // Must stay the first member. Members are initialised in declaration order, and both others
    // take this host's address; MakeHost also writes to it. Declared lower down, it would be used
    // before its construction.
    TestHost host;
    Matrix4 transform;
    KeyFrame params;
};

// Each test runs on the processor's widest lanes and again held to four.
class LightLanesReference : public ::testing::TestWithParam<int> {
protected:
    // The limit has to be set before a test shades anything. Eight lanes are insisted on only
    // where the processor has AVX2; elsewhere the run at limit 8 goes ahead with the lanes
    // available. Four lanes are insisted on everywhere, so that run cannot quietly test something
    // else.
    void SetUp() override
    {
        SetSurfaceLightLaneLimitForTest(GetParam());
        if (GetParam() == 8 && ProcessorHasAvx2()) {
            ASSERT_EQ(8, SurfaceLightLanesInUse());
        }
        if (GetParam() == 4) {
            ASSERT_EQ(4, SurfaceLightLanesInUse());
        }
    }
    // Runs after a failed assertion too, so a limit of 4 does not carry over into later tests.
    void TearDown() override { SetSurfaceLightLaneLimitForTest(8); }
};

} // namespace

// Each round draws a light, shades a run with SlowShadePixel into a copy, then lets ShadePixels
// work in place and compares the pixels exactly. The periods of the special rounds (5, 7, 11 and
// 3) share no factor, so the special cases also meet each other.
TEST_P(LightLanesReference, RunsOfARowShadeAsOnePixelAtATime)
{
    // The fixed seed repeats the same rounds on each run, so a round number in a failure message
    // can be found again. Adding or removing a draw shifts every later round.
    std::mt19937 rng(3407);
    auto uniform = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(rng); };
    auto pick = [&](std::initializer_list<float> values) { return *(values.begin() + rng() % values.size()); };
    // Lengths below, at and just past four and eight leave remainders of different sizes. Listing
    // 720 three times makes 3 runs in 13 that long, which supplies most of the compared pixels.
    const int counts[] = {1, 3, 4, 5, 7, 8, 13, 64, 65, 200, 720, 720, 720};
    int64_t compared = 0;
    for (int round = 0; round < 1500; ++round) {
        const bool fields = round % 5 == 4;
        Scene scene(fields);
        KeyFrame& p = scene.params;
        // Coefficients far past the usual ones make a last-bit change of a term reach the pixel.
        p.PutFloatValue(BaseLight::kParamAmbient, pick({100, 0, 35, 100, 180, -5000, 12000}));
        p.PutFloatValue(BaseLight::kParamDiffuse, pick({0, 50, 100, 300, uniform(0, 200), 12000}));
        // 20000 and -20000 saturate the level at either end of its range: the largest products.
        p.PutFloatValue(BaseLight::kParamSpecular, pick({0, 40, 100, 250, uniform(0, 200), 12000, 20000, -20000}));
        p.PutFloatValue(BaseLight::kParamFalloff, pick({0, 1, 16, 60, uniform(0, 100), 400}));
        // White is forced in about a third of the rounds, since a random 32-bit colour would
        // practically never be white.
        p.PutValue(BaseLight::kParamColor, rng() % 3 == 0 ? 0xFFFFFFFFu : uint32_t(rng()));
        // Now and then the light lies in the face, on a pixel of the run: a point at length 0.
        const bool onFace = round % 7 == 3;
        // On the face the light is over column 25 and row 50. The run then starts at column 20 in
        // row 50, so its pixel 5 is the one at length 0; runs of five pixels or fewer stop short
        // of it.
        p.PutFloatValue(FlatLight::kParamLightX, onFace ? 0.25f : uniform(-3, 3));
        p.PutFloatValue(FlatLight::kParamLightY, onFace ? 0.5f : uniform(-3, 3));
        p.PutFloatValue(FlatLight::kParamLightZ, onFace ? 0.0f : uniform(-3, 3));
        p.PutFloatValue(FlatLight::kParamCameraX, uniform(-2, 2));
        p.PutFloatValue(FlatLight::kParamCameraY, uniform(-2, 2));
        p.PutFloatValue(FlatLight::kParamCameraZ, pick({0, 2, uniform(-4, 4)}));
        // Now and then the eye sits on the light, straight over the run: the points around the
        // highlight's peak, where the falloff is read at its last entries.
        const bool peak = !onFace && round % 11 == 5;
        // Overwrites the light and camera set above. The camera values are read back from the
        // stored light values, so the two positions agree to the bit.
        if (peak) {
            p.PutFloatValue(FlatLight::kParamLightX, uniform(0.5f, 1.5f));
            p.PutFloatValue(FlatLight::kParamLightY, uniform(0.5f, 1.5f));
            p.PutFloatValue(FlatLight::kParamLightZ, uniform(1, 3));
            p.PutFloatValue(FlatLight::kParamCameraX, p.GetFloatValue(FlatLight::kParamLightX));
            p.PutFloatValue(FlatLight::kParamCameraY, p.GetFloatValue(FlatLight::kParamLightY));
            p.PutFloatValue(FlatLight::kParamCameraZ, p.GetFloatValue(FlatLight::kParamLightZ));
        }
        Vector3 normal(0, 0, 1);
        // A peak round keeps the normal (0, 0, 1), because only a normal in line with the light
        // and the eye brings the highlight to its full height.
        if (round % 3 != 0 && !peak) {
            normal = Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
            normal.Normalize();
        }
        FlatLight light(&scene.host, &scene.transform, &normal, kSquare, kSquare, p);

        const int count = counts[rng() % (sizeof counts / sizeof counts[0])];
        int row = onFace ? 50 : int(rng() % 500);
        // May start up to eight columns left of 0, so negative columns are covered as well.
        int column = onFace ? 20 : int(rng() % 720) - 8;
        if (peak) {
            // Within four rows of the light, with the run centred on it, so the highlight's peak
            // falls inside the run or close beside it.
            row = int(p.GetFloatValue(FlatLight::kParamLightY) * 100.0f) + int(rng() % 9) - 4;
            column = int(p.GetFloatValue(FlatLight::kParamLightX) * 100.0f) - count / 2;
        }
        // One pixel more than the run. The extra one is never handed over as part of the count and
        // shows whether a lane store reaches past the end.
        std::vector<uint32_t> pixels(size_t(count) + 1);
        for (uint32_t& pixel : pixels)
            pixel = uint32_t(rng());
        const uint32_t past = pixels[size_t(count)];
        // Worked out before the call below, because ShadePixels overwrites its input.
        std::vector<uint32_t> expected(pixels);
        for (int i = 0; i < count; ++i)
            expected[size_t(i)] = SlowShadePixel(light, normal, fields, pixels[size_t(i)], float(row), float(column + i));
        light.ShadePixels(pixels.data(), count, row, column);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(expected[size_t(i)], pixels[size_t(i)])
                << "round " << round << ", pixel " << i << " of " << count << " at row " << row << ", column "
                << column + i;
            ++compared;
        }
        EXPECT_EQ(past, pixels[size_t(count)]) << "the pixel after the run was written";
    }
    // Keeps the test from passing on almost nothing: the lengths average about 195, so 1500 rounds
    // compare near 290000 pixels.
    EXPECT_GT(compared, 100000);
}

// Faces square to an axis, whose normals have zero components, with the light and the eye near,
// far enough that lengths overflow, or so far that differences are infinite or NaN.
TEST_P(LightLanesReference, RunsOnFacesSquareToAnAxisShadeAsOnePixelAtATime)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The negative zeros matter because they flip the sign of zero products, and the zero normal
    // makes every finite dot product 0.
    const Vector3 normals[] = {{0, 0, 1}, {0, -0.0f, 1}, {-0.0f, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0.6f, 0, 0.8f},
                               {0, 0.8f, -0.6f}, {0, 0, 0}};
    // Positions are fractions of the 100-wide square. A value of 1e20 becomes 1e22, whose square
    // of 1e44 is past the float limit of about 3.4e38; 1e38 becomes 1e40 and is infinite itself.
    struct Place {
        float light[3];
        float camera[3];
    };
    const Place places[] = {
        {{0.4f, 0.3f, 1.5f}, {0.5f, 0.5f, 4}},
        {{0.2f, 0.3f, 0}, {0.2f, 0.3f, 0}},        // both on a pixel of the run
        {{1e20f, 0.3f, 1}, {0.5f, 0.5f, 4}},       // squares past the float range: length infinite
        {{0.4f, 0.3f, 1}, {-1e20f, 1e20f, 1e20f}},
        {{1e38f, 0.3f, 1}, {0.5f, 0.5f, 4}},       // x differences infinite
        {{0.4f, -1e38f, 1}, {0.5f, 1e38f, 4}},     // y differences infinite
        {{0.4f, 0.3f, 1e38f}, {0.5f, 0.5f, 4}},    // z differences infinite
        {{nan, 0.3f, 1}, {0.5f, 0.5f, 4}},
        {{0.4f, 0.3f, 1}, {0.5f, nan, 4}},
    };
    std::mt19937 rng(977);
    for (const Vector3& normal : normals) {
        for (const Place& place : places) {
            // Variant 0 has both terms at a high level, 1 drops diffuse, 2 has a moderate specular
            // with the wider highlight, and 3 is variant 0 with field rendering.
            for (int variant = 0; variant < 4; ++variant) {
                const bool fields = variant == 3;
                Scene scene(fields);
                KeyFrame& p = scene.params;
                p.PutFloatValue(BaseLight::kParamAmbient, 100);
                p.PutFloatValue(BaseLight::kParamDiffuse, variant == 1 ? 0 : 12000);
                p.PutFloatValue(BaseLight::kParamSpecular, variant == 2 ? 250 : 12000);
                // Exponents 1 and 2: a highlight wide enough to reach every pixel of the run.
                p.PutFloatValue(BaseLight::kParamFalloff, variant == 2 ? 0.2f : 0.4f);
                p.PutValue(BaseLight::kParamColor, 0xFFFFFFFFu);
                const int32_t lightIds[3] = {FlatLight::kParamLightX, FlatLight::kParamLightY, FlatLight::kParamLightZ};
                const int32_t cameraIds[3] = {FlatLight::kParamCameraX, FlatLight::kParamCameraY,
                                              FlatLight::kParamCameraZ};
                for (int k = 0; k < 3; ++k) {
                    p.PutFloatValue(lightIds[k], place.light[k]);
                    p.PutFloatValue(cameraIds[k], place.camera[k]);
                }
                FlatLight light(&scene.host, &scene.transform, &normal, kSquare, kSquare, p);
                // 45 is 5 x 8 + 5 and 11 x 4 + 1, so neither lane width divides it. From column 2
                // the run covers columns 2 to 46, with the light at column 20 and row 30 falling
                // on pixel 18.
                const int count = 45;
                const int row = 30;
                const int column = 2;
                std::vector<uint32_t> pixels(static_cast<size_t>(count));
                for (uint32_t& pixel : pixels)
                    pixel = uint32_t(rng());
                std::vector<uint32_t> expected(pixels);
                for (int i = 0; i < count; ++i)
                    expected[size_t(i)] = SlowShadePixel(light, normal, fields, pixels[size_t(i)], float(row),
                                                         float(column + i));
                light.ShadePixels(pixels.data(), count, row, column);
                for (int i = 0; i < count; ++i) {
                    ASSERT_EQ(expected[size_t(i)], pixels[size_t(i)])
                        << "normal (" << normal.x << ", " << normal.y << ", " << normal.z << "), light ("
                        << place.light[0] << ", " << place.light[1] << ", " << place.light[2] << "), camera ("
                        << place.camera[0] << ", " << place.camera[1] << ", " << place.camera[2] << "), variant "
                        << variant << ", pixel " << i;
                }
            }
        }
    }
}

// Compares the shading of cells, not their placing: SlowShadeCell asks the light itself for each
// centre, so a mapping error shared by both sides would not show. The two tests of cell centres
// below check the mapping against arithmetic of their own.
TEST_P(LightLanesReference, CellsOfFlatAndCubeFacesShadeAsOneCellAtATime)
{
    std::mt19937 rng(2211);
    auto uniform = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(rng); };
    auto pick = [&](std::initializer_list<float> values) { return *(values.begin() + rng() % values.size()); };
    // Height 60 and width 80 differ, so swapping the two directions would move the centres.
    const Rect image = {0, 0, 60, 80};
    const Rect world = {0, 0, 100, 100};
    int64_t compared = 0;
    for (int round = 0; round < 600; ++round) {
        const bool fields = round % 4 == 3;
        Scene scene(fields, uniform(-40, 40));
        KeyFrame& p = scene.params;
        p.PutFloatValue(BaseLight::kParamAmbient, pick({100, 0, 60, 150, -5000, 12000}));
        p.PutFloatValue(BaseLight::kParamDiffuse, pick({0, 50, 100, uniform(0, 300), 12000}));
        p.PutFloatValue(BaseLight::kParamSpecular, pick({0, 50, 100, uniform(0, 300), 12000}));
        p.PutFloatValue(BaseLight::kParamFalloff, pick({0, 1, 16, uniform(0, 100)}));
        p.PutValue(BaseLight::kParamColor, rng() % 2 == 0 ? 0xFFFFFFFFu : uint32_t(rng()));
        p.PutFloatValue(FlatLight::kParamLightX, uniform(-2, 2));
        p.PutFloatValue(FlatLight::kParamLightY, uniform(-2, 2));
        p.PutFloatValue(FlatLight::kParamLightZ, uniform(-2, 2));
        p.PutFloatValue(FlatLight::kParamCameraX, uniform(-2, 2));
        p.PutFloatValue(FlatLight::kParamCameraY, uniform(-2, 2));
        p.PutFloatValue(FlatLight::kParamCameraZ, uniform(-4, 4));
        Vector3 normal(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        normal.Normalize();
        // Face 0 is the flat light; 1 to 6 the cube's faces.
        const int face = round % 7;
        std::unique_ptr<FlatLight> light;
        if (face == 0)
            light.reset(new FlatLight(&scene.host, &scene.transform, &normal, image, world, p));
        else
            light.reset(new CubeLight(&scene.host, &scene.transform, &normal, image, world, p, uniform(0, 90),
                                      int16_t(face)));

        const int count = int(rng() % 150) + 1;
        const size_t cells = static_cast<size_t>(count);
        std::vector<float> v(cells), dv(cells), h(cells), dh(cells);
        std::vector<uint32_t> pixels(size_t(count) + 1);
        for (int i = 0; i < count; ++i) {
            // Cells may start two units outside the 60 x 80 image on either side, and an extent
            // may be close to zero.
            v[size_t(i)] = uniform(-2, 62);
            dv[size_t(i)] = uniform(0, 3);
            h[size_t(i)] = uniform(-2, 82);
            dh[size_t(i)] = uniform(0, 3);
        }
        for (uint32_t& pixel : pixels)
            pixel = uint32_t(rng());
        const uint32_t past = pixels[size_t(count)];
        std::vector<uint32_t> expected(pixels);
        for (int i = 0; i < count; ++i)
            expected[size_t(i)] = SlowShadeCell(*light, normal, fields, pixels[size_t(i)], v[size_t(i)], dv[size_t(i)],
                                                h[size_t(i)], dh[size_t(i)]);
        // Shades in place, so the expected pixels have to be complete by now. The four coordinate
        // arrays must each hold count entries.
        light->ShadeCells(pixels.data(), v.data(), dv.data(), h.data(), dh.data(), count);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(expected[size_t(i)], pixels[size_t(i)]) << "round " << round << ", face " << face << ", cell " << i;
            ++compared;
        }
        EXPECT_EQ(past, pixels[size_t(count)]) << "the pixel after the cells was written";
    }
    EXPECT_GT(compared, 20000);
}

// The flat face's cell centres in lanes against a copy of the one-cell mapping, float for float:
// the sign of a zero and infinities come out as well, as the shading's divisions can tell them apart.
TEST_P(LightLanesReference, FlatCellCentresMapAsOneCellAtATime)
{
    // The one-cell mapping as it was before the lanes: the centre, then the transform of (h, v, 0).
    auto slowMap = [](const FlatCellMapping& t, float v, float dv, float h, float dh, float out[3]) {
        const float cv = t.originV + v + dv * 0.5f;
        const float ch = t.originH + h + dh * 0.5f;
        // The zero z is carried through on purpose. Its product is +0 or -0, and -0 + +0 is +0, so
        // leaving it out could keep a -0 that the full sum turns into +0. With an infinite matrix
        // entry 0 x inf is NaN, which would be lost too.
        const float x = ch, y = cv, z = 0.0f;
        for (int c = 0; c < 3; ++c)
            out[c] = x * t.m[0][c] + y * t.m[1][c] + z * t.m[2][c] + t.m[3][c];
    };
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937 rng(9176);
    auto uniform = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(rng); };
    auto pick = [&](std::initializer_list<float> values) { return *(values.begin() + rng() % values.size()); };
    // Mostly ordinary values; now and then a zero of either sign, a tiny or huge one, or an infinity.
    auto entry = [&](float scale) {
        // One draw in four comes from the list of special values. Every call uses the generator at
        // least twice, so the calls must keep their order for a round to repeat.
        return rng() % 4 != 0 ? uniform(-scale, scale) : pick({0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -3e30f, inf, -inf});
    };
    // Lengths on both sides of 4, 8 and 16, so a last group that is partly filled comes up in
    // several sizes.
    const int counts[] = {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 64};
    int64_t signedZeros = 0;
    int64_t compared = 0;
    for (int round = 0; round < 4000; ++round) {
        FlatCellMapping t;
        // Origins are whole numbers, a -0 only as a stress.
        t.originV = round % 9 == 0 ? -0.0f : float(int(rng() % 400) - 100);
        t.originH = round % 13 == 0 ? -0.0f : float(int(rng() % 400) - 100);
        for (auto& row : t.m)
            for (float& e : row)
                e = rng() % 5 == 0 ? entry(2.0f) : pick({0.0f, -0.0f, uniform(-2, 2)});
        if (round % 3 == 0) {
            // A face at rest: the point's own place, so a -0 row or column gives a -0 coordinate.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    t.m[r][c] = r == c ? 1.0f : pick({0.0f, -0.0f});
        }
        const int count = counts[rng() % (sizeof counts / sizeof counts[0])];
        const size_t cells = size_t(count);
        std::vector<float> v(cells), dv(cells), h(cells), dh(cells);
        for (size_t i = 0; i < cells; ++i) {
            v[i] = rng() % 6 == 0 ? entry(100.0f) : uniform(-2, 500);
            dv[i] = rng() % 6 == 0 ? entry(4.0f) : uniform(0, 3);
            h[i] = rng() % 6 == 0 ? entry(100.0f) : uniform(-2, 720);
            dh[i] = rng() % 6 == 0 ? entry(4.0f) : uniform(0, 3);
            if (rng() % 5 == 0) {
                // A centre at -0: -0 + -0 + -0 x 0.5.
                v[i] = -t.originV;
                dv[i] = -0.0f;
            }
        }
        // One past the end on each side, to see nothing else is written.
        std::vector<float> out[3];
        // The value 7 marks the slot before and the slot after the results. Writing from the
        // second float on also means the output does not begin at the start of the allocation, so
        // aligned stores cannot be taken for granted.
        for (auto& o : out)
            o.assign(cells + 2, 7.0f);
        MapFlatCells(t, v.data(), dv.data(), h.data(), dh.data(), count, out[0].data() + 1, out[1].data() + 1,
                     out[2].data() + 1);
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(7.0f, out[c][0]) << "round " << round;
            ASSERT_EQ(7.0f, out[c][cells + 1]) << "round " << round << ", count " << count;
        }
        for (size_t i = 0; i < cells; ++i) {
            float expected[3];
            slowMap(t, v[i], dv[i], h[i], dh[i], expected);
            for (int c = 0; c < 3; ++c) {
                // Compared as bits because == calls -0 and +0 equal and a NaN unequal to itself.
                // Infinities of opposite sign do meet in these sums, so NaN results occur and have
                // to match as well.
                ASSERT_EQ(BitsOf(expected[c]), BitsOf(out[c][i + 1]))
                    << "round " << round << ", cell " << i << " of " << count << ", coordinate " << c << ": "
                    << expected[c] << " against " << out[c][i + 1];
                // The comparison with 0 accepts both zeros; signbit then counts only the negative
                // ones.
                signedZeros += expected[c] == 0.0f && std::signbit(expected[c]) ? 1 : 0;
                ++compared;
            }
        }
    }
    // The cases that tell the z term apart must have come up.
    EXPECT_GT(signedZeros, 500);
    // The lengths average about 16 with three coordinates per cell, so 4000 rounds give near
    // 190000 comparisons.
    EXPECT_GT(compared, 100000);
}

// A cube face's cell centres in lanes against the face's point worked one cell at a time and the
// transform applied term by term, float for float, on every face and odd counts.
TEST_P(LightLanesReference, CubeCellCentresMapAsOneCellAtATime)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937 rng(4471);
    auto uniform = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(rng); };
    auto pick = [&](std::initializer_list<float> values) { return *(values.begin() + rng() % values.size()); };
    // Width 140 and height 100 differ from each other and from the image, so a face that uses the
    // wrong side length gives a wrong point.
    const Rect world = {0, 0, 100, 140};
    const Rect image = {0, 0, 60, 80};
    int64_t signedZeros = 0;
    for (int round = 0; round < 1400; ++round) {
        TestHost host;
        Matrix4 transform(&host, uniform(-90, 90), uniform(-90, 90), uniform(-90, 90), world, uniform(-50, 50),
                          uniform(-50, 50), uniform(-50, 50));
        if (round % 3 == 0)
            transform.Reset();
        // Zeros of either sign and infinities in the matrix now and then.
        if (round % 4 == 1)
            transform.Scale(pick({0.0f, -0.0f, 1.0f}), pick({0.0f, -0.0f, -1.0f}), pick({0.0f, -0.0f, 2.0f, inf}));
        KeyFrame params(&host);
        const Vector3 normal(0, 0, -1);
        const int16_t face = int16_t(round % 8);  // 0 and 7 are no face: the point stays at the origin
        // A depth of 0 is picked about half the time. In the reference below only face 2 uses it.
        const float depth = pick({0.0f, uniform(0, 90)});
        CubeLight light(&host, &transform, &normal, image, world, params, depth, face);
        const float w = float(world.right - world.left), ht = float(world.bottom - world.top);
        // The face's point written out separately from the light. Faces 2 and 3 run backwards
        // along the width: with w = 140, h = 30 gives x = 110 on face 2 and z = 110 on face 3,
        // while face 5 takes z = h directly.
        auto onFace = [&](float v, float h) {
            switch (face) {
            case 1: return Vector3(h, v, 0);
            case 2: return Vector3(w - h, v, depth);
            case 3: return Vector3(0, v, w - h);
            case 4: return Vector3(h, 0, v);
            case 5: return Vector3(w, v, h);
            case 6: return Vector3(h, ht, v);
            default: return Vector3(0, 0, 0);
            }
        };
        const int count = int(rng() % 70) + 1;
        const size_t cells = size_t(count);
        std::vector<float> v(cells), dv(cells), h(cells), dh(cells);
        for (size_t i = 0; i < cells; ++i) {
            // Huge and infinite starts make products overflow or turn into NaN, and -0 tests the
            // sign of zero.
            v[i] = rng() % 7 == 0 ? pick({-0.0f, 1e30f, -inf}) : uniform(-2, 62);
            dv[i] = rng() % 7 == 0 ? -0.0f : uniform(0, 3);
            h[i] = rng() % 7 == 0 ? pick({-0.0f, -1e30f, inf}) : uniform(-2, 82);
            dh[i] = rng() % 7 == 0 ? -0.0f : uniform(0, 3);
        }
        std::vector<float> out[3];
        for (auto& o : out)
            o.assign(cells + 2, 7.0f);
        light.MapCellCentres(v.data(), dv.data(), h.data(), dh.data(), count, out[0].data() + 1, out[1].data() + 1,
                             out[2].data() + 1);
        // Checked ahead of the values, so a store outside the range is reported as such.
        for (int c = 0; c < 3; ++c)
            ASSERT_TRUE(out[c][0] == 7.0f && out[c][cells + 1] == 7.0f) << "round " << round << ": written outside";
        for (size_t i = 0; i < cells; ++i) {
            // Takes the origin from the light and adds in the same order as the lanes have to,
            // since the sums are compared bit for bit.
            const float cv = light.GetOriginV() + v[i] + dv[i] * 0.5f;
            const float ch = light.GetOriginH() + h[i] + dh[i] * 0.5f;
            const Vector3 p = onFace(cv, ch);
            for (int c = 0; c < 3; ++c) {
                // All four terms are added one at a time, even where a face's coordinate is 0:
                // such a term can still turn -0 into +0, or make a NaN out of an infinite matrix
                // entry.
                float sum = p.x * transform.GetElement(0, c);
                sum = sum + p.y * transform.GetElement(1, c);
                sum = sum + p.z * transform.GetElement(2, c);
                sum = sum + transform.GetElement(3, c);
                ASSERT_EQ(BitsOf(sum), BitsOf(out[c][i + 1]))
                    << "round " << round << ", face " << face << ", cell " << i << " of " << count << ", coordinate "
                    << c << ": " << sum << " against " << out[c][i + 1];
                signedZeros += sum == 0.0f && std::signbit(sum) ? 1 : 0;
            }
        }
    }
    // Without enough negative zeros among the results, the bitwise comparison would say little
    // about the sign of zero.
    EXPECT_GT(signedZeros, 100);
}

// Runs every test twice, as AtMost8 and AtMost4. GoogleTest requires these names to be unique and
// made of letters and digits, which the number appended to a word satisfies.
INSTANTIATE_TEST_SUITE_P(Lanes, LightLanesReference, ::testing::Values(8, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "AtMost" + std::to_string(info.param); });
