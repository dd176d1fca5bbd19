// Video levels: red, green and blue of a pixel kept within 16..235; alpha is never changed.
#pragma once
#include "imaging/RowPointer.h"
#include <cstdint>

// width pixels from the row pointer (only its row address is read).
void ClampToVideoLevels(RowPointer row, int32_t width);
