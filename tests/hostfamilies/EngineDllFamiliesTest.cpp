// The three families as their hosts reach them: ZelkoFX.dll loaded and its entries found by name
// and ordinal (MediaStudio and Motionist call the engine directly), MCXpress through the loader
// FX-Zelko.prm, which finds the engine through the registry.
#include "sdk/mcx/MCXPlugin.h"
#include "sdk/motionist/MotionistPlugin.h"
#include "sdk/ulead/UleadPlugin.h"
#include "tests/hostfamilies/HostFamilyTestSupport.h"
#include "tests/loader/EngineRegistryValue.h"
#include "testhosts/MessageBoxWatcher.h"

#include <cstring>

namespace {

const std::string kEngine = WindowsPath(ZFX_ENGINE_DLL);
const std::string kLoader = WindowsPath(ZFX_LOADER_PRM);

// Keeps a library loaded for as long as the object lives. Entries taken from it must not be called
// after that. A failed load leaves module null, which the tests check before asking for an entry.
class Module {
public:
    explicit Module(const std::string& path) : module(LoadLibraryA(path.c_str())) {}
    ~Module()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }
    template <typename Fn>
    Fn Entry(const char* name) const
    {
        // Going through void* allows the address to become any type, including plain void* when it
        // is only compared. An entry that is not exported comes back null.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    template <typename Fn>
    Fn Entry(WORD ordinal) const
    {
        // An ordinal travels in the low word of the name argument, which is how GetProcAddress
        // tells it from a string.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
    }
    HMODULE module;
};

}  // namespace

TEST(EngineDllFamilies, UleadEntriesAnswerUnderBothOrdinals)
{
    Module engine(kEngine);
    ASSERT_NE(engine.module, nullptr);
    // One function exported three ways: by name and under two ordinals. All must lead to the same
    // address, so a host may use whichever it knows.
    struct Pair {
        const char* name;
        WORD named, second;
    } pairs[] = {
        {"vxDLLGetEffInfo", ulead::kOrdGetEffInfo, ulead::kOrdGetEffInfoAlt},
        {"vxDLLApplyEffect", ulead::kOrdApplyEffect, ulead::kOrdApplyEffectAlt},
        {"vxDLLGetDefault", ulead::kOrdGetDefault, ulead::kOrdGetDefaultAlt},
        {"vfExpress", ulead::kOrdExpress, ulead::kOrdExpressAlt},
        {"vfGetInfo", ulead::kOrdGetInfo, ulead::kOrdGetInfoAlt},
        {"vfAction", ulead::kOrdAction, ulead::kOrdActionAlt},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        void* byName = engine.Entry<void*>(p.name);
        // Checked first because two missing entries would both be null and so compare equal.
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(engine.Entry<void*>(p.named), byName);
        EXPECT_EQ(engine.Entry<void*>(p.second), byName);
    }
    for (WORD ordinal : {ulead::kOrdGetDefault, ulead::kOrdGetDefaultAlt}) {
        // Starts at a value other than the expected 0, so the entry has to write it.
        int32_t word = 5;
        EXPECT_EQ(engine.Entry<ulead::GetDefaultProc>(ordinal)(&word), 1);
        EXPECT_EQ(word, 0);
    }
    ulead::FilterActionRecord r = {};
    r.action = 4;
    EXPECT_EQ(engine.Entry<ulead::ActionProc>(ulead::kOrdActionAlt)(0, &r), 0);
    EXPECT_EQ(engine.Entry<ulead::ActionProc>(ulead::kOrdAction)(0, &r), 0);
    // Zeroed beforehand, so the values checked below can only come from the entry.
    ulead::FilterDescription d = {};
    EXPECT_EQ(engine.Entry<ulead::ExpressProc>(ulead::kOrdExpressAlt)(&d), 1);
    EXPECT_EQ(d.interfaceVersion, 0x40000);
    EXPECT_EQ(d.field284, 5);
}

TEST(EngineDllFamilies, UleadTransitionRendersIntoTheHostsDib)
{
    Module engine(kEngine);
    ASSERT_NE(engine.module, nullptr);
    // The block has a 16-byte big-endian header followed by the settings, and the rest of the 4096
    // bytes is filler. Filter number 0 makes an effect without tracks.
    std::vector<uint8_t> settings = SettingsBuffer(4096, TestFilterBlob(0));
    // The depth applies to the first source only. At 8 bits PackedDib draws no pixels and leaves
    // the 256 palette entries zero, so this case checks that the format is accepted, not how it is
    // converted.
    for (int depth : {24, 8}) {
        SCOPED_TRACE(depth);
        PackedDib a(320, 240, depth, [](int x, int y) { return uint32_t(x ^ y) * 0x010101u; }, depth == 8 ? 256 : 0);
        PackedDib b(320, 240, 24, [](int x, int) { return uint32_t(x) * 0x000101u; });
        PackedDib output(320, 240, 24);
        // The 40 bytes skipped are the bitmap header. A 24-bit DIB made here has no palette, so
        // the pixels follow directly.
        std::fill(output.bytes.begin() + 40, output.bytes.end(), 0xEE);
        ulead::TransitionRenderRecord r = {};
        r.outputHeader = output.Header();
        r.outputBits = output.Bits();
        r.source0Header = a.Header();
        r.source0Bits = a.Bits();
        r.source1Header = b.Header();
        r.source1Bits = b.Bits();
        r.position = 0.25f;
        r.settings = settings.data();
        for (WORD ordinal : {ulead::kOrdApplyEffect, ulead::kOrdApplyEffectAlt}) {
            // Filled again for each ordinal, or the second call could pass on the black left by
            // the first.
            std::fill(output.bytes.begin() + 40, output.bytes.end(), 0xEE);
            EXPECT_EQ(engine.Entry<ulead::ApplyEffectProc>(ordinal)(ulead::kApplyRender, &r, 0), 1);
            // An effect without tracks: the transition's opaque black.
            EXPECT_TRUE(output.AllPixels(0x000000u));
        }
    }
    // A malformed request: the error sound, -108.
    MessageBoxWatcher boxes("", IDOK);
    // The watcher has to exist before this call, because the refusal brings up a message box that
    // is counted below.
    EXPECT_EQ(engine.Entry<ulead::ApplyEffectProc>(ulead::kOrdApplyEffect)(ulead::kApplyRender, nullptr, 0), -108);
    EXPECT_EQ(boxes.Count(), 1);
}

TEST(EngineDllFamilies, MotionistEntryRefusesAMissingRecord)
{
    Module engine(kEngine);
    ASSERT_NE(engine.module, nullptr);
    auto entry = engine.Entry<motionist::MotionistProc>(motionist::kOrdMotionist);
    ASSERT_NE(entry, nullptr);
    // The name and the ordinal must lead to the same function.
    EXPECT_EQ(engine.Entry<motionist::MotionistProc>("xMotionist"), entry);
    // Only the selector that needs the record reports its absence. The idle selector answers 0
    // without one.
    EXPECT_EQ(entry(prSelectorExecute, nullptr), prResultParamError);
    EXPECT_EQ(entry(prSelectorIdle, nullptr), 0);
}

TEST(EngineDllFamilies, McxpressThroughTheLoader)
{
    // Clears values left by an earlier run, so that the loader can find the engine only through
    // the value written below.
    EngineRegistryValue::RemoveAll();
    {
        // Declared before the loader, so on leaving the block the loader is unloaded first and the
        // registry value goes after it.
        EngineRegistryValue mcx("MCX", kEngine);
        ASSERT_TRUE(mcx.Written());
        Module loader(kLoader);
        ASSERT_NE(loader.module, nullptr);
        EXPECT_EQ(loader.Entry<mcx::GetSizeProc>(mcx::kOrdGetSize)(), 3);
        EXPECT_EQ(loader.Entry<mcx::TerminateProc>("PI_Terminate")(), 0);
        EXPECT_EQ(loader.Entry<mcx::SetContextProc>("PI_SetContext")(mcx::kContextFilter), 0);
        mcx::PluginInfo info = {};
        EXPECT_EQ(loader.Entry<mcx::AboutPluginProc>("PI_AboutPlugin")(&info), 0);
        // The ID belongs to the filter context set above, which shows that the context reached the
        // engine through the loader.
        EXPECT_EQ(info.effectId, 10704);

        // The size word is little-endian and counts itself: 4 bytes of size and 5 of settings make
        // 9.
        uint8_t blob[9] = {9, 0, 0, 0, 1, 2, 3, 4, 5};
        auto setUserData = loader.Entry<mcx::SetUserDataProc>("PI_SetUserData");
        auto getUserData = loader.Entry<mcx::GetUserDataProc>("PI_GetUserData");
        EXPECT_EQ(setUserData(reinterpret_cast<const mcx::UserDataBlob*>(blob)), 0);
        const uint8_t* out = reinterpret_cast<const uint8_t*>(getUserData());
        ASSERT_NE(out, nullptr);
        // The block is handed out zero-padded to a multiple of 4, so 9 becomes 12 and three zeros
        // follow the settings.
        const uint8_t expected[12] = {12, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0};
        EXPECT_EQ(std::memcmp(out, expected, 12), 0);
        // A size word smaller than itself is refused.
        uint8_t lying[8] = {2, 0, 0, 0, 1, 2, 3, 4};
        // A total of 2 cannot even hold the 4-byte size word, so the answer is 1.
        EXPECT_EQ(setUserData(reinterpret_cast<const mcx::UserDataBlob*>(lying)), 1);
        // Records the entries cannot use.
        EXPECT_EQ(loader.Entry<mcx::AboutTrackProc>("PI_AboutTrack")(nullptr), 1);
        EXPECT_EQ(loader.Entry<mcx::ComputeFrameProc>("PI_ComputeFrame")(nullptr, nullptr), 1);
        EXPECT_EQ(loader.Entry<mcx::TerminateProc>("PI_Terminate")(), 0);
        // Terminating drops the settings, so there is no block to hand out and the earlier pointer
        // must not be used any more.
        EXPECT_EQ(getUserData(), 0);
    }
    EngineRegistryValue::RemoveAll();
}
