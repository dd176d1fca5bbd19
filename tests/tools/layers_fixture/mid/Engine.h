#pragma once
#include "plug/Plug.h"
#include "mid/plug/Plug.h"
