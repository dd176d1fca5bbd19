// The key filter of the editor's number fields: digits with at most two decimals, one decimal
// point and a leading minus sign. The parameter views' float fields and the parameter rows'
// fractional fields use it under their own names.
#pragma once
#include "framework/UKeyFilters.h"

EKeyStatus NumberKeyFilter(TEHandle record, uint16_t keyCode, uint16_t& character, uint16_t modifiers);

// The float fields of the parameter views and the fractional field of a parameter row take the
// same rules.
constexpr TEKeyFilterFunc FloatKeyFilter = NumberKeyFilter;
constexpr TEKeyFilterFunc DecimalKeyFilter = NumberKeyFilter;
