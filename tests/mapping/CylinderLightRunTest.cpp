#include "mapping/CylinderLightRun.h"

#include "shapes/ShadingModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

int32_t SlowTruncate(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int32_t(v);
}

// The point light as the cylinder rows lit each point before the runs: one point at a time, in
// double precision, in this order.
LightCell SlowLight(const ShadingModel& m, const float p[3], const float n[3])
{
    const double l0 = double(m.light[0]) - double(p[0]);
    const double l1 = double(m.light[1]) - double(p[1]);
    const double l2 = double(m.light[2]) - double(p[2]);
    const double l = std::sqrt(l0 * l0 + l1 * l1 + l2 * l2);
    const double d = l0 * double(n[0]) + l1 * double(n[1]) + l2 * double(n[2]);
    if (!(d > 0.0))
        return {0, 0};
    const double nLength = double(m.normalLength);
    const int32_t lit = m.diffuse != 0 ? SlowTruncate(double(m.diffuse) * d / (nLength * l)) : 0;
    if (m.specular == 0 || m.powerTable == nullptr)
        return {lit, 0};
    const double v0 = double(m.eye[0]) - double(p[0]);
    const double v1 = double(m.eye[1]) - double(p[1]);
    const double v2 = double(m.eye[2]) - double(p[2]);
    const double e = v0 * double(n[0]) + v1 * double(n[1]) + v2 * double(n[2]);
    const double v = std::sqrt(v0 * v0 + v1 * v1 + v2 * v2);
    double c = 2.0 * d * e / (nLength * nLength * l * v) - (v0 * l0 + v1 * l1 + v2 * l2) / (l * v);
    if (e < 0.0 || !(c > 0.0))
        c = 0.0;
    const int32_t q = SlowTruncate(c * 100.0 * 65536.0);
    int32_t i = q >> 16;
    if (i > ShadingModel::kPowerEntries - 2)
        i = ShadingModel::kPowerEntries - 2;
    const int32_t f = (q & 0xFFFF) >> 8;
    const int32_t t = (f * m.powerTable[i + 1] + (256 - f) * m.powerTable[i]) >> 8;
    return {lit, int32_t((int64_t(m.specular) * t) / 65536)};
}

class LaneLimit {
public:
    explicit LaneLimit(int32_t lanes) { SetCylinderLightLaneLimitForTest(lanes); }
    ~LaneLimit() { SetCylinderLightLaneLimitForTest(4); }
};

}  // namespace

// Runs of every length up to past two full runs, on both widths, against the point-by-point light:
// random lights, eyes, levels and curves, points all round (behind the light, at it, on the eye),
// a cell left out now and then, and a guard cell after the run that nothing may write.
TEST(CylinderLightRun, RunsEqualThePointByPointLightOnRandomModels)
{
    std::mt19937 random(20261215);
    const auto uniform = [&random](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    for (int32_t lanes : {2, 4}) {
        const LaneLimit limit(lanes);
        for (int trial = 0; trial < 400; ++trial) {
            ShadingModel m;
            for (int k = 0; k < 3; ++k) {
                m.light[k] = uniform(-400, 400);
                m.eye[k] = uniform(-400, 400);
            }
            m.normalLength = trial % 17 == 0 ? 0.0f : uniform(0.5f, 300);
            // Negative levels too: their light truncates towards zero.
            m.diffuse = trial % 5 == 0 ? 0 : int32_t(random() % 1200) - 600;
            m.specular = trial % 7 == 0 ? 0 : int32_t(random() % 1200) - 600;
            if (trial % 11 != 0) {
                m.powerTable = new int32_t[ShadingModel::kPowerEntries];
                for (int k = 0; k < ShadingModel::kPowerEntries; ++k)
                    m.powerTable[k] = int32_t(random() % 65537);
            }
            const int32_t count = int32_t(random() % 70);
            std::vector<float> p(3 * count), n(3 * count);
            for (int32_t i = 0; i < count; ++i) {
                for (int k = 0; k < 3; ++k) {
                    p[3 * i + k] = uniform(-300, 300);
                    n[3 * i + k] = uniform(-300, 300);
                }
                const uint32_t kind = random() % 12;
                if (kind == 0)
                    for (int k = 0; k < 3; ++k)
                        p[3 * i + k] = m.light[k];
                else if (kind == 1)
                    for (int k = 0; k < 3; ++k)
                        p[3 * i + k] = m.eye[k];
                else if (kind == 2)
                    for (int k = 0; k < 3; ++k)  // facing the light exactly
                        n[3 * i + k] = m.light[k] - p[3 * i + k];
                else if (kind == 3)
                    n[3 * i] = std::numeric_limits<float>::quiet_NaN();
                else if (kind == 4) {
                    // Lit from an endless distance: the levels are infinity over infinity.
                    p[3 * i] = std::numeric_limits<float>::infinity();
                    n[3 * i] = -1.0f;
                    n[3 * i + 1] = n[3 * i + 2] = 0.0f;
                }
            }
            std::vector<LightCell> cells(count + 1, LightCell{-7, -7});
            std::vector<bool> left(count);
            CylinderLightRun run(m);
            for (int32_t i = 0; i < count; ++i) {
                left[i] = random() % 9 == 0;
                run.Add(&p[3 * i], &n[3 * i], left[i] ? nullptr : &cells[i]);
            }
            run.Flush();
            for (int32_t i = 0; i < count; ++i) {
                const LightCell want = left[i] ? LightCell{-7, -7} : SlowLight(m, &p[3 * i], &n[3 * i]);
                ASSERT_EQ(want.diffuse, cells[i].diffuse) << "lanes " << lanes << " trial " << trial << " at " << i;
                ASSERT_EQ(want.specular, cells[i].specular) << "lanes " << lanes << " trial " << trial << " at " << i;
            }
            EXPECT_EQ(-7, cells[count].diffuse);
        }
    }
}

// The cosine to the light sums three products in order. Here the first two cancel exactly and the
// third is 1: (2^60 - 2^60) + 1. Summed in another order the 1 is lost in the 2^60 and the point goes
// dark. By hand: l = 2^30 * sqrt(2), so the light is 600 * 1 / (1e-9 * 1518500250) = 395.1, 395. The
// point sits at every lane of runs of one to five.
TEST(CylinderLightRun, CancellingProductsKeepTheirOrderInEveryLane)
{
    ShadingModel m;
    m.normalLength = 1e-9f;
    m.diffuse = 600;
    const float x = 1073741824.0f;  // 2^30
    const float cancelling[3] = {-x, -x, -1.0f}, cancellingNormal[3] = {x, -x, 1.0f};
    const float plain[3] = {3.0f, -2.0f, 5.0f}, plainNormal[3] = {-1.0f, 0.5f, -2.0f};
    for (int32_t lanes : {2, 4}) {
        const LaneLimit limit(lanes);
        for (int32_t count = 1; count <= 5; ++count) {
            for (int32_t at = 0; at < count; ++at) {
                std::vector<LightCell> cells(count, LightCell{-7, -7});
                CylinderLightRun run(m);
                for (int32_t i = 0; i < count; ++i)
                    run.Add(i == at ? cancelling : plain, i == at ? cancellingNormal : plainNormal, &cells[i]);
                run.Flush();
                EXPECT_EQ(395, cells[at].diffuse) << "lanes " << lanes << " count " << count << " at " << at;
                EXPECT_EQ(0, cells[at].specular);
                for (int32_t i = 0; i < count; ++i) {
                    if (i != at) {
                        EXPECT_EQ(SlowLight(m, plain, plainNormal).diffuse, cells[i].diffuse);
                    }
                }
            }
        }
    }
}
