#pragma once
#include "ed/timeline/Row.h"
#include "../controls/Control.h"
#include "high/High.h"
