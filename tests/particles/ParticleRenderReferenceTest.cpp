// The particle render kept whole as a slow reference: today's grid set-up, motion draws, moves and
// particle drawing, one particle after another on the calling thread with the thread's generator
// and the plain per-pixel rules. The product's render must give the same bytes for random pictures,
// settings and sizes, on one thread and on the worker pool.
#include "imaging/JobBatch.h"
#include "imaging/LookupTables.h"
#include "imaging/PixWorld.h"
#include "imaging/PolygonServices.h"
#include "imaging/ReferenceRandom.h"
#include "imaging/SineTable.h"
#include "imaging/WorkCost.h"
#include "particles/ParticleJobs.h"
#include "particles/ParticleMath.h"
#include "particles/RenderParticles.h"
#include "particles/ScatterMap.h"
#include "particles/SweepOrder.h"
#include "shapes/PolygonServicesInstall.h"
#include "tests/particles/SlowParticlePixels.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace particle_math;
using namespace particle_test;

namespace {

// The particles, as plain records beside the map's fields.

struct SlowParticle {
    // Positions are in 1/256 pixel: shifting right by 8 gives the whole pixel and the low 8 bits
    // give the fraction. Reset sets the home pair, and x and y are worked out again from it or
    // from the orbit centre by each Move.
    int32_t homeX = 0, homeY = 0, x = 0, y = 0;
    // In motion modes 0 to 3 the steps divide the time, so a larger step means a slower particle
    // and the sign gives the direction. In modes 4 and up stepX still divides the time, but stepY
    // holds the starting angle on the orbit. The drift steps divide the map's drift, and zero
    // there means no drift on that axis.
    int32_t stepX = 0, stepY = 0, driftStepX = 0, driftStepY = 0, orbitRadius = 0;
};

// Works on a map it does not own, which must outlive it, and must be called in the order Reset,
// Init, Composite. Reset fixes the grid and the home positions, Init draws each particle's motion
// from the seeded generator, and Composite moves the particles and draws them. The settings travel
// through the map's fields, so the helpers of one step read what an earlier step stored there.
struct SlowRender {
    ScatterMap& m;
    std::vector<SlowParticle> particles;
    // A permutation of the particle indices, filled by Composite for drawing order 2 and left
    // alone by the other orders.
    std::vector<int32_t> randomOrder;

    explicit SlowRender(ScatterMap& map) : m(map) {}

    // With the gather test on, a particle is hidden once both axes count as past the centre. An
    // axis counts when home and position lie on different sides: centre 1000, home 200 and x 1200
    // have crossed. A step of 1280000 or more counts too, because CentrePeriod gives 2560000 to an
    // axis with nothing to travel, which would otherwise keep an arrived particle visible.
    bool Visible(const SlowParticle& p) const
    {
        if (!m.gatherTest)
            return true;
        const bool crossedX =
            (WrapSub(p.x, m.centreX) < 0) != (WrapSub(p.homeX, m.centreX) < 0) || p.stepX >= 1280000;
        const bool crossedY =
            (WrapSub(p.y, m.centreY) < 0) != (WrapSub(p.homeY, m.centreY) < 0) || p.stepY >= 1280000;
        return !(crossedX && crossedY);
    }

    // Set-up.

    void Reset()
    {
        if (!m.ok)
            return;
        const int32_t w = int16_t(m.frameBounds.right - m.frameBounds.left);
        const int32_t h = int16_t(m.frameBounds.bottom - m.frameBounds.top);
        const float d = m.density;
        // Below 1 the density scales each side directly, above 1 by its square root. A grid of 100
        // by 50 becomes 50 by 25 at density 0.5, a quarter of the particles, but 200 by 100 at
        // density 4, four times as many. Each side keeps at least one cell.
        if (d < 1.0f) {
            m.columns = std::max(TruncToInt32(float(m.columns) * d), 1);
            m.rows = std::max(TruncToInt32(float(m.rows) * d), 1);
        } else if (d > 1.0f) {
            const float s = float(std::sqrt(double(d)));
            m.columns = std::max(TruncToInt32(float(m.columns) * s), 1);
            m.rows = std::max(TruncToInt32(float(m.rows) * s), 1);
        }
        // The product is taken in 64 bits so that an oversized grid cannot wrap to a small count.
        // Clearing ok makes Init return at once and Composite stop after its optional copy of the
        // source.
        if (int64_t(m.columns) * int64_t(m.rows) > 16 * 1024 * 1024) {
            m.ok = 0;
            return;
        }
        m.cellCount = m.columns * m.rows;
        particles.assign(size_t(m.cellCount), SlowParticle());
        // The cell step is in 1/256 pixel and is held to at least 1. Homes come from index times
        // step in float, not from a running sum, because repeated addition would round
        // differently.
        const float columnStep = std::max(float(w * 256) / float(m.columns), 1.0f);
        const float rowStep = std::max(float(h * 256) / float(m.rows), 1.0f);
        size_t i = 0;
        for (int32_t row = 0; row < m.rows; ++row) {
            const int32_t y = int32_t(float(row) * rowStep);
            for (int32_t column = 0; column < m.columns; ++column) {
                const int32_t x = int32_t(float(column) * columnStep);
                // Homes are floored to whole pixels. At width 240 with 100 columns the step is
                // 614.4, so column 3 starts at 1843 and is held at 1792, which is pixel 7.
                particles[i].homeX = x & ~255;
                particles[i].homeY = y & ~255;
                ++i;
            }
        }
    }

    // Takes exactly one random number and spreads the base step by half the variance on either
    // side. With variance 128 and step 1000, a is 128000: a draw of 0 gives 1000 + 250 = 1250 and
    // a draw of 32767 gives 1250 - 500 = 750.
    int32_t SpeedStep() const
    {
        const int64_t r = NextReferenceRandom();
        const int64_t a = int64_t(m.speedVariance) * int64_t(m.speedStep);
        int64_t o;
        // All three branches approximate r * a / 32767 / 256 but truncate at different points, so
        // the choice of branch shows in the result. The first divides before multiplying, with a
        // quotient of at least 2. The last splits a into quotient and remainder to keep the
        // precision of small products.
        if (a > 16777216)
            o = ((a >> 8) / 32767) * r;
        else if (a >= 32768)
            o = (r * (a >> 8)) / 32767;
        else
            o = (r * (a / 32767) + (r * (a % 32767)) / 32767) >> 8;
        const int64_t step = int64_t(m.speedStep) + (a >> 9) - o;
        // The lower bound is -INT32_MAX rather than INT32_MIN, so the negation in motion mode 5
        // stays representable. Zero becomes 1 because the result goes on to serve as a divisor or
        // a factor of one.
        const int64_t held = std::max<int64_t>(std::min<int64_t>(step, INT32_MAX), -INT32_MAX);
        return held == 0 ? 1 : int32_t(held);
    }

    // The divisor must not be zero. Velocity sees to that by raising sines and cosines of
    // magnitude below 32 to 32, which still leaves 1 after a shift by 5 and 2 after a shift by 4.
    static int32_t RandomPeriod(int32_t r, int32_t d)
    {
        const int64_t q = (int64_t(r) * 4096) / int64_t(d);
        return int32_t(std::max<int64_t>(std::min<int64_t>(q, INT32_MAX), -INT32_MAX));
    }

    // Gives the time divisor for one axis of a straight path. For offsets of 30 and 40 pixels and
    // a speed step of 1000, d is 50000 and the steps are 1666 and 1250, so the axes advance in the
    // ratio 30 to 40 and reach the centre together. A vanishing offset or a quotient beyond 2.56e8
    // falls back to 2560000.
    static int32_t CentrePeriod(double d, double delta)
    {
        if (std::fabs(delta) < 1e-33)
            return 2560000;
        const double v = d / delta;
        return std::fabs(v) <= 2.56e8 ? TruncToInt32(v) : 2560000;
    }

    // Fills stepX and stepY for the motion mode. Every mode takes one number through SpeedStep,
    // and mode 0 takes one for the angle before it. The number and order of these draws must stay
    // as they are, since all later particles read on from the same sequence.
    void Velocity(SlowParticle& p) const
    {
        const bool field = m.fieldRendering != 0;
        switch (m.motionMode) {
        case 0: {
            // The largest draw, 32767, gives 92168, a little more than 360 * 256, which is why the
            // angle is wrapped before the table is read. The product stays below 2^31.
            const int32_t a = NextReferenceRandom() * 23040 / 8191;
            int32_t s = SineAt88(gSineTable.value, WrapModulo(a, kFullTurn88));
            int32_t c = SineAt88(gSineTable.value, WrapModulo(a + kQuarterTurn88, kFullTurn88));
            if (std::abs(s) < 32)
                s = 32;
            if (std::abs(c) < 32)
                c = 32;
            const int32_t r = SpeedStep();
            // In field rendering the smaller divisor about doubles the period, so the particle
            // covers about half as many rows in the same time.
            p.stepY = RandomPeriod(r, field ? (s >> 5) : (s >> 4));
            p.stepX = RandomPeriod(r, c >> 4);
            break;
        }
        case 1: {
            const int32_t r = SpeedStep();
            const double s = std::sin(m.motionAngle);
            const double c = std::cos(m.motionAngle);
            p.stepY = std::fabs(s) < 1e-33 ? 2560000 : TruncToInt32(double(r) / s);
            p.stepX = std::fabs(c) < 1e-33 ? 2560000 : TruncToInt32(double(r) / c);
            break;
        }
        case 2:
        case 3: {
            const int32_t r = SpeedStep();
            double dx = (double(m.centreX) - double(p.homeX)) / 256.0;
            // Dividing by 128 counts the vertical offset twice in field rendering, so the distance
            // is measured as on a full frame. The later doubling of d cancels this for the
            // vertical step itself, which comes out as distance over the plain row offset.
            double dy = (double(m.centreY) - double(p.homeY)) / (field ? 128.0 : 256.0);
            if (m.motionMode == 3) {
                dx = -dx;
                dy = -dy;
            }
            double d = std::sqrt(dx * dx + dy * dy) * double(r);
            p.stepX = CentrePeriod(d, dx);
            if (field)
                d *= 2.0;
            p.stepY = CentrePeriod(d, dy);
            break;
        }
        default: {
            const int32_t r = SpeedStep();
            // Modes 4 and up orbit the centre. Mode 5 differs in the sign of the period alone,
            // which turns the particle the other way round.
            p.stepX = m.motionMode == 5 ? WrapSub(0, r) : r;
            const double dx = double(m.centreX) - double(p.homeX);
            double dy = double(m.centreY) - double(p.homeY);
            if (field)
                dy *= 2.0;
            double dist = std::sqrt(dx * dx + dy * dy);
            // A particle sitting on the centre would divide by zero below, so its distance is held
            // at 1, which is 1/256 pixel.
            if (dist < 1.0) {
                dist = 1.0;
                p.orbitRadius = 1;
            } else {
                p.orbitRadius = TruncToInt32(dist);
            }
            // The start angle is the arc sine of the vertical offset over the distance, as a
            // 16-bit fraction clamped to plus or minus one. The arc sine covers the right half of
            // the circle alone, so a home left of the centre is mirrored by 180 degrees, which is
            // 46080 in 1/256 degree.
            const int32_t u = std::max(-65536, std::min(65536, TruncToInt32(-dy / dist * 65536.0)));
            int32_t a = ArcSinDegreesAt(gArcSinDegrees.items, u) >> 8;
            if (dx > 0.0)
                a = 46080 - a;
            p.stepY = a;
            break;
        }
        }
    }

    // Sets the divisors that ZoomDriftBounce applies to the map's drift. Gravity mode 0 takes two
    // random numbers even when the gravity step is zero, and the other modes take none, so the
    // mode also decides which numbers the next particle gets.
    void Drift(SlowParticle& p) const
    {
        const bool field = m.fieldRendering != 0;
        switch (m.gravityMode) {
        case 0: {
            const double angle = double(NextReferenceRandom()) * 6.28318530718 * 3.051850947599719e-05;
            double s = std::sin(angle), c = std::cos(angle);
            if (std::fabs(s) < 0.001)
                s = 0.001;
            if (std::fabs(c) < 0.001)
                c = 0.001;
            const int32_t r = NextReferenceRandom();
            // The period runs from about one to three times the gravity step: for a step of 1000,
            // a draw of 0 gives (0 + 500) * 2 = 1000 and a draw of 32767 gives (1000 + 500) * 2 =
            // 3000.
            double g = (double(r) * 3.051850947599719e-05 * m.gravityStep +
                        double(TruncToInt32(m.gravityStep) >> 1)) * 2.0;
            p.driftStepX = TruncToInt32(g / c);
            if (field)
                g *= 2.0;
            p.driftStepY = TruncToInt32(g / s);
            break;
        }
        case 1:
            p.driftStepX = m.gravityStepX;
            p.driftStepY = m.gravityStepY;
            break;
        default: {
            double dx = (double(m.gravityCentreX) - double(p.homeX)) / 256.0;
            double dy = (double(m.gravityCentreY) - double(p.homeY)) / (field ? 128.0 : 256.0);
            if (m.gravityMode == 3) {
                dx = -dx;
                dy = -dy;
            }
            double d = std::sqrt(dx * dx + dy * dy) * m.gravityStep;
            // With no gravity d would be zero. The tiny value in its place keeps the quotients
            // below so small that they truncate to zero, which means no drift.
            if (std::fabs(d) < 1e-33)
                d = 1e-33;
            p.driftStepX = std::fabs(dx) < 1e-33 ? 0 : TruncToInt32(2.0 * d / dx);
            p.driftStepY = std::fabs(dy) < 1e-33 ? 0 : TruncToInt32((field ? 4.0 : 2.0) * d / dy);
            break;
        }
        }
    }

    // Stores the settings in the map and then draws every particle's motion. Reset must have run,
    // because the loop goes over the particles it made. The tables, the fixed gravity and the seed
    // must all be in place before the loop, since Velocity and Drift read them.
    void Init(int32_t seed, int32_t variance, int32_t step, uint8_t motion, int32_t cx, int32_t cy, double angle,
              uint8_t gravity, int32_t gx, int32_t gy, double gStep, double gAngle, float orbitRadius,
              float orbitPath)
    {
        if (!m.ok)
            return;
        m.speedVariance = variance;
        m.speedStep = step;
        m.motionMode = motion;
        m.centreX = cx;
        m.centreY = cy;
        m.motionAngle = angle;
        m.gravityMode = gravity;
        m.gravityCentreX = gx;
        m.gravityCentreY = gy;
        m.gravityStep = gStep > 0.00001 ? gStep : 0.0;
        m.gravityAngle = gAngle;
        // The radius factor is kept in 1/4096, so 0.5 is stored as 2048, and Move takes the scale
        // out again with a shift by 12.
        m.orbitRadiusScale = TruncToInt32(4096.0 * double(orbitRadius));
        m.orbitPathScale = 256.0f * orbitPath;
        BuildSineTable(gSineTable, false);
        gArcSinDegrees.BuildArcSinDegreeTable();
        if (m.gravityMode == 1)
            m.ComputeFixedGravity();
        m.seed = seed;
        // The generator is seeded once for the whole grid. Particles draw in array order, row by
        // row, each its velocity first and then its drift, and any other order would give them
        // other motions.
        SeedReferenceRandom(seed);
        for (SlowParticle& p : particles) {
            Velocity(p);
            // A divisor truncated to zero becomes 1, the fastest motion. In the orbit modes the
            // same rule moves a start angle of zero by 1/256 degree.
            if (p.stepX == 0)
                p.stepX = 1;
            if (p.stepY == 0)
                p.stepY = 1;
            Drift(p);
        }
    }

    // Motion.

    static int32_t Bounce(int32_t v, int32_t range)
    {
        if (range <= 0 || (v >= 0 && v <= range))
            return v;
        // Reflects a position between 0 and range as a triangle wave. With range 100, 130 becomes
        // 70, 250 becomes 50, and -30 becomes 170 and then 30. The period is kept in 64 bits
        // because twice the range may not fit in 32. An empty range leaves the position alone.
        const int64_t period = 2 * int64_t(range);
        int64_t r = int64_t(v) % period;
        if (r < 0)
            r += period;
        if (r > range)
            r = period - r;
        return int32_t(r);
    }

    // Zoom comes first, then drift, then the bounce. The order matters: drift is not scaled by the
    // zoom, and bouncing last brings the final position back into the frame. The range is the
    // frame less one cell, so the whole cell stays inside and not just its corner.
    void ZoomDriftBounce(SlowParticle& p) const
    {
        if (m.zoom != 1.0f) {
            p.x = WrapAdd(TruncToInt32(float(WrapSub(p.x, m.zoomOriginX)) * m.zoom), m.zoomTargetX);
            p.y = WrapAdd(TruncToInt32(float(WrapSub(p.y, m.zoomOriginY)) * m.zoom), m.zoomTargetY);
        }
        if (p.driftStepX != 0)
            p.x = WrapAdd(p.x, SafeDivide(m.drift, p.driftStepX));
        if (p.driftStepY != 0)
            p.y = WrapAdd(p.y, SafeDivide(m.drift, p.driftStepY));
        if (m.bounce) {
            p.x = Bounce(p.x, m.frameWidth - m.cellWidth);
            p.y = Bounce(p.y, m.frameHeight - m.cellHeight);
        }
    }

    // Places one particle for the given time without using its previous position, so a particle
    // can be moved to any time in any order. Modes 4 and up go round the centre, and the others go
    // straight from home by time over step.
    void Move(SlowParticle& p, int32_t time) const
    {
        if (m.motionMode >= 4) {
            const double d = p.stepX != 0 ? double(time) / double(p.stepX) : 0.0;
            const int32_t r = int32_t((int64_t(p.orbitRadius) * int64_t(m.orbitRadiusScale)) >> 12);
            // The angle travelled is the path length over the circumference, so outer particles
            // turn more slowly than inner ones. The casts to float round at these exact points,
            // and keeping more precision would shift some particles by a unit. A zero
            // circumference is replaced by 1 before the division.
            float c = float(float(p.orbitRadius) * m.orbitPathScale);
            c = float(double(c) * 6.28318530718);
            if (c == 0.0f)
                c = 1.0f;
            const int32_t angle = WrapAdd(p.stepY, TruncToInt32(23592960.0 * d / double(c)));
            const int32_t cosine =
                SineAt88(gSineTable.value, WrapModulo(WrapAdd(angle, kQuarterTurn88), kFullTurn88));
            const int32_t sine = SineAt88(gSineTable.value, WrapModulo(angle, kFullTurn88));
            // The two shifts divide by 65536 in all, and 65536 >> 5 times r >> 11 gives back r.
            // Dropping the low 5 bits before the product loses them, so one shift by 16 after it
            // would not give the same positions.
            p.x = WrapAdd(int32_t(((int64_t(cosine >> 5) * r) >> 11)), m.centreX);
            int32_t dy = int32_t((int64_t(sine >> 5) * r) >> 11);
            if (m.fieldRendering)
                dy >>= 1;
            p.y = WrapAdd(dy, m.centreY);
        } else {
            p.x = WrapAdd(p.homeX, SafeDivide(time, p.stepX));
            p.y = WrapAdd(p.homeY, SafeDivide(time, p.stepY));
        }
        ZoomDriftBounce(p);
    }

    // Moves the particles to the given time. Emission modes 1 and 2 go through them in sweep order
    // and set each back by its rank, so they start one after another. The sweep order must have
    // been built by Composite beforehand.
    void MoveAll(float time, uint8_t emissionMode, float emissionRamp)
    {
        const int32_t t = TruncToInt32(double(time) * 65535.0);
        if ((emissionMode == 1 || emissionMode == 2) && m.sweepOrder != nullptr) {
            SweepOrder walk = *m.sweepOrder;
            const float r = emissionRamp / float(m.cellCount);
            int32_t index = walk.Seek(0);
            for (int32_t p = 0; p < m.cellCount && index >= 0; ++p, index = walk.Next()) {
                // The delay is the rank times ramp over count, cut to a whole number. With a ramp
                // of 300 over 6000 cells, rank 110 gives 5.5 and so 5, which takes 5 * 65536 off
                // the time. Holding it within 32000 either way keeps the shifted value within 32
                // bits.
                const double late = std::trunc(double(float(p) * r));
                const int32_t d = late < 32000.0 ? int32_t(std::max(late, -32000.0)) : 32000;
                int32_t tp = WrapSub(t, int32_t(uint32_t(d) << 16));
                // Mode 1 keeps particles whose turn has not come at time zero. Mode 2 lets the
                // time go negative, so they run backwards along their path.
                if (emissionMode == 1 && tp < 0)
                    tp = 0;
                Move(particles[size_t(index)], tp);
            }
            return;
        }
        for (SlowParticle& p : particles)
            Move(p, t);
    }

    // Drawing.

    void CompositeImage(const SlowParticle& p, PixWorld& dest, const uint32_t* image) const
    {
        // The whole pixel alone places the image, since the fraction is already worked into its
        // pixels. Clipping is tested for each pixel in 64-bit coordinates, so a position far
        // outside cannot wrap into the frame.
        const int32_t px = p.x >> 8, py = p.y >> 8;
        const int32_t wi = m.imageWidth, hi = m.imageHeight;
        for (int32_t r = 0; r < hi; ++r)
            for (int32_t c = 0; c < wi; ++c) {
                const int64_t X = int64_t(px) + c, Y = int64_t(py) + r;
                if (X >= 0 && X < dest.Width() && Y >= 0 && Y < dest.Height())
                    SlowOver(dest.PixelRow(int32_t(Y)) + X, image[r * wi + c]);
            }
    }

    // Fills the block with the particle's source window shifted by the fraction of its position,
    // and returns false when there is nothing to draw. The window is one pixel smaller than the
    // block each way, and the spare column and row take what the shift spills over.
    bool FillBlock(const SlowParticle& p, uint32_t* block, int32_t w, int32_t h, const PixWorld& source,
                   int32_t level) const
    {
        if (p.x < -m.cellWidth || p.y < -m.cellHeight || p.x > m.frameWidth || p.y > m.frameHeight || !Visible(p))
            return false;
        if (w < 2 || h < 2)
            return false;
        int32_t sx, sy;
        if (!m.sampleAtCurrent) {
            sx = p.homeX;
            sy = p.homeY;
        } else {
            sx = p.x <= 0 ? 0 : std::min(p.x, m.frameWidth - m.cellWidth);
            sy = p.y <= 0 ? 0 : std::min(p.y, m.frameHeight - m.cellHeight);
        }
        sx >>= 8;
        sy >>= 8;
        const int32_t iw = m.frameWidth >> 8, ih = m.frameHeight >> 8;
        // A window reaching past the frame is pulled back to end at its edge. For a frame 240 wide
        // and a block of 13, a start of 230 would need pixel 241, so it becomes 228 and the 12
        // source pixels run from 228 to 239.
        if (iw <= sx + w - 2)
            sx = std::max(iw - w + 1, 0);
        if (ih <= sy + h - 2)
            sy = std::max(ih - h + 1, 0);
        // The limits above come from the frame, while the source may have another size, so the
        // window is tested against the source itself before any pixel is read.
        if (sx < 0 || sy < 0 || sx + w - 1 > source.Width() || sy + h - 1 > source.Height())
            return false;
        const uint32_t fx = uint32_t(p.x) & 255u, fy = uint32_t(p.y) & 255u;
        const uint32_t gx = 256 - fx, gy = 256 - fy;
        // Each weight is truncated on its own, so the four need not add up to 256. Fractions 64
        // and 128 give 96, 32, 96 and 32, a full 256, but 1 and 1 give 254, 0, 0 and 0. That small
        // loss is part of the expected bytes.
        const uint32_t w00 = (gy * gx) >> 8, w01 = (gy * fx) >> 8, w10 = (fy * gx) >> 8, w11 = (fy * fx) >> 8;
        // The source pixel at block position (c, r) with its neighbours up and left; outside the
        // window of w - 1 by h - 1 pixels a tap weighs nothing.
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) {
                auto S = [&](int32_t rr, int32_t cc) { return source.PixelRow(sy + rr)[sx + cc]; };
                block[r * w + c] = SlowBlockPixel(S, r, c, w, h, fx, fy, w00, w01, w10, w11, level);
            }
        // The mask is applied with the same four weights, so that its edge shifts by the same
        // fraction of a pixel as the picture.
        if (m.alphaMap.ready)
            m.alphaMap.ApplyAlpha(block, w, h, int16_t(w00), int16_t(w01), int16_t(w10), int16_t(w11));
        return true;
    }

    // The tile copies: what the destination shows is the source window at the clamped origin.
    bool TileSpan(const SlowParticle& p, const PixWorld& dest, const PixWorld& source, int32_t* px, int32_t* py,
                  int32_t* c1, int32_t* r1, int32_t* sx, int32_t* sy) const
    {
        *px = p.x >> 8;
        *py = p.y >> 8;
        // The tile is one pixel smaller than the image each way, because a copy at whole pixels
        // needs no spare row or column for a fraction.
        const int32_t tw = m.imageWidth - 1, th = m.imageHeight - 1;
        if (*px < -tw || *py < -th || *px > dest.Width() || *py > dest.Height() || !Visible(p))
            return false;
        *sx = m.sampleAtCurrent ? *px : (p.homeX >> 8);
        *sy = m.sampleAtCurrent ? *py : (p.homeY >> 8);
        *sx = std::max(std::min(*sx, source.Width() - tw), 0);
        *sy = std::max(std::min(*sy, source.Height() - th), 0);
        *c1 = tw;
        *r1 = th;
        return true;
    }

    // Draws a particle at whole pixels, dropping the fraction of its position. Without a mask the
    // tile replaces what is there, with its alpha scaled by the opacity. With a mask it is blended
    // over the target.
    void CopyTile(const SlowParticle& p, PixWorld& dest, const PixWorld& source, bool masked) const
    {
        int32_t px, py, tw, th, sx, sy;
        if (!TileSpan(p, dest, source, &px, &py, &tw, &th, &sx, &sy))
            return;
        // Source and mask are counted from the first visible pixel, not from the tile's corner. A
        // tile at px = -3 starts at c = 3, lands in target column 0 and reads source column sx
        // there.
        const int32_t r0 = std::max(-py, 0), c0 = std::max(-px, 0);
        for (int32_t r = r0; r < th && py + r < dest.Height(); ++r) {
            const int32_t j = r - r0;
            if (sy + j >= source.Height())
                break;
            if (masked && r - r0 + 1 > m.alphaMap.height - 2)
                break;
            for (int32_t c = c0; c < tw && px + c < dest.Width(); ++c) {
                const int32_t k = c - c0;
                if (sx + k >= source.Width())
                    break;
                const uint32_t in = source.PixelRow(sy + j)[sx + k];
                uint32_t* out = dest.PixelRow(py + r) + px + c;
                if (!masked) {
                    *out = m.opacity == 1 ? in : SlowWithAlpha(in, ((in >> 24) * uint32_t(m.opacity)) >> 8);
                    continue;
                }
                if (k >= m.alphaMap.width - 2)
                    break;
                // The mask is read one pixel in from its edge, which is why the tests above stop 2
                // short of its width and height. An opacity of 1 stands for fully opaque and
                // leaves the mask value unscaled.
                uint32_t a = m.alphaMap.GetAlpha(k + 1, j + 1);
                if (m.opacity != 1)
                    a = (a * uint32_t(m.opacity)) >> 8;
                uint32_t s = in;
                if (a != 255)
                    s = SlowWithAlpha(s, ((s >> 24) * a) >> 8);
                SlowOver(out, s);
            }
        }
    }

    // Draws a particle at another size through the polygon mapper, in one of two ways. Image mode
    // 1 maps the source into the scratch block, masks the block and blends it in. The other modes
    // copy a masked cell into the block first and map that straight onto the target.
    void ResampleDraw(const SlowParticle& p, uint32_t* block, int32_t blockWidth, int32_t blockHeight,
                      const PixWorld& source, PixWorld& destination, Host* host) const
    {
        const float k = 1.0f / 256.0f;
        const double pw = double(m.tileWidth) / 256.0;
        const double ph = double(m.tileHeight) / 256.0;
        const int32_t fx = p.x & 255, fy = p.y & 255;
        FloatPoint from[4], to[4];
        auto quad = [](FloatPoint* q, float left, float top, float right, float bottom) {
            // Points are given vertical coordinate first and go round from the top left by the top
            // right. The source and target quads must use the same order, or the picture would
            // come out turned or flipped.
            q[0] = {top, left};
            q[1] = {top, right};
            q[2] = {bottom, right};
            q[3] = {bottom, left};
        };
        if (m.imageMode == 1) {
            if (p.x < -256 * blockWidth || p.y < -256 * blockHeight || p.x > m.frameWidth || p.y > m.frameHeight ||
                !Visible(p))
                return;
            PixWorld picture;
            picture.SetPixels(blockWidth, blockHeight, blockWidth * 4, block);
            // The block is shared by all particles, so it is cleared first. Pixels the polygon
            // does not cover would otherwise still show the particle drawn before.
            std::fill(block, block + blockWidth * blockHeight, 0u);
            if (m.sampleAtCurrent)
                quad(from, float(p.x) * k, float(p.y) * k, float(p.x + m.tileWidth) * k,
                     float(p.y + m.tileHeight) * k);
            else
                quad(from, float(p.homeX) * k, float(p.homeY) * k, float(p.homeX + m.cellWidth) * k,
                     float(p.homeY + m.cellHeight) * k);
            // The fraction alone goes into the polygon here. CompositeImage adds the whole pixels
            // when it places the block.
            const float left = float(fx) * k, top = float(fy) * k;
            quad(to, left, top, float(double(left) + pw), float(double(top) + ph));
            picture.DrawPolygon(host, &source, from, to, int16_t(m.alpha), 1, 0, false, 0xFF000000u, nullptr,
                                nullptr, m.quality);
            if (m.alphaMap.ready) {
                const int32_t gx = 256 - fx, gy = 256 - fy;
                m.alphaMap.ApplyAlpha(block, blockWidth, blockHeight, int16_t((gy * gx) >> 8),
                                      int16_t((gy * fx) >> 8), int16_t((fy * gx) >> 8), int16_t((fy * fx) >> 8));
            }
            CompositeImage(p, destination, block);
            return;
        }
        if (p.x < -m.tileWidth || p.y < -m.tileHeight || p.x > m.frameWidth || p.y > m.frameHeight || !Visible(p))
            return;
        const int32_t cw = m.cellWidth >> 8, ch = m.cellHeight >> 8;
        // The cell is copied at its own size into a block sized for the image, so it must be at
        // least one pixel each way and fit the buffer.
        if (cw < 1 || ch < 1 || cw * ch > blockWidth * blockHeight)
            return;
        quad(from, 0.0f, 0.0f, float(cw), float(ch));
        const float left = float(p.x) * k, top = float(p.y) * k;
        quad(to, left, top, float(double(left) + pw), float(double(top) + ph));
        PixWorld picture;
        picture.SetPixels(cw, ch, cw * 4, block);
        ScatterParticle home;
        home.map = &m;
        home.homeX = p.homeX;
        home.homeY = p.homeY;
        m.alphaMap.CopyMaskedBlock(source, home, block, cw, ch);
        destination.DrawPolygon(host, &picture, from, to, int16_t(m.alpha), 1, 0, false, 0xFF000000u, nullptr, nullptr,
                                m.quality);
    }

    void DrawOne(const SlowParticle& p, uint32_t* scratch, const PixWorld& source, PixWorld& target, Host* host) const
    {
        // A tile scale other than 1 takes the mapper at any quality. At normal size, quality 2
        // draws with sub-pixel shifts and the lower qualities copy whole pixels.
        if (m.tileScale != 1.0f)
            ResampleDraw(p, scratch, m.imageWidth, m.imageHeight, source, target, host);
        else if (m.quality == 2) {
            if (FillBlock(p, scratch, m.imageWidth, m.imageHeight, source, m.opacity))
                CompositeImage(p, target, scratch);
        } else {
            CopyTile(p, target, source, m.alphaMap.ready != 0);
        }
    }

    // Draws one frame: it settles opacity and order, moves all particles and then draws them one
    // by one, later ones over earlier ones. Init must have run. The optional copy of the source
    // comes before every early return, so the target holds the source even when no particle is
    // drawn.
    void Composite(PixWorld& target, const PixWorld& source, float time, int32_t particleOpacity,
                   uint8_t drawingOrder, bool hideGathered, uint8_t emissionMode, float sweepAngle, float emissionRamp,
                   bool bounceAtEdges, bool copySourceFirst, Host* host)
    {
        if (copySourceFirst)
            source.CopyInto(target);
        if (!m.ok)
            return;
        const int32_t level = particleOpacity / 255;
        m.alpha = level >= 255 ? 255 : level;
        Rect frame;
        target.GetBounds(&frame);
        if (!m.ComputeTargetQuad(frame))
            return;
        // Drift grows with the square of the time, as under a steady pull, and each particle
        // divides it by its own drift step.
        m.drift = TruncToInt32(double(time * time));
        m.bounce = bounceAtEdges ? 1 : 0;
        if (particleOpacity >= 65280) {
            m.opacity = 1;
        } else {
            m.opacity = level;
            // The drawing code takes an opacity of 1 to mean opaque. A true level of 1, which
            // comes from values of 255 to 509, must therefore stop here, or the particles would
            // appear at full strength.
            if (level == 1)
                return;
        }
        if (emissionMode != 0) {
            delete m.sweepOrder;
            m.sweepOrder = new SweepOrder(m.columns, m.rows, sweepAngle);
        }
        if (drawingOrder == 2) {
            // rows x columns entries: srand(seed), then one exchange with a drawn position each.
            const int32_t count = m.rows * m.columns;
            randomOrder.resize(size_t(count));
            // Seeding again with the map's seed makes the shuffle start from the first number of
            // the sequence, whatever Init has used up.
            SeedReferenceRandom(m.seed);
            for (int32_t i = 0; i < count; ++i)
                randomOrder[size_t(i)] = i;
            for (int32_t i = 0; i < count; ++i) {
                const long double r = (long double)NextReferenceRandom();
                // Scales the draw to the positions 0 to count - 1: with 1001 entries a draw of
                // 16384 gives 500, and 32767 gives 1000. The arithmetic is in long double, since
                // other rounding could pick a neighbouring position and change the order from
                // there on.
                int32_t j = int32_t(r * (long double)float(count - 1) / (long double)32767.0f);
                if (j < 0 || j >= count)
                    j = count - 1;
                std::swap(randomOrder[size_t(i)], randomOrder[size_t(j)]);
            }
        }
        m.gatherTest = (m.motionMode == 2 && hideGathered) ? 1 : 0;
        if (particles.empty())
            return;
        MoveAll(time, emissionMode, emissionRamp);
        if (target.Height() <= 0 || target.Width() <= 0)
            return;
        // One scratch block serves all particles in turn. It holds at least one pixel so that
        // data() points at real storage.
        std::vector<uint32_t> scratch(size_t(std::max(m.imagePixelCount, 1)), 0xFF000000u);
        const int32_t n = m.cellCount;
        for (int32_t i = 0; i < n; ++i) {
            int32_t index = i;
            if (drawingOrder == 2)
                index = randomOrder[size_t(i)];
            else if (drawingOrder == 1)
                index = n - 1 - i;
            DrawOne(particles[size_t(index)], scratch.data(), source, target, host);
        }
    }
};

// Turns the user settings into the map's fixed-point units and then runs the slow steps. The map
// is built first, Reset sizes the grid, PrepareShape settles the image and mask, and Init and
// Composite follow. An empty source or zero scatter returns with the destination untouched.
void SlowRenderParticles(Host* host, PixWorld* source, PixWorld* destination, const ParticleParams& p)
{
    Rect db, sb;
    destination->GetBounds(&db);
    source->GetBounds(&sb);
    const int32_t w = int16_t(db.right - db.left);
    const int32_t h = int16_t(db.bottom - db.top);
    const int32_t ws = int16_t(sb.right - sb.left);
    float frameSize = p.frameSize;
    if (std::fabs(double(frameSize) - 1.0) < 1e-17)
        frameSize = 1.0f;
    const int32_t count = p.count < 1 ? 1 : p.count;
    const float gridAspect = ParticleGridAspect(p.xyRatio, count);
    float spiralPower = 1.0f;
    // Powers between -1 and 1 leave the spiral at 1. Beyond that the sign chooses the direction: 2
    // becomes 0.5 and -3 becomes 3.
    if (p.power < -1.0f)
        spiralPower = -p.power;
    else if (p.power > 1.0f)
        spiralPower = 1.0f / p.power;
    if (ws <= 0)
        return;
    const int32_t opacity88 = TruncToInt32(2.55001 * double(p.opacity) * 256.0);
    const int32_t centreX = TruncToInt32(256.0 * double(w) * double(p.centerX));
    const int32_t centreY = TruncToInt32(256.0 * double(h) * double(p.centerY));
    const int32_t gravityX = TruncToInt32(256.0 * double(w) * double(p.gravityX));
    const int32_t gravityY = TruncToInt32(256.0 * double(h) * double(p.gravityY));
    // Three quarters of a turn is added, so direction 0 points up and 90 comes to a full turn,
    // which points right when the period is positive.
    const double travelAngle = 6.28318530718 * double(p.direction) / 360.0 + 4.7123889803850005;
    const int32_t speedSpread = p.variance > 0.001f ? TruncToInt32(256.0 * double(p.variance)) : 0;
    const int32_t basePeriod = ParticleBasePeriod(p.speed, ws);
    const double g = double(p.gravity) * 0.001;
    // Gravity becomes a period, so stronger gravity gives a smaller divisor: 300 on a source 240
    // wide gives 80000 / 72, about 1111. Zero, negative and tiny gravity give a period of 0, which
    // Drift turns into no drift.
    const double gravityPeriod = g < double(0.0000099999997f) ? 0.0 : 80000.0 / (double(ws) * g);
    const double gravityAngle =
        gravityPeriod == 0.0 ? 0.0 : 6.28318530718 * double(p.gravityDirection) / 360.0 + 1.570796326795;
    const float wipeAngle = float(double(p.wipeAngle) * 6.28318530718 / 360.0 + 1.570796326795);
    if (p.scatter == 0.0f)
        return;  // not drawn here: the cases all scatter

    ScatterMap map(host, *source, count, gridAspect, p.sizeTweak, p.density, frameSize);
    SlowRender render(map);
    render.Reset();
    PixWorld none;
    const bool withShape = p.hasShape != 0 && p.shape != nullptr && p.shape->HasPixels();
    if (withShape)
        map.PrepareShape(host, *p.shape, true, p.useAlphaChannel, p.invert, p.scatter, p.fullAge, p.shapeFit,
                         p.alphaOnly);
    else
        map.PrepareShape(host, none, false, 0, 0, p.scatter, p.fullAge, 0, p.alphaOnly);
    render.Init(p.seed, speedSpread, basePeriod, p.velocityType, centreX, centreY, travelAngle, p.gravityType,
                gravityX, gravityY, gravityPeriod, gravityAngle, p.radius, spiralPower);
    render.Composite(*destination, *source, p.scatter, opacity88, p.zOrder, p.stopAtCenter != 0, p.wipe, wipeAngle,
                     p.wipeSpan, p.reflectAtEdges != 0, p.keepSource != 0, host);
}

// The cases.

struct RenderCase {
    int w, h;
    ParticleParams params;
    int quality;
    bool field;
    bool shape;
};

// Of eight equally weighted kinds, four are opaque, one is fully transparent but keeps its colour
// bits, and three keep a random alpha. Colour left under zero alpha shows up any blend that lets
// it through.
void FillRandom(PixWorld& w, ReferenceRandom& r, bool opaque)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x) {
            uint32_t v = uint32_t(r.Next()) << 17 ^ uint32_t(r.Next()) << 2 ^ uint32_t(r.Next());
            const int kind = r.Next() & 7;
            if (opaque || kind < 4)
                v |= 0xFF000000u;
            else if (kind == 4)
                v &= 0x00FFFFFFu;
            w.PixelRow(y)[x] = v;
        }
}

// Used as the trace of a failing case. It leaves out the gravity centre, useAlphaChannel, invert,
// fullAge and shapeFit, so a random case is best repeated through its fixed generator seed. Text
// beyond the buffer is cut off.
std::string Describe(const RenderCase& c)
{
    const ParticleParams& p = c.params;
    char text[400];
    std::snprintf(text, sizeof text,
                  "%dx%d q%d%s%s count %d xy %.0f scatter %.1f speed %.0f var %.2f grav %.0f vel %d (%.2f,%.2f) "
                  "dir %.0f radius %.2f power %.1f gtype %d gdir %.0f stop %d alphaOnly %d reflect %d keep %d "
                  "seed %d tweak %d density %.2f size %.2f opacity %.1f wipe %d (%.0f, %.0f) order %d",
                  c.w, c.h, c.quality, c.field ? " field" : "", c.shape ? " shape" : "", p.count, p.xyRatio, p.scatter,
                  p.speed, p.variance, p.gravity, p.velocityType, p.centerX, p.centerY, p.direction, p.radius, p.power,
                  p.gravityType, p.gravityDirection, p.stopAtCenter, p.alphaOnly, p.reflectAtEdges, p.keepSource,
                  p.seed, p.sizeTweak, p.density, p.frameSize, p.opacity, p.wipe, p.wipeAngle, p.wipeSpan, p.zOrder);
    return text;
}

// Where two frames first differ, empty when they are the same.
std::string FirstDifference(const PixWorld& a, const PixWorld& b)
{
    // The bounds come from the first frame, so the second must be at least as large. Rows are
    // searched from the top, and the message gives the tested value first and the expected one
    // after it.
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.PixelRow(y)[x] != b.PixelRow(y)[x]) {
                char text[80];
                std::snprintf(text, sizeof text, "(%d, %d): %08x, not %08x", x, y, unsigned(a.PixelRow(y)[x]),
                              unsigned(b.PixelRow(y)[x]));
                return text;
            }
    return "";
}

// The polygon mapper of the engine, for the particles drawn at other sizes; the previous services
// come back afterwards.
struct RealPolygons {
    // The old services are saved in the initialiser list, which runs before the body installs the
    // new ones.
    RealPolygons() : saved(GetPolygonServices()) { InstallPolygonServices(nullptr); }
    ~RealPolygons() { SetPolygonServices(saved); }
    PolygonServices saved;
};

class ParticleRenderReference : public ::testing::Test {
protected:
    // The gate is set here and again on leaving, so a test that changes it does not affect the
    // next one.
    ParticleRenderReference() : pooled(4)
    {
        pooled.SetMultiprocessing(true);
        SetPoolGateForTest(kPoolGateAlwaysPool);
    }
    ~ParticleRenderReference() override { SetPoolGateForTest(kPoolGateAlwaysPool); }  // the suite's default

    // Slow, fast on one thread and fast on the pool, each over the same cleared target.
    void ExpectSame(const RenderCase& c, int sourceW = 0, int sourceH = 0)
    {
        SCOPED_TRACE(Describe(c));
        const Rect frame = {0, 0, int16_t(c.h), int16_t(c.w)};
        const Rect from = {0, 0, int16_t(sourceH > 0 ? sourceH : c.h), int16_t(sourceW > 0 ? sourceW : c.w)};
        PixWorld source(&from), slow(&frame), fast(&frame), pool(&frame);
        // The pictures depend on the case's seed and size alone, so a failing case gives the same
        // pixels when run by itself.
        ReferenceRandom r(uint32_t(c.params.seed) * 31u + uint32_t(c.w * 7 + c.h));
        FillRandom(source, r, (r.Next() & 1) != 0);
        FillRandom(slow, r, false);
        // All three targets start from the same random pixels, with mixed alpha, so both the
        // blending and the pixels no particle touches are compared.
        fast.CopyFrom(slow);
        pool.CopyFrom(slow);
        const Rect shapeBounds = {0, 0, 13, 11};
        PixWorld shape(&shapeBounds);
        FillRandom(shape, r, false);
        // The settings are copied because the shape pointer refers to a picture that lives only
        // for this call.
        ParticleParams p = c.params;
        p.hasShape = c.shape ? 1 : 0;
        p.shape = c.shape ? &shape : nullptr;
        for (TestHost* host : {&serial, &pooled}) {
            host->renderQuality = int16_t(c.quality);
            host->fieldRendering = c.field;
        }
        SlowRenderParticles(&serial, &source, &slow, p);
        RenderParticles(&serial, &source, &fast, &p);
        RenderParticles(&pooled, &source, &pool, &p);
        // ASSERT leaves this helper but not the test that called it, so the long loops ask
        // HasFatalFailure to stop after the first bad case.
        ASSERT_EQ(FirstDifference(fast, slow), "") << "one thread";
        ASSERT_EQ(FirstDifference(pool, slow), "") << "pool";
    }

    RealPolygons polygons;
    TestHost serial;
    TestHost pooled;
};

// The scatter must not be zero, because SlowRenderParticles draws nothing then.
ParticleParams Defaults(int32_t count)
{
    ParticleParams p;
    p.count = count;
    p.scatter = 1000.0f;
    p.sizeTweak = 1;
    return p;
}

}  // namespace

TEST_F(ParticleRenderReference, BenchSettingsOnAFrame)
{
    ParticleParams advanced = Defaults(4000);
    ParticleParams random = advanced;
    random.zOrder = 2;
    random.gravityDirection = 90.0f;
    ParticleParams scaled = advanced;
    scaled.frameSize = 0.6f;
    for (const ParticleParams& p : {advanced, random, scaled})
        ExpectSame({240, 162, p, 2, false, false});
}

// Runs 7 sizes, 4 counts, 3 frame sizes and 2 qualities, 168 cases in all, down to frames of one
// pixel, row or column. The rising seed also picks the drawing order and whether a shape is used.
TEST_F(ParticleRenderReference, EdgeSizes)
{
    const int sizes[][2] = {{1, 1}, {2, 2}, {1, 40}, {40, 1}, {3, 7}, {17, 5}, {64, 64}};
    const int counts[] = {1, 3, 40, 900};
    int seed = 3;
    for (const auto& s : sizes)
        for (int count : counts)
            for (float frameSize : {1.0f, 0.6f, 1.4f})
                for (int quality : {2, 1}) {
                    ParticleParams p = Defaults(count);
                    p.frameSize = frameSize;
                    p.seed = seed++;
                    p.zOrder = uint8_t(seed % 3);
                    ExpectSame({s[0], s[1], p, quality, false, (seed & 2) != 0});
                }
}

TEST_F(ParticleRenderReference, RandomSettings)
{
    // The fixed seed makes the 120 cases the same on each run. Every setting draws from this one
    // generator, so adding, removing or moving a draw changes all the settings after it.
    ReferenceRandom r(2024);
    auto pick = [&](int lo, int hi) { return lo + int(r.Next() % (hi - lo + 1)); };
    // Repeating a value in the list makes it likelier: {2, 2, 1, 0} gives quality 2 half the time.
    auto any = [&](std::initializer_list<float> values) { return values.begin()[pick(0, int(values.size()) - 1)]; };
    for (int i = 0; i < 120; ++i) {
        RenderCase c;
        c.w = pick(1, 120);
        c.h = pick(1, 90);
        c.quality = int(any({2, 2, 1, 0}));
        c.field = pick(0, 4) == 0;
        c.shape = pick(0, 2) == 0;
        ParticleParams& p = c.params;
        p.count = int32_t(any({1, 10, 200, 1500, 5000, 40000}));
        p.xyRatio = any({500, 0, -300, 2000, 1});
        p.scatter = any({1000, 1, 250.5f, 4000, -600, 30000});
        p.speed = any({500, 0, 2000, -700, 5});
        p.variance = any({0.5f, 0, 3, 40});
        p.gravity = any({0, 0, 300, 5000});
        p.velocityType = uint8_t(pick(0, 5));
        p.centerX = any({0.5f, 0, 1.3f, -0.2f});
        p.centerY = any({0.5f, 0.1f, 1, -1});
        p.direction = any({90, 0, 200, -45});
        p.radius = any({1, 0.5f, 3});
        p.power = any({0, 2, -3, 0.5f});
        p.gravityType = uint8_t(pick(0, 3));
        p.gravityX = any({0.5f, 0, 2});
        p.gravityY = any({0.5f, 1, -0.5f});
        p.gravityDirection = any({180, 90, 33});
        p.stopAtCenter = uint8_t(pick(0, 1));
        p.alphaOnly = uint8_t(pick(0, 3) == 0);
        p.reflectAtEdges = uint8_t(pick(0, 2) == 0);
        p.keepSource = uint8_t(pick(0, 2) == 0);
        p.useAlphaChannel = uint8_t(pick(0, 1));
        p.invert = uint8_t(pick(0, 1));
        p.fullAge = any({1000, 100, 0});
        p.shapeFit = uint8_t(pick(0, 2));
        p.seed = pick(0, 32767) - 2000;
        p.sizeTweak = int16_t(any({1, 0, 3, -1}));
        p.density = any({1, 0.5f, 2.5f});
        p.frameSize = any({1, 1, 0.6f, 1.5f, 0.2f});
        p.opacity = any({100, 100, 60, 1.2f, 0.3f, 0});
        p.wipe = uint8_t(pick(0, 2));
        p.wipeAngle = any({0, 45, 200});
        p.wipeSpan = any({10000, 100, 0, -5000});
        p.zOrder = uint8_t(pick(0, 2));
        // One case in ten or so has a source of another size than the target, which tests the
        // window checks against the source bounds.
        if (pick(0, 9) == 0)
            ExpectSame(c, pick(1, 140), pick(1, 100));
        else
            ExpectSame(c);
        if (HasFatalFailure())
            return;
    }
}

// Draft quality frames resized particles with outlines on truncated rows; on the pool each band
// draws the outlines that cross it, and a particle reaching above its band must not drop its top
// edge into the band's first row.
TEST_F(ParticleRenderReference, DraftOutlinesOfResizedParticlesCrossingBands)
{
    for (float frameSize : {0.6f, 1.5f})
        for (int32_t seed : {1, 2, 3}) {
            ParticleParams p = Defaults(300);
            p.frameSize = frameSize;
            p.seed = seed;
            p.scatter = 3000.0f;
            ExpectSame({96, 64, p, 0, false, false});
        }
}

// The runs of positions of the pooled draw: so many in place of the usual count while it lives.
struct DrawRuns {
    // The count is global and comes back when the object goes, so it needs a named variable that
    // lives through the renders. Zero in the destructor restores the usual count.
    explicit DrawRuns(int32_t runs) { SetDrawRunCountForTest(runs); }
    ~DrawRuns() { SetDrawRunCountForTest(0); }
};

// On the pool each run of positions lists the particles of every band; particles grown so far that
// the lists would not fit leave a run to be walked whole by every band, in every drawing order and
// with the move along a wipe. Long runs fill their lists soonest: two of them here.
TEST_F(ParticleRenderReference, ParticlesReachingManyBands)
{
    DrawRuns twoRuns(2);
    for (int32_t sizeTweak : {0, 24})
        for (uint8_t order : {0, 1, 2})
            for (uint8_t wipe : {0, 2}) {
                ParticleParams p = Defaults(6000);
                p.sizeTweak = int16_t(sizeTweak);
                p.zOrder = order;
                p.wipe = wipe;
                // Delays reach at most about 300 against a scatter of 1000, so every particle's
                // time stays positive in emission mode 2 and the particles spread to different
                // distances. Without a wipe the span has no effect.
                p.wipeSpan = 300.0f;
                p.seed = order + 7 * wipe;
                ExpectSame({120, 90, p, 2, false, false});
                ExpectSame({120, 90, p, 1, false, false});
            }
}

// The pooled draw sorts the positions in runs and draws each band run after run as the runs are
// sorted, bands left waiting on a run taken up by any job: with many more runs than threads, down
// to a run a position, every band still gets its particles in the order of a single pass.
TEST_F(ParticleRenderReference, ManyMoreRunsThanThreads)
{
    for (int32_t runs : {5, 37, 400, 100000}) {
        DrawRuns forced(runs);
        SCOPED_TRACE(runs);
        for (uint8_t order : {0, 1, 2})
            for (int32_t sizeTweak : {1, 24}) {
                // The largest run count is paired with 700 particles, so there are far more runs
                // than positions.
                ParticleParams p = Defaults(runs == 100000 ? 700 : 5000);
                p.zOrder = order;
                p.sizeTweak = int16_t(sizeTweak);
                p.seed = runs + order;
                ExpectSame({160, 120, p, 2, false, false});
                // The second render reuses the same settings with a wipe and a smaller frame size
                // added, which sends it through the polygon mapper instead of the block drawing.
                p.wipe = 2;
                p.wipeSpan = 300.0f;
                p.frameSize = 0.6f;
                ExpectSame({160, 120, p, 1, false, order == 2});
                if (HasFatalFailure())
                    return;
            }
    }
}

// On the pool the draw jobs first place the particles and set them in motion, a run of the array
// each, and sort a run of positions only once the particles it reaches are ready; the random order
// is built meanwhile on the calling thread, and the particles are moved as they are set up, a
// block at a time (a single run gives runs of the array several blocks long). Odd grids and run
// counts that do not divide them, in every drawing order, and jobs the pool does not take, which
// run here only after the order is built.
TEST_F(ParticleRenderReference, ParticlesSetUpInTheDrawJobs)
{
    const int32_t counts[] = {7, 1001, 4999};
    for (int32_t runs : {1, 3, 13, 64})
        for (int32_t count : counts)
            for (uint8_t order : {0, 1, 2}) {
                DrawRuns forced(runs);
                SCOPED_TRACE(runs);
                ParticleParams p = Defaults(count);
                p.zOrder = order;
                p.xyRatio = 700.0f;
                p.seed = runs * 3 + order;
                // Motion and gravity change along with the drawing order: random directions with
                // random drift, motion to the centre with fixed drift, and an orbit with drift to
                // a point. These take different numbers of random draws for each particle, so
                // set-up in separate runs has to find the right place in the sequence.
                p.velocityType = uint8_t(order * 2);
                p.gravityType = uint8_t(order);
                p.gravity = 300.0f;
                ExpectSame({131, 77, p, 2, false, false});
                if (HasFatalFailure())
                    return;
            }
    for (int failures : {1, 3}) {
        SCOPED_TRACE(failures);
        for (uint8_t order : {0, 2}) {
            ParticleParams p = Defaults(3000);
            p.zOrder = order;
            p.seed = failures + order;
            const Rect frame = {0, 0, 61, 97};
            PixWorld source(&frame), slow(&frame), pool(&frame);
            ReferenceRandom r(uint32_t(77 + failures * 5 + order));
            FillRandom(source, r, false);
            FillRandom(slow, r, false);
            pool.CopyFrom(slow);
            SlowRenderParticles(&serial, &source, &slow, p);
            // The failures are set after the slow render and cleared right after the pooled one,
            // so they affect neither the reference nor later tests.
            SetJobPostFailuresForTest(failures);
            RenderParticles(&pooled, &source, &pool, &p);
            SetJobPostFailuresForTest(0);
            // EXPECT rather than ASSERT lets the remaining orders and failure counts run after a
            // mismatch.
            EXPECT_EQ(FirstDifference(pool, slow), "") << int(order);
        }
    }
}
