/*
 * Builds one static table of the functions a hosted plug-in may call and hands out references into
 * it. The slots mix image and colour callbacks from their own files, thin wrappers over the C
 * library, stubs that only report success, and the parameter, handle and platform-data callbacks
 * defined here. A call that needs the plug-in's state brings back an opaque ref, which is turned
 * into the AEPluginHandler that does the work. The handle callbacks take no ref; an incoming
 * handle is checked with IsOwnMemHandle before it is used.
 */
#include "aehost/AECallbackTable.h"

#include "aehost/AEColorCallbacks.h"
#include "aehost/AEImageCallbacks.h"
#include "aehost/AEPluginHandler.h"
#include "aehost/CallbackBoundary.h"
#include "port/MemoryHandles.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The cast checks nothing: ref must hold an AEPluginHandler pointer or null. Null passes through,
// so each caller tests the result first.
AEPluginHandler* HandlerOf(PF_ProgPtr ref)
{
    return static_cast<AEPluginHandler*>(ref);
}

// Callbacks that do nothing; out-arguments stay as the caller had them.
PF_Err PF_CALL CheckinParam(PF_ProgPtr, PF_ParamDef*) { return RunGuardedCallback([] { return PF_Err_NONE; }); }
PF_Err PF_CALL Abort(PF_ProgPtr) { return RunGuardedCallback([] { return PF_Err_NONE; }); }
PF_Err PF_CALL Progress(PF_ProgPtr, int32_t, int32_t) { return RunGuardedCallback([] { return PF_Err_NONE; }); }
PF_Err PF_CALL RegisterUi(PF_ProgPtr, void*) { return RunGuardedCallback([] { return PF_Err_NONE; }); }
PF_Err PF_CALL CheckoutLayerAudio(PF_ProgPtr, int32_t, int32_t, int32_t, uint32_t, void**)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
PF_Err PF_CALL CheckinLayerAudio(PF_ProgPtr, void*) { return RunGuardedCallback([] { return PF_Err_NONE; }); }
PF_Err PF_CALL GetAudioData(PF_ProgPtr, void*, void**, int32_t*) { return RunGuardedCallback([] { return PF_Err_NONE; }); }
// Serves both begin_sampling and end_sampling. The samplers read all they need from the PF_SampPB
// of each call, so there is no state to set up or tear down between the two.
PF_Err PF_CALL Sampling(PF_ProgPtr, int32_t, int32_t, PF_SampPB*) { return RunGuardedCallback([] { return PF_Err_NONE; }); }
PF_Err PF_CALL GetBatchFunc(PF_ProgPtr, int32_t, int32_t, const PF_SampPB*, void**)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
PF_Err PF_CALL CompositeRect(PF_ProgPtr, PF_Rect*, int32_t, PF_EffectWorld*, int32_t, int32_t, int32_t, int32_t,
                             PF_EffectWorld*)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
PF_Err PF_CALL Convolve(PF_ProgPtr, PF_EffectWorld*, const PF_Rect*, int32_t, int32_t, void*, void*, void*, void*,
                        PF_EffectWorld*)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
PF_Err PF_CALL GaussianKernel(PF_ProgPtr, double, int32_t, double, int32_t*, void*)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
PF_Err PF_CALL Premultiply(PF_ProgPtr, int32_t, PF_EffectWorld*) { return RunGuardedCallback([] { return PF_Err_NONE; }); }
PF_Err PF_CALL PremultiplyColor(PF_ProgPtr, PF_EffectWorld*, const PF_Pixel*, int32_t, PF_EffectWorld*)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
PF_Err PF_CALL IterateOrigin(PF_InData*, int32_t, int32_t, PF_EffectWorld*, const PF_Rect*, const void*, void*,
                             PF_IteratePixelFunc, PF_EffectWorld*)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
PF_Err PF_CALL IterateLut(PF_InData*, int32_t, int32_t, PF_EffectWorld*, const PF_Rect*, uint8_t*, uint8_t*, uint8_t*,
                          uint8_t*, PF_EffectWorld*)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
PF_Err PF_CALL TransferRect(PF_ProgPtr, int32_t, int32_t, int32_t, const PF_Rect*, const PF_EffectWorld*, const void*,
                            const void*, int32_t, int32_t, PF_EffectWorld*)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
PF_Err PF_CALL TransformWorld(PF_ProgPtr, int32_t, int32_t, int32_t, const PF_EffectWorld*, const void*, const void*,
                              const void*, int32_t, int32_t, const PF_Rect*, PF_EffectWorld*)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
// AEHostLockHandle keeps no lock count, so there is nothing to undo, and unlocking does not
// invalidate the pointer it returned.
void PF_CALL HostUnlockHandle(PF_Handle) {}
PF_Err PF_CALL GetCallbackAddr(PF_ProgPtr, int32_t, int32_t, int32_t, void**)
{
    return RunGuardedCallback([] { return PF_Err_NONE; });
}
PF_Err PF_CALL App(PF_ProgPtr, int32_t, ...) { return RunGuardedCallback([] { return PF_Err_NONE; }); }

// These wrappers give each slot the PF_CALL convention and one fixed signature, as the std names
// are overloaded. Domain trouble comes back as a value, not an exception: LibSqrt(-1) gives a NaN.
double PF_CALL LibAtan(double x) { return std::atan(x); }
double PF_CALL LibAtan2(double y, double x) { return std::atan2(y, x); }
double PF_CALL LibCeil(double x) { return std::ceil(x); }
double PF_CALL LibCos(double x) { return std::cos(x); }
double PF_CALL LibExp(double x) { return std::exp(x); }
double PF_CALL LibFabs(double x) { return std::fabs(x); }
double PF_CALL LibFloor(double x) { return std::floor(x); }
double PF_CALL LibFmod(double x, double y) { return std::fmod(x, y); }
double PF_CALL LibHypot(double x, double y) { return std::hypot(x, y); }
double PF_CALL LibLog(double x) { return std::log(x); }
double PF_CALL LibLog10(double x) { return std::log10(x); }
double PF_CALL LibPow(double x, double y) { return std::pow(x, y); }
double PF_CALL LibSin(double x) { return std::sin(x); }
double PF_CALL LibSqrt(double x) { return std::sqrt(x); }
double PF_CALL LibTan(double x) { return std::tan(x); }
double PF_CALL LibAsin(double x) { return std::asin(x); }
double PF_CALL LibAcos(double x) { return std::acos(x); }
char* PF_CALL LibStrcpy(char* to, const char* from) { return std::strcpy(to, from); }

AECallbackTable BuildTable()
{
    AECallbackTable t;
    // Zeroing first makes a slot that is not assigned below a null pointer instead of a stray
    // stack value.
    std::memset(&t, 0, sizeof t);
    PF_InteractCallbacks& i = t.inter;
    i.checkout_param = AECheckoutParam;
    i.checkin_param = CheckinParam;
    i.add_param = AEAddParam;
    i.abort = Abort;
    i.progress = Progress;
    i.register_ui = RegisterUi;
    i.checkout_layer_audio = CheckoutLayerAudio;
    i.checkin_layer_audio = CheckinLayerAudio;
    i.get_audio_data = GetAudioData;
    PF_UtilCallbacks& u = t.utils;
    u.begin_sampling = Sampling;
    u.subpixel_sample = AESubpixelSample;
    u.area_sample = AEAreaSample;
    u.get_batch_func = GetBatchFunc;
    u.end_sampling = Sampling;
    u.composite_rect = CompositeRect;
    u.blend = AEBlend;
    u.convolve = Convolve;
    u.copy = AECopy;
    u.fill = AEFill;
    u.gaussian_kernel = GaussianKernel;
    u.iterate = AEIterate;
    u.premultiply = Premultiply;
    u.premultiply_color = PremultiplyColor;
    u.new_world = AENewWorld;
    u.dispose_world = AEDisposeWorld;
    u.iterate_origin = IterateOrigin;
    u.iterate_lut = IterateLut;
    u.transfer_rect = TransferRect;
    u.transform_world = TransformWorld;
    u.host_new_handle = AEHostNewHandle;
    u.host_lock_handle = AEHostLockHandle;
    u.host_unlock_handle = HostUnlockHandle;
    u.host_dispose_handle = AEHostDisposeHandle;
    u.get_callback_addr = GetCallbackAddr;
    u.app = App;
    PF_ANSICallbacks& a = u.ansi;
    a.atan = LibAtan;
    a.atan2 = LibAtan2;
    a.ceil = LibCeil;
    a.cos = LibCos;
    a.exp = LibExp;
    a.fabs = LibFabs;
    a.floor = LibFloor;
    a.fmod = LibFmod;
    a.hypot = LibHypot;
    a.log = LibLog;
    a.log10 = LibLog10;
    a.pow = LibPow;
    a.sin = LibSin;
    a.sqrt = LibSqrt;
    a.tan = LibTan;
    // Stored directly, unlike its neighbours: a wrapper could not pass its variable arguments on
    // to sprintf.
    a.sprintf = std::sprintf;
    a.strcpy = LibStrcpy;
    a.asin = LibAsin;
    a.acos = LibAcos;
    PF_ColorCallbacks& c = u.colorCB;
    c.RGBtoHLS = AERGBtoHLS;
    c.HLStoRGB = AEHLStoRGB;
    c.RGBtoYIQ = AERGBtoYIQ;
    c.YIQtoRGB = AEYIQtoRGB;
    c.Luminance = AELuminance;
    c.Hue = AEHue;
    c.Lightness = AELightness;
    c.Saturation = AESaturation;
    u.get_platform_data = AEGetPlatformData;
    u.host_get_handle_size = AEHostGetHandleSize;
    return t;
}

// The drive and folder of a path, with its last separator.
std::string FolderOf(const char* path)
{
    const std::string text = path;
    // Both separators count and the last one wins: C:\fx/glow.aex gives C:\fx/. A bare file name
    // has none and gives an empty string.
    const size_t cut = text.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
}

}  // namespace

// The local static is built on the first call, and the language makes other threads wait until it
// is complete. Later calls return the same object, so pointers into it can be kept.
const AECallbackTable& GetAECallbackTable()
{
    static const AECallbackTable table = BuildTable();
    return table;
}

const PF_InteractCallbacks& GetAEInteractCallbacks()
{
    return GetAECallbackTable().inter;
}

// Only the pointer type loses its const here. The table itself is a const object, so a write
// through this pointer would be undefined behaviour.
PF_UtilCallbacks* GetAEUtilCallbacks()
{
    return const_cast<PF_UtilCallbacks*>(&GetAECallbackTable().utils);
}

PF_Err PF_CALL AECheckoutParam(PF_ProgPtr ref, int32_t index, int32_t time, int32_t step, uint32_t scale,
                               PF_ParamDef* param)
{
    return RunGuardedCallback([&] {
        AEPluginHandler* handler = HandlerOf(ref);
        if (handler == nullptr)
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        // The explicit PF_Err gives both returns the same type, which a lambda with a deduced
        // return type needs.
        return PF_Err(handler->CheckoutParam(index, time, step, scale, param));
    });
}

PF_Err PF_CALL AEAddParam(PF_ProgPtr ref, int32_t index, PF_ParamDef* def)
{
    return RunGuardedCallback([&] {
        AEPluginHandler* handler = HandlerOf(ref);
        if (handler == nullptr || def == nullptr)
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        return PF_Err(handler->AddParam(index, *def));
    });
}

// The codes returned inside the guard are dropped, so the handle is the only answer. It is set
// last, and an earlier exit leaves it null.
PF_Handle PF_CALL AEHostNewHandle(uint32_t size)
{
    PF_Handle result = nullptr;
    RunGuardedCallback([&] {
        // The size is cast to a signed 32-bit number below. A request of 2147483648 bytes would
        // turn negative there, so it is refused first.
        if (size > uint32_t(INT32_MAX))
            return PF_Err_OUT_OF_MEMORY;
        Handle handle = NewMemHandle(int32_t(size));
        // A record without memory behind it is no handle.
        if (handle != nullptr && handle->data == nullptr && size != 0) {
            // The record still has to be released although its data is missing. A request for 0
            // bytes skips this branch and keeps its record.
            DisposeMemHandle(handle);
            handle = nullptr;
        }
        result = reinterpret_cast<PF_Handle>(handle);
        return PF_Err_NONE;
    });
    return result;
}

// PF_Handle and Handle name the same address, so one dereference yields the data pointer; this
// relies on that pointer being the first field of the record. A handle that is not the engine's
// gives null.
void* PF_CALL AEHostLockHandle(PF_Handle handle)
{
    void* data = nullptr;
    RunGuardedCallback([&] {
        // Only handles of our own are read through.
        if (IsOwnMemHandle(handle))
            data = *handle;
        return PF_Err_NONE;
    });
    return data;
}

// A handle that is not the engine's is left alone, silently, as the slot returns void. Pointers
// obtained from AEHostLockHandle must not be used after this call.
void PF_CALL AEHostDisposeHandle(PF_Handle handle)
{
    RunGuardedCallback([&] {
        if (IsOwnMemHandle(handle))
            DisposeMemHandle(reinterpret_cast<Handle>(handle));
        return PF_Err_NONE;
    });
}

uint32_t PF_CALL AEHostGetHandleSize(PF_Handle handle)
{
    uint32_t size = 0;
    RunGuardedCallback([&] {
        if (IsOwnMemHandle(handle))
            size = uint32_t(GetMemHandleSize(reinterpret_cast<Handle>(handle)));
        return PF_Err_NONE;
    });
    return size;
}

// The selector decides how many bytes are written, and data must have that room: 4 for the main
// window, up to 256 for the two folder selectors and up to MAX_PATH for the plug-in path. An
// unknown selector succeeds and leaves data untouched.
PF_Err PF_CALL AEGetPlatformData(PF_ProgPtr ref, int32_t which, void* data)
{
    return RunGuardedCallback([&] {
        if (data == nullptr)
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        // Answered before the handler is looked up, so this selector works with a null ref too.
        if (which == PF_PlatData_MAIN_WND) {
            std::memset(data, 0, 4);
            return PF_Err_NONE;
        }
        if (which != PF_PlatData_EXE_FILE_PATH && which != PF_PlatData_RES_FILE_PATH &&
            which != PF_PlatData_PLUGIN_PATH)
            return PF_Err_NONE;
        AEPluginHandler* handler = HandlerOf(ref);
        if (handler == nullptr)
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        FileSpec file;
        handler->GetPluginFile(file);
        std::string text = which == PF_PlatData_PLUGIN_PATH ? std::string(file.GetPath()) : FolderOf(file.GetPath());
        // Registered paths are shorter than MAX_PATH; the text always ends in a zero.
        if (text.size() > 255 && which != PF_PlatData_PLUGIN_PATH)
            text.resize(255);
        // A folder has already been cut to 255 characters, so this limit matters only to the
        // plug-in path: with MAX_PATH at 260 it keeps 259 characters, and the zero makes 260.
        if (text.size() > MAX_PATH - 1)
            text.resize(MAX_PATH - 1);
        std::memcpy(data, text.c_str(), text.size() + 1);
        return PF_Err_NONE;
    });
}
