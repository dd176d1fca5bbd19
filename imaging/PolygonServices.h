// Polygon scan conversion, image distortion and the matte edge filter belong to the shape renderers
// and the filters, which are built on top of the imaging core. They plug in here when their library
// starts up; until then the polygon painters of PixWorld that need them draw nothing.
#pragma once
#include <cstdint>

class BaseLight;
class Host;
class PixWorld;
struct FloatPoint;

struct PolygonServices {
    // Scan-converts and fills the polygon into destination (the polygon scanner, built and
    // destroyed at once).
    void (*fillPolygon)(Host* host, PixWorld* destination, const FloatPoint* points, int16_t count,
                        uint32_t colour, int16_t opacity, PixWorld* mask, uint8_t colourMode);
    // Maps source from sourceQuad onto destinationQuad of destination (the polygon distorter).
    void (*distortPolygon)(Host* host, const PixWorld* source, const FloatPoint* sourceQuad,
                           const FloatPoint* destinationQuad, PixWorld* destination, int16_t opacity,
                           int16_t alphaMode, int16_t alphaOnly, bool useFillColour, uint32_t fillColour,
                           PixWorld* mask, BaseLight* light, int16_t quality);
    // Softens the matte's alpha in place; radii in 24.8 fixed point.
    void (*filterMatteEdge)(PixWorld* matte, int radiusX, int radiusY, bool fieldRendering);
};

// Installed once at start-up, before any render; read without a lock afterwards.
void SetPolygonServices(const PolygonServices& services);
const PolygonServices& GetPolygonServices();
