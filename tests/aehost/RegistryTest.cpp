// The module registry: lookups by id and by match name, one load per DLL, and what is refused.
#include "aehost/CPluginFilterEntrypoint.h"
#include "tests/aehost/AEHostTestSupport.h"

using RegistryTest = AEHostFixture;

TEST_F(RegistryTest, AnEmptyRegistryFindsNothingAndLeavesAcquiredEntriesAlone)
{
    CPluginFilterEntrypoint entry;
    EXPECT_FALSE(FindPluginEntrypoint(42, entry));
    EXPECT_FALSE(entry.IsValid());
    EXPECT_EQ(entry.GetModuleIndex(), -1);
    EXPECT_TRUE(entry.GetEntryName().empty());
    uint8_t found = 7;
    EXPECT_FALSE(AcquirePluginEntrypoint(42, "ZF Invert", FileSpec(), found, entry));
    EXPECT_EQ(found, 7);
    std::string name = "x";
    GetPluginDisplayName(42, name);
    EXPECT_EQ(name, "");
    FileSpec file("C:\\x.dll");
    entry.GetPluginFile(file);
    EXPECT_TRUE(file.IsEmpty());
    try {
        entry.GetSerialValue();
        ADD_FAILURE() << "no record, no serial value";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), 'asrt');
    }
}

TEST_F(RegistryTest, MatchNamesFindTheLowestIdAndLetterCaseCounts)
{
    ASSERT_TRUE(Register(60, "ZF Invert"));
    ASSERT_TRUE(Register(50, "ZF Invert"));
    ASSERT_TRUE(Register(55, "zf invert"));
    const struct {
        uint32_t storedId;
        const char* match;
        bool bound;
        uint8_t found;
    } cases[] = {
        {60, "ZF Invert", true, 60},  // the stored id with its own match name
        {55, "ZF Invert", true, 50},  // another match name under the stored id: the search
        {0, "ZF Invert", true, 50},   // id 0 goes straight to the search
        {99, "zf invert", true, 55},
        {60, "ZF INVERT", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.match);
        CPluginFilterEntrypoint entry;
        uint8_t found = 0;
        // The stored file plays no part, whatever it names.
        EXPECT_EQ(AcquirePluginEntrypoint(c.storedId, c.match, FileSpec("C:\\evil.dll"), found, entry), c.bound);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(entry.IsValid(), c.bound);
        if (c.bound) {
            EXPECT_EQ(entry.GetModuleId(), c.found);
        }
    }
}

TEST_F(RegistryTest, TwoEntriesOfOneModuleLoadTheDllOnce)
{
    ASSERT_TRUE(Register(50));
    ASSERT_TRUE(Register(51, "ZF Other"));
    CPluginFilterEntrypoint a, b;
    ASSERT_TRUE(FindPluginEntrypoint(50, a));
    ASSERT_TRUE(FindPluginEntrypoint(51, b));
    EXPECT_EQ(CountPluginModules(), 1);
    EXPECT_EQ(a.GetModuleHandle(), b.GetModuleHandle());
    EXPECT_EQ(FakePlugin(a.GetModuleHandle()).Attaches(), 1);
    // One FreeLibrary at unload takes it out of the process: it was loaded once.
    UnloadHostedPlugins();
    EXPECT_EQ(GetModuleHandleA(FakePluginPath().c_str()), nullptr);
}

TEST_F(RegistryTest, RegistrationRefusesRelativeEmptyAndTakenIdsAndBadEntriesThrow)
{
    // A path the file reference cannot hold whole (more than 255 characters) is refused too.
    auto longPath = [](size_t length) { return "C:\\" + std::string(length - 7, 'p') + ".dll"; };
    const std::string refused[] = {"", "FakeAEPlugin.dll", "testhosts\\bin\\FakeAEPlugin.dll",
                                   "..\\FakeAEPlugin.dll", "\\FakeAEPlugin.dll", longPath(256), longPath(259)};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path.size());
        EXPECT_FALSE(Register(70, "M", "N", path));
    }
    ASSERT_TRUE(Register(73, "Longest", "Longest", longPath(255)));
    EXPECT_EQ(std::string(GetPluginRecord(73).file.GetPath()), longPath(255));
    EXPECT_FALSE(Register(0));  // its parameter ids would be the engine's own
    ASSERT_TRUE(Register(70));
    EXPECT_FALSE(Register(70, "Other"));

    // A full path to no DLL fails however the system reports it; a missing entry point is 'nilP'.
    ASSERT_TRUE(Register(71, "Gone", "Gone", "C:\\no\\such\\plugin.dll"));
    ASSERT_TRUE(Register(72, "NoEntry", "NoEntry", FakePluginPath(), "NoSuchEntry"));
    const struct {
        uint8_t id;
        int32_t code;
    } throws[] = {{71, 'asrt'}, {72, 'nilP'}};
    for (const auto& t : throws) {
        CPluginFilterEntrypoint entry;
        try {
            FindPluginEntrypoint(t.id, entry);
            ADD_FAILURE() << int(t.id);
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), t.code);
        }
        EXPECT_FALSE(entry.IsValid());
        EXPECT_EQ(entry.CallEntry(1, nullptr, nullptr, nullptr, nullptr, nullptr), 512);
    }
}

TEST_F(RegistryTest, ModuleTableRefusesRelativePathsWhenLoading)
{
    PluginModule module;
    module.file = FileSpec("FakeAEPlugin.dll");
    EXPECT_THROW(LoadPluginModule(&module), LException);
    EXPECT_FALSE(IsPluginModuleLoaded(&module));
    EXPECT_THROW(GetPluginModule(5), LException);
    EXPECT_EQ(GetPluginModule(-1), nullptr);
}

TEST_F(RegistryTest, AssignmentResolvesValidEntriesAgainAndKeepsNamesOfInvalidOnes)
{
    ASSERT_TRUE(Register(50));
    CPluginFilterEntrypoint valid;
    ASSERT_TRUE(FindPluginEntrypoint(50, valid));
    CPluginFilterEntrypoint copy;
    copy = valid;
    EXPECT_TRUE(copy.IsValid());
    copy = copy;
    EXPECT_TRUE(copy.IsValid());
    CPluginFilterEntrypoint broken;
    EXPECT_THROW(broken.Bind(0, 50, "NoSuchEntry"), LException);
    CPluginFilterEntrypoint fromBroken;
    fromBroken = broken;
    EXPECT_FALSE(fromBroken.IsValid());
    EXPECT_EQ(fromBroken.GetEntryName(), "NoSuchEntry");
    EXPECT_EQ(fromBroken.GetModuleId(), 50);
}
