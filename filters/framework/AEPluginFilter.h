// The filter of a number without a catalogue row: a slot for the hosted plug-in whose module id is
// that number. Its block in the saved effect is the parameter block followed by the plug-in block:
//   int16 version (76; 1 to 76 read); the handler's record.
// A module id under which no plug-in is registered is no error: the slot keeps an unbound handler,
// saves and loads its blocks and leaves the frame as it is.
#pragma once
#include "engine/BaseFilter.h"
#include "filters/framework/PluginFilterHandler.h"
#include <memory>

class AEPluginFilter : public BaseFilter {
public:
    static constexpr int16_t kBlockVersion = 76;
    static constexpr int16_t kPagesId = 3600;

    // With a stream: both blocks are read from it. Without: the handler looks for its plug-in.
    AEPluginFilter(Host* host, Stream* stream, BaseTrack* owner, uint8_t moduleId);
    ~AEPluginFilter() override;

    // The frame goes through the bound plug-in; unbound, it stays as it is.
    void Render() override;
    int16_t GetParamPagesID() override { return kPagesId; }
    void GetName(Str255 out) override;  // the plug-in's name
    void ReadStream(Stream& stream) override;
    void WriteStream(Stream& stream) override;

    PluginFilterHandler& GetHandler() { return *mHandler; }
    uint8_t GetModuleId() const { return mModuleId; }

private:
    void ReadPluginBlock(Stream& stream);

    uint8_t mModuleId;
    std::unique_ptr<PluginFilterHandler> mHandler;
};
