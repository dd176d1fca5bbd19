/*
 * Adapts the polygon painter and distorter, which are classes, to plain functions, and registers
 * both together with the caller's edge filter as one service table for the imaging core.
 */
#include "shapes/PolygonServicesInstall.h"
#include "imaging/PolygonServices.h"
#include "shapes/PolygonDistorter.h"
#include "shapes/PolygonPainter.h"

namespace {

void FillPolygon(Host* host, PixWorld* destination, const FloatPoint* points, int16_t count, uint32_t colour,
                 int16_t opacity, PixWorld* mask, uint8_t colourMode)
{
    // Constructing the painter does the whole fill, so the object is dropped at once.
    PolygonPainter painter(host, destination, points, count, colour, opacity, mask, colourMode != 0);
}

void DistortPolygon(Host* host, const PixWorld* source, const FloatPoint* sourceQuad,
                    const FloatPoint* destinationQuad, PixWorld* destination, int16_t opacity, int16_t alphaMode,
                    int16_t alphaOnly, bool useFillColour, uint32_t fillColour, PixWorld* mask, BaseLight* light,
                    int16_t quality)
{
    // The constructor takes the destination before the two quads, unlike this function's own
    // parameter order.
    PolygonDistorter distorter(host, source, destination, sourceQuad, destinationQuad, opacity, alphaMode, alphaOnly,
                               useFillColour, fillColour, mask, light, quality);
}

}  // namespace

void InstallPolygonServices(MatteEdgeProc filterMatteEdge)
{
    PolygonServices services;
    services.fillPolygon = FillPolygon;
    services.distortPolygon = DistortPolygon;
    services.filterMatteEdge = filterMatteEdge;
    SetPolygonServices(services);
}
