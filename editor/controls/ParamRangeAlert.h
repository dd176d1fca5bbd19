// The warning that a typed parameter value lies outside its valid range.
#pragma once
#include "port/MacTypes.h"
#include <cstddef>
#include <cstdint>

enum : int32_t { kParamRangeAlertCode = 10 };

// The alert's text for the two range ends, cut to fit size bytes (NUL included).
void ComposeParamRangeText(ConstStr255Param minimum, ConstStr255Param maximum, char* text, size_t size);

// Shows the warning for code 10 (the only code callers pass); the flag and the last two words are
// not used. Returns when the box is dismissed.
void ShowParamRangeAlert(int32_t code, bool flag, ConstStr255Param minimum, ConstStr255Param maximum,
                         int32_t unused1, int32_t unused2);
