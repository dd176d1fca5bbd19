// The engine's filter catalogue: 37 rows of filter number and creator (number 8 stands after 16),
// with a plug-in slot for every other number, and the filter menu built from it. Filter commands
// are 2000 + filter number.
#pragma once
#include "engine/FilterCatalogue.h"
#include "port/MacTypes.h"
#include <cstdint>

constexpr int16_t kFilterMenuFirstRow = 1;  // row 0, "Filter None", is not offered
constexpr int16_t kFilterRowCount = 37;
constexpr int32_t kFirstFilterCommand = 2000;

// The catalogue, with the plug-in slot for numbers without a row.
const FilterCatalogue& GetFilterCatalogue();
// Gives an existing row the creator of its class from a higher layer (at load, before any render).
// False when the table has no row for the number.
bool SetFilterRowCreator(uint8_t number, FilterCreator create);
// Makes it the catalogue in use (the engine does so at load); answers the one it replaces.
const FilterCatalogue* InstallFilterCatalogue();

// The filter number of a row; -1 outside 0 .. kFilterRowCount - 1.
int32_t GetFilterRowNumber(int16_t row);
// The menu entry of the row: its name, category and command. From row 37 on both strings are
// empty and the command is left as it was.
void GetFilterRowName(const int16_t* row, int32_t* command, Str255 name, Str255 category);
// Commands 2000 to 2254.
bool IsFilterMenuCommand(int32_t command);
// The low byte of n + 48: the filter number of a filter command.
uint8_t DigitToChar(int32_t n);
