// Connects the engine's libraries where a lower one reaches a higher one through a function
// pointer (the shape factory, polygon painting, the matte edge, the aspect resample, the filter
// catalogue, the video-level clamp, the hosted plug-in filters' handler, the readers' operations
// around each host call, the editor's parameter-tree records). Run once before any render.
#pragma once

void InstallEngineServices();
// Puts the creators of the filter classes above the filter folder into the catalogue's rows.
void InstallFilterRows();
