#pragma once
#include "ed/app/App.h"
#include "../timeline/Row.h"
#include "low/Low.h"
