// The plug-in hosting tests: the stand-in plug-in registered by its full path, its control
// functions reached through the module the registry loaded, and the registry emptied after each test.
#pragma once
#include "aehost/AEPluginHandler.h"
#include "aehost/HostedParamDescriptions.h"
#include "aehost/PluginModule.h"
#include "aehost/PluginRegistry.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/loader/ScratchFolder.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

inline std::string FakePluginPath()
{
    return ScratchFolder::WindowsPath(ZFX_FAKE_AE_PLUGIN);
}

// The loaded stand-in plug-in's control functions.
class FakePlugin {
public:
    explicit FakePlugin(HMODULE module) : mModule(module) {}
    template <typename F>
    F Fn(const char* name) const
    {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(mModule, name)));
    }
    std::vector<int> Log() const
    {
        std::vector<int> log;
        const int n = Fn<int(PF_CALL*)()>("FakeLogCount")();
        for (int i = 0; i < n; ++i)
            log.push_back(Fn<int(PF_CALL*)(int)>("FakeLogAt")(i));
        return log;
    }
    void ClearLog() const { Fn<void(PF_CALL*)()>("FakeClearLog")(); }
    void Fail(int cmd, PF_Err error) const { Fn<void(PF_CALL*)(int, PF_Err)>("FakeSetFailure")(cmd, error); }
    void OutFlags(int cmd, int32_t flags) const { Fn<void(PF_CALL*)(int, int32_t)>("FakeSetOutFlags")(cmd, flags); }
    // A null text: the whole message field filled, without a terminator.
    void Message(int cmd, const char* text) const { Fn<void(PF_CALL*)(int, const char*)>("FakeSetMessage")(cmd, text); }
    void SequenceData(int cmd, void* data) const { Fn<void(PF_CALL*)(int, void*)>("FakeSetSequenceData")(cmd, data); }
    void* SequenceSeen(int cmd) const { return Fn<void*(PF_CALL*)(int)>("FakeSequenceSeen")(cmd); }
    void Add(const PF_ParamDef& def) const { Fn<void(PF_CALL*)(const PF_ParamDef*)>("FakeAddParam")(&def); }
    void Mode(int mode) const { Fn<void(PF_CALL*)(int)>("FakeSetRenderMode")(mode); }
    int Attaches() const { return Fn<int(PF_CALL*)()>("FakeAttachCount")(); }
    PF_Pixel FirstInput() const
    {
        PF_Pixel p{};
        Fn<void(PF_CALL*)(PF_Pixel*)>("FakeFirstInput")(&p);
        return p;
    }
    bool Rendered(int i, PF_ParamDef& out) const
    {
        return Fn<int(PF_CALL*)(int, PF_ParamDef*)>("FakeRenderedParam")(i, &out) != 0;
    }
    PF_Err CheckoutPastEnd() const { return Fn<PF_Err(PF_CALL*)()>("FakeCheckoutPastEnd")(); }
    std::string PluginPathBytes() const
    {
        const char* p = Fn<const char*(PF_CALL*)()>("FakePluginPath")();
        return std::string(p, MAX_PATH + 8);
    }

private:
    HMODULE mModule;
};

inline PF_ParamDef MakeDef(int32_t type, const char* name)
{
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = type;
    std::strncpy(def.name, name, sizeof def.name - 1);
    def.uu.id = 100 + type;
    return def;
}

class AEHostFixture : public FilterFixture {
protected:
    static constexpr uint8_t kId = 42;
    // Handlers are owned by a track of a built-in filter, so that no plug-in slot of its own runs.
    static constexpr uint8_t kOwnerNumber = 16;

    ~AEHostFixture() override
    {
        // Tracks (and their handlers) go before the plug-ins they run.
        handlers.clear();
        List().RemoveAll();
        UnloadHostedPlugins();
        ClearHostedParamDescriptions();
    }

    static bool Register(uint8_t id, const char* match = "ZF Invert", const char* name = "Fake Invert",
                         const std::string& path = FakePluginPath(), const char* entry = "EntryPointFunc")
    {
        HostedPluginRegistration r{id, path.c_str(), name, match, entry, 0x1234u + id};
        return RegisterHostedPlugin(r);
    }

    // A handler bound to the plug-in registered under kId, owned by a filter track of its own.
    AEPluginHandler* NewBoundHandler(uint8_t id = kId)
    {
        handlers.emplace_back(new AEPluginHandler(&host, AddFilter(kOwnerNumber), id));
        handlers.back()->LoadPlugin();
        return handlers.back().get();
    }
    static FakePlugin FakeOf(const AEPluginHandler& handler) { return FakePlugin(handler.GetEntry().GetModuleHandle()); }

    std::vector<std::unique_ptr<AEPluginHandler>> handlers;
};
