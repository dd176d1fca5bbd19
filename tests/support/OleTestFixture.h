// Tests of OLE objects start from OLE not running and end by closing it as the editor does, so
// each sees the process-wide user count from 0 and leaves it there.
#pragma once
#include "port/XOleManager.h"
#include <gtest/gtest.h>

class OleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CountOleUsers(), 0);
        ASSERT_TRUE(EnsureOleInitialized());
    }
    void TearDown() override
    {
        ReleaseOleAtEditorClose();
        EXPECT_EQ(CountOleUsers(), 0);
        EXPECT_FALSE(OleIsInitialized());
    }
};
