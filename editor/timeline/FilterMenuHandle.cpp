/*
 * Keeps one shared menu handle; replacing it does not dispose the old menu.
 */
#include "editor/timeline/FilterMenuHandle.h"

namespace {
MenuHandle gFilterMenu = nullptr;
}  // namespace

MenuHandle GetFilterMenuHandle()
{
    return gFilterMenu;
}

void SetFilterMenuHandle(MenuHandle menu)
{
    gFilterMenu = menu;
}
