/*
 * Checks that libtiff is linked and its version string names LIBTIFF.
 */
#include <gtest/gtest.h>
#include <tiffio.h>
#include <cstring>

TEST(TiffLink, LibraryAnswersItsVersion)
{
    const char* v = TIFFGetVersion();
    ASSERT_NE(v, nullptr);
    EXPECT_NE(std::strstr(v, "LIBTIFF"), nullptr);
}
