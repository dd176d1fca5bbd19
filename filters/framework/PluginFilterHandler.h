// What the plug-in filter slot asks of the object that loads and talks to one hosted plug-in. The
// plug-in host installs its maker at load; until then every slot gets the unbound stand-in, which
// knows no plug-in and keeps the saved record it was given.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>

class BaseTrack;
class Host;
class KeyFrameList;
class PixWorld;
class Stream;

class PluginFilterHandler {
public:
    static constexpr int16_t kRecordVersion = 42;

    virtual ~PluginFilterHandler() {}
    // Finds the plug-in registered under the module id; throws LException 'asrt' when there is none.
    virtual void LoadPlugin() = 0;
    // The handler's record: int16 version 42 first; another version sets the stream's error word to 5.
    virtual void Read(Stream& stream) = 0;
    virtual void Write(Stream& stream) = 0;
    // The registered name; "Plugin Filter" while no plug-in is bound.
    virtual void GetPluginName(Str255 out) = 0;
    // Renders the frame in place through the plug-in, its parameters from keys; nothing unbound.
    virtual void Apply(PixWorld* frame, KeyFrameList* keys) {}
};

typedef PluginFilterHandler* (*PluginFilterHandlerMaker)(Host* host, BaseTrack* track, uint8_t moduleId);

// Null puts the stand-in back.
void InstallPluginFilterHandlerMaker(PluginFilterHandlerMaker maker);
// A new handler from the installed maker; the memory exception when memory is out.
PluginFilterHandler* MakePluginFilterHandler(Host* host, BaseTrack* track, uint8_t moduleId);

// The stand-in: bound to nothing; its record is the version and the saved plug-in identity, kept
// as it was read so that a slot saves what it loaded.
class UnboundPluginHandler : public PluginFilterHandler {
public:
    explicit UnboundPluginHandler(uint8_t moduleId) : mModuleId(moduleId) { mIdentity[0] = 0; }

    void LoadPlugin() override;
    void Read(Stream& stream) override;
    void Write(Stream& stream) override;
    void GetPluginName(Str255 out) override;

    uint8_t GetModuleId() const { return mModuleId; }

private:
    uint8_t mModuleId;
    Str255 mIdentity;
};
