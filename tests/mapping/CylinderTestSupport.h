// A cylinder support over small images with every argument named, for the cylinder tests.
#pragma once
#include "mapping/CylinderSupport.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <memory>

// The defaults describe a plain upright cylinder: the whole source, full wrap, no tilt, and
// ambient 100 with no other light, which leaves shading off. A test then sets just the fields it
// is about.
struct CylinderArgs {
    int sourceWidth = 64, sourceHeight = 64;
    int destWidth = 128, destHeight = 96;
    bool meshSampling = true;
    uint8_t tileMode = 0;
    float tilt = 0, spin = 0, size = 1, vScale = 1, perspective = 0, wrapAmount = 1;
    bool insideView = false;
    float vOffset = 0, ambient = 100, diffuse = 0, specular = 0;
    uint32_t lightColour = 0xFFFFFFFF;
    // The light stands over the centre of the default 128 x 96 destination; it does not follow a
    // change of size.
    float lightX = 64, lightY = 48, lightZ = -100, shininess = 10;
    uint8_t specularMode = 0;
    float centreOffsetH = 0, centreOffsetV = 0;
    // The crop matches the default 64 x 64 source, so a test with another source size has to set
    // it too.
    float cropLeft = 0, cropTop = 0, cropRight = 64, cropBottom = 64;
    bool compositeOver = false;
    uint16_t opacity = 255;
    float rotation = 0;
};

// The face the abort tests draw: 200 rows, so that the polls come at rows 0, 64, 128 and 192 and
// each of an even cut's 16 chunks holds 12 or 13 mesh rows.
inline CylinderArgs AbortFace()
{
    CylinderArgs a;
    a.destWidth = 40;
    a.destHeight = 200;
    a.tilt = 5;
    a.size = 0.5f;
    a.vScale = 10;
    return a;
}

struct CylinderFixture {
    // A host passed in stays the caller's and must outlive the fixture; with none, the fixture
    // makes and owns one.
    explicit CylinderFixture(const CylinderArgs& a, TestHost* h = nullptr)
        : ownHost(h ? nullptr : new TestHost), host(h ? h : ownHost.get()),
          source(pixworld_test::FilledWorld(a.sourceWidth, a.sourceHeight, 0xFF808080)),
          destination(pixworld_test::FilledWorld(a.destWidth, a.destHeight, 0))
    {
        // Row first, then column, in integer halves: a width of 101 gives column 50.
        const Point anchor = {int16_t(a.destHeight / 2), int16_t(a.destWidth / 2)};
        support = std::make_unique<CylinderSupport>(
            host, nullptr, anchor, a.meshSampling, source.get(), destination.get(), a.tileMode, a.tilt, a.spin,
            a.size, a.vScale, a.perspective, a.wrapAmount, a.insideView, a.vOffset, a.ambient, a.diffuse,
            a.specular, a.lightColour, a.lightX, a.lightY, a.lightZ, a.shininess, a.specularMode,
            a.centreOffsetH, a.centreOffsetV, a.cropLeft, a.cropTop, a.cropRight, a.cropBottom, a.compositeOver,
            a.opacity, a.rotation);
    }

    // The order of these members matters: host is initialised from ownHost, and destruction runs
    // upwards, so the support goes before the images and host it was given.
    std::unique_ptr<TestHost> ownHost;
    TestHost* host;
    std::unique_ptr<PixWorld> source;
    std::unique_ptr<PixWorld> destination;
    std::unique_ptr<CylinderSupport> support;
};
