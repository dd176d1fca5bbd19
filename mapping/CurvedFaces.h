// Which faces a sphere or cylinder draws: the outside (channel 1) when its channel is on, the
// inside (face 2) unless the closed, opaque outside hides it.
#pragma once
#include <cstdint>

class BaseShape;
class Channel;
class PixWorld;

struct CurvedFaces {
    bool outside = false;
    bool inside = false;
    int32_t mode = 0;  // 0 outside only, 1 inside only, 2 both (meaningless when neither)
};

// wrapParam: the shape's wrap percentage (100 closes the surface); tilted: the surface is tipped
// so that its inside shows (the cylinder's tumble).
CurvedFaces ChooseCurvedFaces(BaseShape& shape, int32_t wrapParam, bool tilted);

// The chosen faces' images, each refreshed and turned by its channel's orientation (in place, in
// the channel's own image). Both are set when the drawing can go on; both null when a face's image
// holds no pixels. The channels give back their pixels when this goes.
class CurvedFaceImages {
public:
    CurvedFaceImages(BaseShape& shape, const CurvedFaces& faces);
    ~CurvedFaceImages();
    CurvedFaceImages(const CurvedFaceImages&) = delete;
    CurvedFaceImages& operator=(const CurvedFaceImages&) = delete;

    PixWorld* outside = nullptr;
    PixWorld* inside = nullptr;

private:
    Channel* first;
    Channel* second;
};
