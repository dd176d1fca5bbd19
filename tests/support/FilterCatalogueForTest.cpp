/*
 * Hands what InstallFilterCatalogue returned back to Install at destruction, so nested instances
 * must end in reverse order.
 */
#include "tests/support/FilterCatalogueForTest.h"

#include "filters/framework/FilterCatalogueTable.h"
#include "hosts/EngineServices.h"

FilterCatalogueForTest::FilterCatalogueForTest() : mPrevious(nullptr)
{
    InstallFilterRows();
    mPrevious = InstallFilterCatalogue();
}

FilterCatalogueForTest::~FilterCatalogueForTest()
{
    FilterCatalogue::Install(mPrevious);
}
