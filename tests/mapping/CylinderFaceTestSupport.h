// One cylinder face with every argument named, and a recorder of the settings each face is drawn
// with, for the render core and renderer tests.
#pragma once
#include "mapping/RenderCylinderFace.h"
#include "tests/support/PixWorldHelpers.h"

#include <vector>

namespace cylinder_test {

// Column c of a 64-column card: red 4c, green 252 - 4c, blue 0x40, opaque; every row alike.
inline uint32_t ColumnColour(int c)
{
    return 0xFF000000u | uint32_t(c * 4) << 16 | uint32_t(252 - c * 4) << 8 | 0x40u;
}

inline std::unique_ptr<PixWorld> ColumnCard(int width, int height)
{
    auto card = pixworld_test::FilledWorld(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            card->PixelRow(y)[x] = ColumnColour(x);
    return card;
}

// An upright, unlit cylinder wrapped all the way round, best quality, replacing the destination.
struct Face {
    uint8_t tileMode = 0;
    float tumble = 0, spin = 0, rotation = 0;
    float cropLeft = 0, cropTop = 0, cropRight = 64, cropBottom = 64;
    float size = 1, vScale = 1, perspective = 0, wrapFraction = 1, vOffsetFraction = 0;
    float ambient = 100, diffuse = 0, specular = 0;
    uint32_t lightColour = 0xFFFFFFFF;
    float lightX = 64, lightY = 48, lightZ = -100, shininess = 10;
    uint8_t specularMode = 0;
    bool insideView = false, fieldRendering = false;
    uint8_t renderQuality = 2;
    float centreOffsetH = 0, centreOffsetV = 0;
    bool compositeOver = false;
    float opacityPercent = 100;
    uint8_t fieldToRender = 0;

    bool Render(Host* host, PixWorld* source, PixWorld* destination) const
    {
        return RenderCylinderFace(host, source, destination, tileMode, tumble, spin, rotation, cropLeft, cropTop,
                                  cropRight, cropBottom, size, vScale, perspective, wrapFraction, vOffsetFraction,
                                  ambient, diffuse, specular, lightColour, lightX, lightY, lightZ, shininess,
                                  specularMode, insideView, fieldRendering, renderQuality, centreOffsetH,
                                  centreOffsetV, compositeOver, opacityPercent, fieldToRender);
    }
};

// What a face was drawn with, and the size and first pixel of its source at that moment.
struct SeenFace {
    CylinderFaceSettings settings;
    int sourceWidth = 0, sourceHeight = 0;
    uint32_t sourceFirstPixel = 0;
    const void* sourcePixels = nullptr;
};

inline std::vector<SeenFace>& SeenFaces()
{
    static std::vector<SeenFace> seen;
    return seen;
}

// Records every face drawn while it lives.
class FaceRecorder {
public:
    FaceRecorder()
    {
        SeenFaces().clear();
        SetCylinderFaceProbeForTest([](const CylinderFaceSettings& s) {
            SeenFace f;
            f.settings = s;
            f.sourceWidth = s.source->Width();
            f.sourceHeight = s.source->Height();
            f.sourcePixels = s.source->pixels;
            f.sourceFirstPixel = s.source->HasPixels() && f.sourceWidth > 0 && f.sourceHeight > 0
                                     ? s.source->PixelRow(0)[0]
                                     : 0u;
            SeenFaces().push_back(f);
        });
    }
    ~FaceRecorder() { SetCylinderFaceProbeForTest(nullptr); }
    FaceRecorder(const FaceRecorder&) = delete;
    FaceRecorder& operator=(const FaceRecorder&) = delete;

    const std::vector<SeenFace>& Seen() const { return SeenFaces(); }
    const CylinderFaceSettings& Last() const { return SeenFaces().back().settings; }
};

}  // namespace cylinder_test
