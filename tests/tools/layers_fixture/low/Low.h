#pragma once
#include <windows.h>
#include "Same.h"
#include "high/High.h"
#include "../high/High.h"
#include "mid/Mid.h"
#include "stray/Stray.h"
