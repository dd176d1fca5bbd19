// A stand-in hosted filter plug-in for the tests: logs the commands it receives, adds the
// parameters it is given, answers chosen errors and out flags, calls callbacks and keeps what they
// answered, and counts how often the system attached it. Its render inverts red, green and blue of
// the input layer into the output (mode 0), copies the input unchanged (mode 1), adds the value
// of its parameter 1 (a slider) to red, green and blue (mode 2), or paints red, green and blue in
// the colour of its parameter 1 (mode 3). It can also add a parameter after
// its set-up (at its first render), and wait for a thread of its own at its global set-down, which
// never ends while the caller holds the loader lock.
// With ZFX_FAKE_AE_PAGE set in its environment and no parameters given, it declares a page of its
// own for the editor's demonstration: a pop-up "Channels" choosing which of red, green and blue
// mode 0 inverts, a slider, a colour and a check box "Bypass" that turns the inversion off (a
// setting the effect never stored reads as 0, so the inversion is on unless asked otherwise).
#include "sdk/aefx/AEPluginInterface.h"

#include <windows.h>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kMaxLog = 256;
constexpr int kMaxParams = 160;

struct FakeState {
    int log[kMaxLog];
    int logCount;
    PF_Err failures[16];
    int32_t outFlags[16];
    PF_ParamDef params[kMaxParams];
    int paramCount;
    int renderMode;
    void* globalData;
    // What the last render saw.
    PF_Pixel firstInput;
    PF_ParamDef rendered[kMaxParams];
    int renderedCount;
    PF_Err checkoutPastEnd;
    char pluginPath[MAX_PATH + 8];
    int addLateParam;
    PF_Err lateAddResult;
    int setdownThread;
    int setdownThreadRan;
    int32_t inWidth;
    int32_t inHeight;
    int32_t serial;
    void* globalSeen;
    // Per command: a message to return (kind 1 the text, kind 2 the whole field without a
    // terminator), sequence data to return, and the sequence data the command arrived with.
    int messageKind[16];
    char message[16][256];
    int sequenceSet[16];
    void* sequenceOut[16];
    void* sequenceSeen[16];
};

FakeState gState;
int gAttachCount = 0;
// The demonstration page's parameters, after the input layer.
bool gPageParams = false;
const char kChannelChoices[] = "All|Red only|Green only|Blue only";

PF_ParamDef PageParam(int32_t type, const char* name)
{
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = type;
    std::strncpy(def.name, name, sizeof def.name - 1);
    return def;
}

void AddPageParams()
{
    PF_ParamDef channels = PageParam(PF_Param_POPUP, "Channels");
    channels.u.pd.num_choices = 4;
    channels.u.pd.dephault = 1;
    channels.u.pd.choices = kChannelChoices;
    PF_ParamDef lift = PageParam(PF_Param_SLIDER, "Lift");
    lift.u.sd.valid_min = lift.u.sd.slider_min = -100;
    lift.u.sd.valid_max = lift.u.sd.slider_max = 100;
    PF_ParamDef tint = PageParam(PF_Param_COLOR, "Tint");
    tint.u.cd.dephault = PF_Pixel{255, 255, 255, 255};
    PF_ParamDef bypass = PageParam(PF_Param_CHECKBOX, "Bypass");
    for (const PF_ParamDef& def : {channels, lift, tint, bypass})
        if (gState.paramCount < kMaxParams)
            gState.params[gState.paramCount++] = def;
    gPageParams = true;
}

void Log(PF_Cmd cmd)
{
    if (gState.logCount < kMaxLog)
        gState.log[gState.logCount++] = cmd;
}

void RenderFrame(PF_InData* in, PF_ParamDef* params[], PF_LayerDef* output)
{
    const PF_LayerDef& input = params[0]->u.ld;
    gState.firstInput = input.data[0];
    gState.inWidth = in->width;
    gState.inHeight = in->height;
    gState.serial = in->serial_num;
    gState.globalSeen = in->global_data;
    gState.renderedCount = in->num_params < kMaxParams ? in->num_params : kMaxParams;
    for (int i = 0; i < gState.renderedCount; ++i)
        in->inter.checkout_param(in->effect_ref, i, in->current_time, 1, in->time_scale, &gState.rendered[i]);
    PF_ParamDef scratch;
    std::memset(&scratch, 0x5A, sizeof scratch);
    gState.checkoutPastEnd = in->inter.checkout_param(in->effect_ref, in->num_params, 0, 1, 30, &scratch);
    std::memset(gState.pluginPath, 0x7F, sizeof gState.pluginPath);
    in->utils->get_platform_data(in->effect_ref, PF_PlatData_PLUGIN_PATH, gState.pluginPath);
    const int32_t width = input.width < output->width ? input.width : output->width;
    const int32_t height = input.height < output->height ? input.height : output->height;
    const int32_t lift = in->num_params > 1 && params[1]->param_type == PF_Param_SLIDER ? params[1]->u.sd.value : 0;
    const bool paint = gState.renderMode == 3 && in->num_params > 1 && params[1]->param_type == PF_Param_COLOR;
    if (gState.addLateParam) {
        PF_ParamDef late;
        std::memset(&late, 0, sizeof late);
        late.param_type = PF_Param_SLIDER;
        gState.lateAddResult = in->inter.add_param(in->effect_ref, -1, &late);
    }
    // The page's pop-up (1 all, 2 red, 3 green, 4 blue) and check box choose what is inverted.
    int32_t channels = 1, bypass = 0;
    if (gPageParams && in->num_params > 4 && params[1]->param_type == PF_Param_POPUP &&
        params[4]->param_type == PF_Param_CHECKBOX) {
        channels = params[1]->u.pd.value;
        bypass = params[4]->u.bd.value;
    }
    const bool invertRed = bypass == 0 && (channels == 1 || channels == 2);
    const bool invertGreen = bypass == 0 && (channels == 1 || channels == 3);
    const bool invertBlue = bypass == 0 && (channels == 1 || channels == 4);
    for (int32_t y = 0; y < height; ++y) {
        const PF_Pixel* from = reinterpret_cast<const PF_Pixel*>(reinterpret_cast<const char*>(input.data) + y * input.rowbytes);
        PF_Pixel* to = reinterpret_cast<PF_Pixel*>(reinterpret_cast<char*>(output->data) + y * output->rowbytes);
        for (int32_t x = 0; x < width; ++x) {
            PF_Pixel p = from[x];
            if (gState.renderMode == 0) {
                if (invertRed)
                    p.red = uint8_t(255 - p.red);
                if (invertGreen)
                    p.green = uint8_t(255 - p.green);
                if (invertBlue)
                    p.blue = uint8_t(255 - p.blue);
            } else if (gState.renderMode == 2) {
                auto add = [lift](uint8_t c) {
                    const int32_t v = int32_t(c) + lift;
                    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
                };
                p.red = add(p.red);
                p.green = add(p.green);
                p.blue = add(p.blue);
            } else if (paint) {
                p.red = params[1]->u.cd.value.red;
                p.green = params[1]->u.cd.value.green;
                p.blue = params[1]->u.cd.value.blue;
            }
            to[x] = p;
        }
    }
}

DWORD WINAPI SetdownThread(void*)
{
    gState.setdownThreadRan = 1;
    return 0;
}

}  // namespace

extern "C" {

__declspec(dllexport) PF_Err PF_CALL EntryPointFunc(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[],
                                                    PF_LayerDef* output, void* extra)
{
    Log(cmd);
    if (cmd >= 0 && cmd < 16) {
        out->out_flags |= gState.outFlags[cmd];
        gState.sequenceSeen[cmd] = in->sequence_data;
        if (gState.sequenceSet[cmd])
            out->sequence_data = static_cast<PF_Handle>(gState.sequenceOut[cmd]);
        if (gState.messageKind[cmd] == 1)
            std::memcpy(out->return_msg, gState.message[cmd], sizeof out->return_msg);
        else if (gState.messageKind[cmd] == 2)
            std::memset(out->return_msg, 'M', sizeof out->return_msg);
    }
    if (cmd >= 0 && cmd < 16 && gState.failures[cmd] != 0)
        return gState.failures[cmd];
    switch (cmd) {
    case PF_Cmd_GLOBAL_SETUP:
        out->global_data = static_cast<PF_Handle>(gState.globalData);
        break;
    case PF_Cmd_PARAMS_SETUP: {
        char page[8] = {};
        if (gState.paramCount == 0 && GetEnvironmentVariableA("ZFX_FAKE_AE_PAGE", page, sizeof page) > 0)
            AddPageParams();
        for (int i = 0; i < gState.paramCount; ++i)
            in->inter.add_param(in->effect_ref, -1, &gState.params[i]);
        break;
    }
    case PF_Cmd_RENDER:
        RenderFrame(in, params, output);
        break;
    case PF_Cmd_GLOBAL_SETDOWN:
        if (gState.setdownThread) {
            // A thread cannot start while another holds the loader lock: under it, this waits for good.
            HANDLE thread = CreateThread(nullptr, 0, SetdownThread, nullptr, 0, nullptr);
            if (thread != nullptr) {
                WaitForSingleObject(thread, INFINITE);
                CloseHandle(thread);
            }
        }
        break;
    default:
        break;
    }
    return PF_Err_NONE;
}

__declspec(dllexport) void PF_CALL FakeReset()
{
    std::memset(&gState, 0, sizeof gState);
    gPageParams = false;
}
__declspec(dllexport) int PF_CALL FakeLogCount() { return gState.logCount; }
__declspec(dllexport) int PF_CALL FakeLogAt(int i) { return i >= 0 && i < gState.logCount ? gState.log[i] : -1; }
__declspec(dllexport) void PF_CALL FakeClearLog() { gState.logCount = 0; }
__declspec(dllexport) void PF_CALL FakeSetFailure(int cmd, PF_Err error)
{
    if (cmd >= 0 && cmd < 16)
        gState.failures[cmd] = error;
}
__declspec(dllexport) void PF_CALL FakeSetOutFlags(int cmd, int32_t flags)
{
    if (cmd >= 0 && cmd < 16)
        gState.outFlags[cmd] = flags;
}
// A null text returns the whole message field filled, with no terminator.
__declspec(dllexport) void PF_CALL FakeSetMessage(int cmd, const char* text)
{
    if (cmd < 0 || cmd >= 16)
        return;
    gState.messageKind[cmd] = text == nullptr ? 2 : 1;
    if (text != nullptr) {
        std::memset(gState.message[cmd], 0, sizeof gState.message[cmd]);
        std::strncpy(gState.message[cmd], text, sizeof gState.message[cmd] - 1);
    }
}
__declspec(dllexport) void PF_CALL FakeSetSequenceData(int cmd, void* data)
{
    if (cmd >= 0 && cmd < 16) {
        gState.sequenceSet[cmd] = 1;
        gState.sequenceOut[cmd] = data;
    }
}
__declspec(dllexport) void* PF_CALL FakeSequenceSeen(int cmd) { return cmd >= 0 && cmd < 16 ? gState.sequenceSeen[cmd] : nullptr; }
__declspec(dllexport) void PF_CALL FakeAddParam(const PF_ParamDef* def)
{
    if (gState.paramCount < kMaxParams)
        gState.params[gState.paramCount++] = *def;
}
__declspec(dllexport) void PF_CALL FakeSetRenderMode(int mode) { gState.renderMode = mode; }
__declspec(dllexport) void PF_CALL FakeSetGlobalData(void* data) { gState.globalData = data; }
__declspec(dllexport) int PF_CALL FakeAttachCount() { return gAttachCount; }
__declspec(dllexport) void PF_CALL FakeFirstInput(PF_Pixel* out) { *out = gState.firstInput; }
__declspec(dllexport) int PF_CALL FakeRenderedParam(int i, PF_ParamDef* out)
{
    if (i < 0 || i >= gState.renderedCount)
        return 0;
    *out = gState.rendered[i];
    return 1;
}
__declspec(dllexport) PF_Err PF_CALL FakeCheckoutPastEnd() { return gState.checkoutPastEnd; }
__declspec(dllexport) void PF_CALL FakeSetAddLateParam(int on) { gState.addLateParam = on; }
__declspec(dllexport) PF_Err PF_CALL FakeLateAddResult() { return gState.lateAddResult; }
__declspec(dllexport) void PF_CALL FakeSetSetdownThread(int on) { gState.setdownThread = on; }
__declspec(dllexport) int PF_CALL FakeSetdownThreadRan() { return gState.setdownThreadRan; }
__declspec(dllexport) const char* PF_CALL FakePluginPath() { return gState.pluginPath; }
__declspec(dllexport) void PF_CALL FakeRenderSize(int32_t* width, int32_t* height, int32_t* serial, void** global)
{
    *width = gState.inWidth;
    *height = gState.inHeight;
    *serial = gState.serial;
    *global = gState.globalSeen;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        ++gAttachCount;
    return TRUE;
}
