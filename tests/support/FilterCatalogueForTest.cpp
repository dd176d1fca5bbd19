#include "tests/support/FilterCatalogueForTest.h"

#include "filters/framework/FilterCatalogueTable.h"

FilterCatalogueForTest::FilterCatalogueForTest() : mPrevious(InstallFilterCatalogue()) {}

FilterCatalogueForTest::~FilterCatalogueForTest()
{
    FilterCatalogue::Install(mPrevious);
}
