// The resource module is the engine's again after every callback and every command, on every path.
#include "aehost/AECallbackTable.h"
#include "aehost/ScopedResourceContext.h"
#include "port/MemoryHandles.h"
#include "tests/aehost/AEHostTestSupport.h"

namespace {

// No module stands behind such a handle; the tests set it and compare it, which needs no more than
// distinct values.
HINSTANCE Fake(uintptr_t n)
{
    return reinterpret_cast<HINSTANCE>(n);
}

}  // namespace

// The resource module is one setting reached through free functions, so a made-up handle left in
// place would reach later tests. The constructor notes the real one and the destructor puts it
// back, also when an ASSERT ends a test early.
class ResourceGuardTest : public AEHostFixture {
protected:
    ResourceGuardTest() : saved(GetResourceModule()) {}
    ~ResourceGuardTest() override { SetResourceModule(saved); }
    HINSTANCE saved;
};

TEST_F(ResourceGuardTest, AGuardRestoresTheModuleOnReturnAndOnAnException)
{
    SetResourceModule(Fake(0x1000));
    {
        ScopedResourceContext guard(Fake(0x2000));
        EXPECT_EQ(GetResourceModule(), Fake(0x2000));
        // The guard gives back the value it found when it was built, whatever was set meanwhile:
        // 0x1000 comes back here, though 0x3000 was current when the scope ended.
        SetResourceModule(Fake(0x3000));
    }
    EXPECT_EQ(GetResourceModule(), Fake(0x1000));
    try {
        ScopedResourceContext guard(Fake(0x4000));
        throw LException('test');
    } catch (const LException&) {
    }
    EXPECT_EQ(GetResourceModule(), Fake(0x1000));
}

TEST_F(ResourceGuardTest, CallbacksAndCommandsLeaveTheModuleAsTheyFoundIt)
{
    SetResourceModule(Fake(0x1000));
    // add_param of an unbound handler fails inside (no registry record): no exception gets out.
    AEPluginHandler unbound(&host, nullptr, kId);
    PF_ParamDef def = MakeDef(PF_Param_SLIDER, "S");
    EXPECT_EQ(GetAEInteractCallbacks().add_param(&unbound, -1, &def), 512);
    EXPECT_EQ(GetResourceModule(), Fake(0x1000));

    ASSERT_TRUE(Register(kId));
    AEPluginHandler* handler = NewBoundHandler();
    // Set again so that the check after Apply does not depend on what registering and binding did
    // to the module.
    SetResourceModule(Fake(0x1000));
    SetFrameRow({Px(1, 2, 3)});
    handler->Apply(&Frame(), nullptr);
    EXPECT_EQ(GetResourceModule(), Fake(0x1000));
    // An empty log would mean that the plug-in was not called and that the check above had proved
    // nothing.
    EXPECT_FALSE(FakeOf(*handler).Log().empty());
}
