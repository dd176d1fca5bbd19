#pragma once
#include "ed/controls/Control.h"
#include "ed/app/App.h"
