// The stand-alone filter menu that the filter cells offer: a menu bar whose first item's submenu is
// the category popup. The application's filter menu handler builds it and sets it here; null before
// a handler was built with a menu, and again once it is gone.
#pragma once
#include "port/Menus.h"

MenuHandle GetFilterMenuHandle();
void SetFilterMenuHandle(MenuHandle menu);
