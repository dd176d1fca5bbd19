// The fuzz loops of hosted plug-ins, against the stand-in plug-in DLL: stored handler records
// mutated and read back; random parameter definitions handed over by the plug-in, then named,
// listed and rendered with; and random worlds handed to the image callbacks. Bad input from
// either side ends in a clean refusal or a defined result, never a crash or a read past a record.
#pragma once
#include "aehost/AEImageCallbacks.h"
#include "aehost/AEPluginHandler.h"
#include "aehost/HostedParamDescriptions.h"
#include "aehost/PluginRegistry.h"
#include "base/EditorHost.h"
#include "base/StreamInPointer.h"
#include "engine/EffectContext.h"
#include "engine/EffectTrackList.h"
#include "imaging/PixWorld.h"
#include "port/LException.h"
#include "tests/support/FuzzLoop.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/WrittenBytes.h"

#include <cstring>
#include <memory>
#include <string>
#include <windows.h>

namespace fuzz {

// The stand-in plug-in registered under one filter number, its module held for the loops' whole
// run (so that registering it again never loads it again), and an effect whose filter tracks own
// the handlers.
class HostedPlugin {
public:
    static constexpr uint8_t kId = 42;
    // Handlers are owned by a track of a built-in filter, so that no plug-in slot of its own runs.
    static constexpr uint8_t kOwnerNumber = 16;

    HostedPlugin(EditorHost& host, const std::string& path) : mHost(host), mPath(path), mContext(host, false)
    {
        mModule = LoadLibraryA(path.c_str());
        if (mModule != nullptr)
            Reset();
        Register();
    }
    ~HostedPlugin()
    {
        mContext.GetTrackList()->RemoveAll();
        UnloadHostedPlugins();
        ClearHostedParamDescriptions();
        if (mModule != nullptr)
            FreeLibrary(mModule);
    }
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    bool Loaded() const { return mModule != nullptr; }
    // The registration, made again: the plug-in's parameters are then set up afresh.
    bool Register()
    {
        mContext.GetTrackList()->RemoveAll();
        UnloadHostedPlugins();
        ClearHostedParamDescriptions();
        HostedPluginRegistration r{kId, mPath.c_str(), "Fake Invert", "ZF Invert", "EntryPointFunc", 0x1234u};
        return RegisterHostedPlugin(r);
    }
    // A handler bound to the plug-in, owned by a new filter track of the effect.
    std::unique_ptr<AEPluginHandler> NewHandler()
    {
        BaseTrack* owner = mContext.GetTrackList()->CreateTrack('filt', int8_t(kOwnerNumber), 1);
        std::unique_ptr<AEPluginHandler> handler(new AEPluginHandler(&mHost, owner, kId));
        handler->LoadPlugin();
        return handler;
    }
    KeyFrameList* Keys() { return mContext.GetTrackList()->GetKeyFrameListOf(1); }
    void AddParam(const PF_ParamDef& def) { Call<void(PF_CALL*)(const PF_ParamDef*)>("FakeAddParam")(&def); }
    void Reset() { Call<void(PF_CALL*)()>("FakeReset")(); }

    // One of the stand-in's control functions (every one is there while the module is loaded).
    template <typename F>
    F Call(const char* name) const
    {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(mModule, name)));
    }

private:
    Host& mHost;
    std::string mPath;
    EffectContext mContext;
    HMODULE mModule = nullptr;
};

inline PF_ParamDef NamedDef(int32_t type, const char* name)
{
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = type;
    std::strncpy(def.name, name, sizeof def.name - 1);
    def.uu.id = 100 + type;
    return def;
}

// Stored handler records: the record of a handler of the plug-in with one slider, mutated. A read
// may refuse it (an error word or LException); it must never read past it.
class HostedRecords {
public:
    explicit HostedRecords(Host& host, HostedPlugin& plugin) : mHost(host)
    {
        plugin.Reset();
        plugin.AddParam(NamedDef(PF_Param_SLIDER, "A"));
        plugin.Register();
        std::unique_ptr<AEPluginHandler> source = plugin.NewHandler();
        source->GetParamCount();
        mSeed = WrittenBytes([&source](Stream& out) { source->Write(out); });
    }
    const Bytes& Seed() const { return mSeed; }

    Outcome Read(const Bytes& bytes)
    {
        AEPluginHandler handler(&mHost, nullptr, HostedPlugin::kId);
        StreamInPointer<BigEndian> in(mGuard.Place(bytes), int32_t(bytes.size()));
        in.SetVersion(76);
        try {
            handler.Read(in);
        } catch (const LException&) {
            return kRefused;  // a refusal by exception is a clean one
        }
        if (in.GetBytesLeft() < 0)
            return kFault;
        return in.GetError() == noErr ? kTaken : kRefused;
    }

    Stats Run(uint64_t iterations, double seconds, uint32_t seed)
    {
        return MutationLoop("hosted records", {mSeed}, iterations, seconds, seed,
                            [this](const Bytes& bytes) { return Read(bytes); });
    }

private:
    Host& mHost;
    GuardedBuffer mGuard;
    Bytes mSeed;
};

// Definitions the plug-in declares at its parameter set-up, every byte random but the type (and a
// popup's choice text): the handler lists, names and builds menus for them, then renders a frame
// with them. The list holds them all; names stay within a control's label.
class HostedDefinitions {
public:
    HostedDefinitions(Host& host, HostedPlugin& plugin) : mHost(host), mPlugin(plugin)
    {
        const Rect bounds = {0, 0, 3, 4};
        mFrame.SetBounds(bounds);
    }

    Outcome Step(Random& r)
    {
        static const char* const kChoices[] = {"", "a", "a|b|c", "||", "only"};
        mPlugin.Reset();
        const int count = 1 + int(r.Below(12));
        for (int i = 0; i < count; ++i) {
            PF_ParamDef def;
            uint8_t* raw = reinterpret_cast<uint8_t*>(&def);
            for (size_t b = 0; b < sizeof def; ++b)
                raw[b] = uint8_t(r.Next());
            def.param_type = int32_t(r.Below(10)) - 1;
            if (def.param_type == PF_Param_POPUP)
                def.u.pd.choices = kChoices[r.Below(5)];
            mPlugin.AddParam(def);
        }
        if (!mPlugin.Register())
            return kFault;
        try {
            std::unique_ptr<AEPluginHandler> handler = mPlugin.NewHandler();
            if (handler->GetParamCount() != uint32_t(count + 1))
                return kFault;
            for (uint32_t i = 0; i < uint32_t(count + 1); ++i) {
                PF_ParamDef def;
                handler->GetParamEntry(i, def);
                Str255 name;
                handler->GetParamName(uint32_t(def.uu.id), name);
                if (name[0] > 34)
                    return kFault;
                if (def.param_type == PF_Param_POPUP)
                    DeleteNativeMenu(handler->BuildPopupMenu(uint32_t(def.uu.id)));
            }
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    mFrame.PixelRow(y)[x] = r.Next();
            handler->Apply(&mFrame, mPlugin.Keys());
        } catch (const LException&) {
            return kFault;
        }
        return kTaken;
    }

    Stats Run(uint64_t iterations, double seconds, uint32_t seed)
    {
        return Loop("hosted definitions", iterations, seconds, seed, [this](Random& r) { return Step(r); });
    }

private:
    Host& mHost;
    HostedPlugin& mPlugin;
    PixWorld mFrame;
};

// Worlds with random fields, over a buffer big enough for any world the callbacks accept, handed
// to the blend, fill, iterate, sample and copy callbacks. A world they cannot use is refused.
class HostedWorlds {
public:
    explicit HostedWorlds(HostedPlugin& plugin) : mBuffer(200 * 41, 0x33)
    {
        plugin.Reset();
        plugin.Register();
        mHandler = plugin.NewHandler();
    }

    Outcome Step(Random& r)
    {
        PF_EffectWorld a, b, c;
        RandomWorld(r, a);
        RandomWorld(r, b);
        RandomWorld(r, c);
        const PF_Rect rect{int16_t(int(r.Below(80)) - 20), int16_t(int(r.Below(80)) - 20),
                           int16_t(int(r.Below(80)) - 20), int16_t(int(r.Below(80)) - 20)};
        PF_SampPB pb;
        std::memset(&pb, 0, sizeof pb);
        pb.src = &a;
        pb.x_radius = int32_t(r.Next());
        pb.area = r.Below(4) == 0 ? int32_t(r.Next()) : 0;
        PF_Pixel out;
        AEPluginHandler* handler = mHandler.get();
        PF_Err result = 0;
        switch (r.Below(6)) {
        case 0:
            result = AEBlend(handler, &a, &b, int32_t(r.Next()), &c);
            break;
        case 1:
            result = AEFill(handler, nullptr, &rect, &a);
            break;
        case 2:
            result = AEIterate(nullptr, 0, 0, &a, &rect, nullptr,
                               [](void*, int32_t, int32_t, PF_Pixel*, PF_Pixel* o) -> PF_Err {
                                   o->alpha = 1;
                                   return 0;
                               },
                               &b);
            break;
        case 3:
            result = AESubpixelSample(handler, int32_t(r.Next()), int32_t(r.Next()), &pb, &out);
            break;
        case 4:
            result = AEAreaSample(handler, int32_t(r.Below(60 << 16)) - (10 << 16),
                                  int32_t(r.Below(60 << 16)) - (10 << 16), &pb, &out);
            break;
        default: {
            PF_Rect other = rect;
            result = AECopy(handler, &a, &b, r.Below(2) ? &other : nullptr, nullptr);
            break;
        }
        }
        return result == 0 ? kTaken : kRefused;
    }

    Stats Run(uint64_t iterations, double seconds, uint32_t seed)
    {
        return Loop("hosted worlds", iterations, seconds, seed, [this](Random& r) { return Step(r); });
    }

private:
    void RandomWorld(Random& r, PF_EffectWorld& w)
    {
        std::memset(&w, 0, sizeof w);
        w.data = reinterpret_cast<PF_Pixel*>(r.Below(8) ? mBuffer.data() : nullptr);
        w.width = int32_t(r.Below(46)) - 5;
        w.height = int32_t(r.Below(46)) - 5;
        w.rowbytes = int32_t(r.Below(251)) - 50;
    }

    std::vector<uint8_t> mBuffer;
    std::unique_ptr<AEPluginHandler> mHandler;
};

}  // namespace fuzz
