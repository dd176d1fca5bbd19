// Little-endian data (image files written on Intel machines): the siblings of the big-endian
// settings streams. Values pass unchanged, since the engine runs little-endian.
#pragma once
#include "base/Endian.h"
#include "base/StreamInPointer.h"

typedef LittleEndian SmallEndian;
