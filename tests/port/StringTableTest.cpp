// The engine's string table is compiled in blocks of sixteen: first, middle and last entries of a
// block, a block of its own far up, and a hole between entries.
#include "port/StringHelpers.h"
#include "tests/support/OwnResourcesTest.h"

#include <string>

namespace {

class StringTable : public OwnResourcesTest {};

TEST_F(StringTable, EntriesReadBackAcrossBlocks)
{
    const struct {
        int32_t id;
        const char* text;
    } cases[] = {
        {32, "\\preminfo.dll"},            // first of its block
        {40, "GetMainWnd"},                // middle
        {7, "Zelko FX"},                   // block 0
        {226, "FX_GetVideoSpecs"},         // block 14
        {42402, "3D DVE Plug-ins for Digital Artists"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_TRUE(LoadStringResource(c.id, text)) << c.id;
        EXPECT_EQ(c.text, text) << c.id;
    }
}

TEST_F(StringTable, HoleInABlockIsMissing)
{
    std::string text = "stale";
    EXPECT_FALSE(LoadStringResource(41, text));
    EXPECT_TRUE(text.empty());
}

}  // namespace
