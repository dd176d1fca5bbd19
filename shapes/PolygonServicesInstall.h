// Plugs the polygon painter and distorter, and the matte edge filter the caller hands over, into
// the imaging core's polygon operations. Called once at start-up, before any render.
#pragma once

class PixWorld;

typedef void (*MatteEdgeProc)(PixWorld* matte, int radiusX, int radiusY, bool fieldRendering);

// filterMatteEdge may be null: the soft polygon painters then leave their mattes hard.
void InstallPolygonServices(MatteEdgeProc filterMatteEdge);
