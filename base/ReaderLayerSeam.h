// Calls a host makes into the image and movie readers' layer around one host call. The readers
// install their own TIFF handlers and load the movie layer on demand; until they exist these keep
// the registration count only.
#pragma once
#include <cstdint>

// The first call installs the readers' TIFF warning and error handlers; counts calls.
void InstallTiffHandlers();
void ReleaseTiffHandlers();
// Unloads the movie layer when it was loaded.
void ReleaseMovieLayer();
// Current number of registrations (for tests).
int32_t TiffHandlerRegistrations();
