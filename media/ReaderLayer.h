// Installs the readers' operations that every host call brackets itself with (the TIFF handlers,
// the QuickTime release) into the seam the host classes call.
#pragma once

void InstallReaderLayer();
