#pragma once
#include "mid/Mid.h"
#include "../Mid.h"
#include "high/High.h"
