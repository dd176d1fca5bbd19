#pragma once
#include "low/Low.h"
#include "high/Allowed.h"
#include <high/High.h>
#include "../mid/../high/High.h"
