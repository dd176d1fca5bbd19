// Installs the engine's filter catalogue (the full table with its plug-in slot) while it lives, as
// the engine library does at load.
#pragma once
#include "engine/FilterCatalogue.h"

class FilterCatalogueForTest {
public:
    FilterCatalogueForTest();
    ~FilterCatalogueForTest();
    FilterCatalogueForTest(const FilterCatalogueForTest&) = delete;
    FilterCatalogueForTest& operator=(const FilterCatalogueForTest&) = delete;

private:
    const FilterCatalogue* mPrevious;
};
