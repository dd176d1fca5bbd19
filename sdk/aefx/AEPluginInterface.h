// Our own stand-in for the filter plug-in interface that hosted plug-ins speak: the entry point, the
// commands, the in and out records, worlds, parameter definitions and the callback records, laid out
// byte for byte as the engine and its plug-ins share them in the 32-bit interface.
//
// Calling convention: the entry point and every callback are __cdecl (the caller pops), the
// convention of the C library functions the utility record hands out unchanged.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// Stating the convention in every pointer type keeps the stack balanced even when a project is
// compiled with another default, such as /Gz. A callback declared without PF_CALL could then pop
// its arguments a second time.
#define PF_CALL __cdecl
#else
#define PF_CALL
#endif

typedef int32_t PF_Err;
typedef int32_t PF_Cmd;
// 1.0 is stored as 65536 and 1.5 as 98304, with whole parts from -32768 to 32767. The product of
// two such numbers needs a 64-bit intermediate before it is shifted right by 16.
typedef int32_t PF_Fixed;        // 16.16
typedef void* PF_ProgPtr;        // the host's effect reference
// Reaching the data takes two steps: *handle gives the block's address, which is then cast to the
// type stored there. Casting the handle itself would read the pointer word as data.
typedef void** PF_Handle;        // a memory handle: the data pointer is its first word

constexpr PF_Err PF_Err_NONE = 0;
constexpr PF_Err PF_Err_OUT_OF_MEMORY = -108;
constexpr PF_Err PF_Err_INTERNAL_STRUCT_DAMAGED = 512;

// These numbers cross the binary boundary in the entry point's cmd argument, so they cannot be
// renumbered. The list has gaps (2, 6 and 7, for example), so a switch over it needs a default
// branch.
enum : PF_Cmd {
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
};

// Each value is a single bit, so flags are joined with | and tested with &. Both together give
// 0x180, which an == test against either one would miss.
enum : int32_t {
    PF_OutFlag_SEND_DO_DIALOG = 0x80,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
};

enum : int32_t {
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
};

// Bytes in memory: alpha, red, green, blue.
struct PF_Pixel {
    // Read as one little-endian 32-bit word, alpha is the lowest byte and blue the highest. Opaque
    // red is FF FF 00 00 in memory and 0x0000FFFF as a word.
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Bottom and right lie outside.
struct PF_Rect {
    // Top comes before left and the fields are 16 bits wide, so a Windows RECT has to be converted
    // field by field. {0, 0, 480, 720} is 720 wide and 480 high.
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Multiply before dividing: 100 scaled by 1/2 is 100 * 1 / 2 = 50, while an integer 1 / 2 first
// gives 0. A zero den has to be ruled out before the division.
struct PF_RationalScale {
    int32_t num;
    int32_t den;
};

// A world: the plug-in's view of an image. The first reserved word belongs to the host.
struct PF_EffectWorld {
    void* reserved0;
    void* reserved1;
    int32_t world_flags;
    PF_Pixel* data;
    // A step in bytes, not pixels, and kept apart from width so that rows can carry padding. Pixel
    // (x, y) lies y * rowbytes + x * 4 bytes after data: with rowbytes 2944, pixel (10, 2) is at
    // 5888 + 40 = 5928.
    int32_t rowbytes;
    int32_t width;
    int32_t height;
    PF_Rect extent_hint;
    void* platform_ref;
    // Fills bytes 40 to 71 so that the next field falls on 72, where the offset check below
    // expects it.
    uint8_t reserved_tail[32];
    // Spelled this way here and in the other records because default is a C++ keyword.
    int32_t dephault;  // as a layer parameter: -1 for the layer itself
};
// An alias, not a second type, so a layer parameter's u.ld or the entry point's output can be
// passed straight to callbacks that take a PF_EffectWorld.
typedef PF_EffectWorld PF_LayerDef;

// The sampling callbacks have no world argument of their own, so src is the one place that names
// the image to read.
struct PF_SampPB {
    PF_Fixed x_radius;
    PF_Fixed y_radius;
    PF_Fixed area;
    PF_EffectWorld* src;
    int32_t samp_behave;
    int32_t reserved[8];
};

// The per-type record of a parameter definition.
struct PF_SliderDef {
    // The 64 text bytes after value put valid_min at 68. The record is 88 bytes long, the largest
    // of the typed members in the parameter union.
    int32_t value;
    char reserved_text[64];
    int32_t valid_min;
    int32_t valid_max;
    int32_t slider_min;
    int32_t slider_max;
    int32_t dephault;
};
struct PF_AngleDef {
    PF_Fixed value;
    PF_Fixed dephault;
};
struct PF_CheckBoxDef {
    // The value takes four bytes but the default only one. Copying the default into the value must
    // widen it, and a four-byte write to the default would run over the reserved bytes.
    int32_t value;
    int8_t dephault;
    int8_t reserved[3];
};
struct PF_ColorDef {
    PF_Pixel value;
    PF_Pixel dephault;
};
struct PF_PointDef {
    PF_Fixed x_value;
    PF_Fixed y_value;
    uint8_t reserved[3];  // the host keeps its own flag in the first byte
    // This is the last byte of the word at offset 8. It has to be written as a single byte, since
    // a four-byte write there would also overwrite the host's flag in the first one.
    uint8_t restrict_bounds;
    // The centre is 50 percent, stored as 50 * 65536 = 3276800. On a layer 720 pixels wide that is
    // pixel 360.
    PF_Fixed x_dephault;  // 16.16 percent of the layer
    PF_Fixed y_dephault;
};
struct PF_PopupDef {
    int32_t value;        // 1-based
    // Has to agree with the text in choices: "One|Two|Three" has two bars and three choices, so
    // the count is 3 and the valid values are 1 to 3.
    int16_t num_choices;
    int16_t dephault;     // 1-based
    // The record holds only the address. Copies of the record share the same text, which must
    // outlive every reader of it.
    const char* choices;  // "One|Two|Three"
};

// Nothing in the union tells which member is live; the param_type of the enclosing definition
// decides. The 92-byte array sets the size, four bytes more than the largest typed member, and
// dropping it would shorten every parameter definition.
union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_SliderDef fd;  // the same fields in 16.16
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PointDef td;
    PF_PopupDef pd;
    uint8_t reserved[92];
};

struct PF_ParamDef {
    // Both names share the same four bytes, so writing one replaces the other.
    union {
        int32_t id;
        int32_t change_flags;
    } uu;
    int32_t ui_flags;
    int16_t ui_width;
    int16_t ui_height;
    int32_t param_type;
    // An inline buffer with room for 31 characters and the terminator. Longer names have to be cut
    // before copying, or they run into flags.
    char name[32];
    int32_t flags;
    int32_t reserved;
    PF_ParamDefUnion u;
};
// An array of pointers, not of records, so an element is reached as params[i]->u. It carries no
// length, so the index has to be bounded by a separate count.
typedef PF_ParamDef* PF_ParamList[];

// A plain function pointer holds no state, so whatever the function needs besides the pixel and
// its position has to travel through refcon. A lambda with captures does not convert to this type.
typedef PF_Err(PF_CALL* PF_IteratePixelFunc)(void* refcon, int32_t x, int32_t y, PF_Pixel* in, PF_Pixel* out);

// The interaction record: 22 slots at the head of the in record.
struct PF_InteractCallbacks {
    PF_Err(PF_CALL* checkout_param)(PF_ProgPtr effect_ref, int32_t index, int32_t what_time, int32_t time_step,
                                    uint32_t time_scale, PF_ParamDef* param);
    PF_Err(PF_CALL* checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err(PF_CALL* add_param)(PF_ProgPtr effect_ref, int32_t index, PF_ParamDef* def);
    // There is no out argument, so the PF_Err result is the only answer the caller gets.
    PF_Err(PF_CALL* abort)(PF_ProgPtr effect_ref);
    PF_Err(PF_CALL* progress)(PF_ProgPtr effect_ref, int32_t current, int32_t total);
    PF_Err(PF_CALL* register_ui)(PF_ProgPtr effect_ref, void* info);
    PF_Err(PF_CALL* checkout_layer_audio)(PF_ProgPtr effect_ref, int32_t index, int32_t start, int32_t duration,
                                          uint32_t time_scale, void** audio);
    PF_Err(PF_CALL* checkin_layer_audio)(PF_ProgPtr effect_ref, void* audio);
    PF_Err(PF_CALL* get_audio_data)(PF_ProgPtr effect_ref, void* audio, void** data, int32_t* samples);
    // Nine named slots and these 13 make 22, or 88 bytes, which puts utils at offset 88 of the in
    // record. Naming one of them means lowering this count by one.
    void* reserved[13];
};

typedef double(PF_CALL* PF_MathFunc1)(double);
typedef double(PF_CALL* PF_MathFunc2)(double, double);

// The C library record: 20 slots.
struct PF_ANSICallbacks {
    // Slots are found by position alone. Two entries of the same type could be swapped without any
    // compile error or failed size check, and plug-ins would silently call the wrong function.
    // Note that asin and acos follow strcpy instead of standing with the other trigonometric
    // functions.
    PF_MathFunc1 atan;
    PF_MathFunc2 atan2;
    PF_MathFunc1 ceil;
    PF_MathFunc1 cos;
    PF_MathFunc1 exp;
    PF_MathFunc1 fabs;
    PF_MathFunc1 floor;
    PF_MathFunc2 fmod;
    PF_MathFunc2 hypot;
    PF_MathFunc1 log;
    PF_MathFunc1 log10;
    PF_MathFunc2 pow;
    PF_MathFunc1 sin;
    PF_MathFunc1 sqrt;
    PF_MathFunc1 tan;
    // Variable arguments need a caller-pops convention, because only the caller knows how many
    // were pushed. Neither this nor strcpy is told the buffer's size, so the caller must leave
    // room for the text and its terminator.
    int(PF_CALL* sprintf)(char*, const char*, ...);
    char*(PF_CALL* strcpy)(char*, const char*);
    PF_MathFunc1 asin;
    PF_MathFunc1 acos;
    void* reserved;
};

// The colour record: 8 slots. HLS and YIQ triples are three 16.16 numbers.
struct PF_ColorCallbacks {
    // The hls pointer addresses the first of three consecutive numbers, so the caller's buffer
    // needs 12 bytes.
    PF_Err(PF_CALL* RGBtoHLS)(PF_ProgPtr effect_ref, PF_Pixel* rgb, PF_Fixed* hls);
    PF_Err(PF_CALL* HLStoRGB)(PF_ProgPtr effect_ref, PF_Fixed* hls, PF_Pixel* rgb);
    PF_Err(PF_CALL* RGBtoYIQ)(PF_ProgPtr effect_ref, PF_Pixel* rgb, PF_Fixed* yiq);
    PF_Err(PF_CALL* YIQtoRGB)(PF_ProgPtr effect_ref, PF_Fixed* yiq, PF_Pixel* rgb);
    // This and the three calls after it answer a plain int32_t, unlike the 16.16 triples above.
    PF_Err(PF_CALL* Luminance)(PF_ProgPtr effect_ref, PF_Pixel* rgb, int32_t* lum);
    PF_Err(PF_CALL* Hue)(PF_ProgPtr effect_ref, PF_Pixel* rgb, int32_t* hue);
    PF_Err(PF_CALL* Lightness)(PF_ProgPtr effect_ref, PF_Pixel* rgb, int32_t* lightness);
    PF_Err(PF_CALL* Saturation)(PF_ProgPtr effect_ref, PF_Pixel* rgb, int32_t* saturation);
};

// The utility record: 76 slots, pointed to by the in record.
struct PF_UtilCallbacks {
    // The begin and end calls take the record as writable while the sampling calls take it as
    // const. Use one record from begin_sampling through to end_sampling.
    PF_Err(PF_CALL* begin_sampling)(PF_ProgPtr effect_ref, int32_t quality, int32_t mode, PF_SampPB* params);
    // Coordinates are 16.16, so x = 10.5 is passed as 688128. The result is a single pixel written
    // to dst.
    PF_Err(PF_CALL* subpixel_sample)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                                     PF_Pixel* dst);
    PF_Err(PF_CALL* area_sample)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params, PF_Pixel* dst);
    PF_Err(PF_CALL* get_batch_func)(PF_ProgPtr effect_ref, int32_t quality, int32_t mode, const PF_SampPB* params,
                                    void** batch);
    PF_Err(PF_CALL* end_sampling)(PF_ProgPtr effect_ref, int32_t quality, int32_t mode, PF_SampPB* params);
    PF_Err(PF_CALL* composite_rect)(PF_ProgPtr effect_ref, PF_Rect* src_rect, int32_t opacity, PF_EffectWorld* src,
                                    int32_t dest_x, int32_t dest_y, int32_t field, int32_t mode, PF_EffectWorld* dst);
    // The ratio is 16.16 as well: an even mix is 32768, not 0.5 or 50.
    PF_Err(PF_CALL* blend)(PF_ProgPtr effect_ref, const PF_EffectWorld* src1, const PF_EffectWorld* src2,
                           PF_Fixed ratio, PF_EffectWorld* dst);
    PF_Err(PF_CALL* convolve)(PF_ProgPtr effect_ref, PF_EffectWorld* src, const PF_Rect* area, int32_t flags,
                              int32_t kernel_size, void* a, void* r, void* g, void* b, PF_EffectWorld* dst);
    PF_Err(PF_CALL* copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                          PF_Rect* dst_r);
    PF_Err(PF_CALL* fill)(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_Rect* dst_rect, PF_EffectWorld* world);
    PF_Err(PF_CALL* gaussian_kernel)(PF_ProgPtr effect_ref, double radius, int32_t flags, double multiplier,
                                     int32_t* diameter, void* kernel);
    // The iterate calls take the whole in record where their neighbours take effect_ref. The
    // struct keyword is needed because PF_InData is defined further down.
    PF_Err(PF_CALL* iterate)(struct PF_InData* in_data, int32_t progress_base, int32_t progress_final,
                             PF_EffectWorld* src, const PF_Rect* area, void* refcon, PF_IteratePixelFunc pix_fn,
                             PF_EffectWorld* dst);
    PF_Err(PF_CALL* premultiply)(PF_ProgPtr effect_ref, int32_t forward, PF_EffectWorld* dst);
    PF_Err(PF_CALL* premultiply_color)(PF_ProgPtr effect_ref, PF_EffectWorld* src, const PF_Pixel* color,
                                       int32_t forward, PF_EffectWorld* dst);
    // The caller supplies the world record and the host fills it in. A world made here is given
    // back through dispose_world, two slots further on.
    PF_Err(PF_CALL* new_world)(PF_ProgPtr effect_ref, int32_t width, int32_t height, int32_t flags,
                               PF_EffectWorld* world);
    void* reserved15;
    PF_Err(PF_CALL* dispose_world)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
    PF_Err(PF_CALL* iterate_origin)(struct PF_InData* in_data, int32_t progress_base, int32_t progress_final,
                                    PF_EffectWorld* src, const PF_Rect* area, const void* origin, void* refcon,
                                    PF_IteratePixelFunc pix_fn, PF_EffectWorld* dst);
    // Channels are 8 bits wide, so each table needs 256 entries to cover every possible input
    // value.
    PF_Err(PF_CALL* iterate_lut)(struct PF_InData* in_data, int32_t progress_base, int32_t progress_final,
                                 PF_EffectWorld* src, const PF_Rect* area, uint8_t* a, uint8_t* r, uint8_t* g,
                                 uint8_t* b, PF_EffectWorld* dst);
    PF_Err(PF_CALL* transfer_rect)(PF_ProgPtr effect_ref, int32_t quality, int32_t flags, int32_t field,
                                   const PF_Rect* src_rec, const PF_EffectWorld* src, const void* comp_mode,
                                   const void* mask, int32_t dest_x, int32_t dest_y, PF_EffectWorld* dst);
    PF_Err(PF_CALL* transform_world)(PF_ProgPtr effect_ref, int32_t quality, int32_t flags, int32_t field,
                                     const PF_EffectWorld* src, const void* comp_mode, const void* mask,
                                     const void* matrices, int32_t num_matrices, int32_t src2dst,
                                     const PF_Rect* dest_rect, PF_EffectWorld* dst);
    // The handle calls take no effect_ref and return no PF_Err, so a failed allocation can show
    // only in the returned handle. Check it before locking.
    PF_Handle(PF_CALL* host_new_handle)(uint32_t size);
    void*(PF_CALL* host_lock_handle)(PF_Handle handle);
    void(PF_CALL* host_unlock_handle)(PF_Handle handle);
    void(PF_CALL* host_dispose_handle)(PF_Handle handle);
    PF_Err(PF_CALL* get_callback_addr)(PF_ProgPtr effect_ref, int32_t quality, int32_t mode, int32_t which,
                                       void** fn);
    // The compiler cannot check what follows selector. Arguments must have exactly the width the
    // selector expects, as a wrong one shifts all those after it.
    PF_Err(PF_CALL* app)(PF_ProgPtr effect_ref, int32_t selector, ...);
    // Embedded by value, not pointed to: it takes slots 27 to 46, and a plug-in calls
    // utils->ansi.sqrt(x) directly. Changing its size would move every slot behind it.
    PF_ANSICallbacks ansi;
    PF_ColorCallbacks colorCB;
    // What is written to data depends on which, and no buffer size is passed, so the caller has to
    // provide room for the kind of answer it asks for.
    PF_Err(PF_CALL* get_platform_data)(PF_ProgPtr effect_ref, int32_t which, void* data);
    void* reserved56;
    uint32_t(PF_CALL* host_get_handle_size)(PF_Handle handle);
    void* reserved58;
    // These are slots 59 to 75 and bring the record to 76 slots, 304 bytes in the 32-bit layout.
    void* reserved[17];
};

enum : int32_t {
    PF_PlatData_MAIN_WND = 0,
    PF_PlatData_EXE_FILE_PATH = 1,  // both give the plug-in module's folder
    PF_PlatData_RES_FILE_PATH = 2,
    PF_PlatData_RES_REFNUM = 3,
    PF_PlatData_PLUGIN_PATH = 4,    // the module's full path
};

struct PF_InData {
    // Held by value at offset 0, so the address of the in record is also that of its interaction
    // record. The utility record is reached through a pointer instead.
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    int32_t quality;
    struct {
        int16_t major;
        int16_t minor;
    } version;
    int32_t serial_num;
    int32_t appl_id;
    int32_t num_params;
    // The number in the name is the byte offset, here and in reserved128. Both hold the later
    // fields at their places.
    int32_t reserved116;
    int32_t what_cpu;
    int32_t what_fpu;
    int32_t reserved128;
    int32_t current_time;
    int32_t time_step;
    int32_t total_time;
    int32_t local_time_step;
    // Unsigned, while the times are signed. Dividing them directly turns a negative time into a
    // huge one: -1 / 25u gives 171798691. Convert to a wider signed type or to double first.
    uint32_t time_scale;
    int32_t field;
    PF_Fixed shutter_angle;
    int32_t width;
    int32_t height;
    PF_Rect extent_hint;
    int32_t output_origin_x;
    int32_t output_origin_y;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    int32_t in_flags;
    // The out record has the same three handles but at other offsets (this one at 36 instead of
    // 212), so they have to be copied field by field.
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    int32_t reserved_tail[8];
};

struct PF_OutData {
    uint32_t my_version;
    char name[32];
    PF_Handle global_data;
    int32_t num_params;
    PF_Handle sequence_data;
    int32_t flat_sdata_size;
    PF_Handle frame_data;
    int32_t width;
    int32_t height;
    // Horizontal comes first here, the reverse of PF_Rect, and the fields are 16 bits wide where
    // the in record's output origin uses 32.
    struct {
        int16_t h;
        int16_t v;
    } origin;
    int32_t out_flags;
    // Holds 255 characters and the terminator. It is the last field, so longer text would run past
    // the end of the record.
    char return_msg[256];
};

// The plug-in's entry point: command, in record, out record, parameter array, output world, extra.
typedef PF_Err(PF_CALL* PF_EntryFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                     PF_LayerDef* output, void* extra);

// The 32-bit layout the plug-ins were built against.
#if !defined(_WIN64) && !defined(__LP64__)
static_assert(sizeof(PF_Pixel) == 4, "PF_Pixel");
// The checks apply only where pointers take 4 bytes. In a 64-bit build the fields move: data in
// PF_EffectWorld would go from offset 12 to 24.
static_assert(sizeof(PF_Rect) == 8, "PF_Rect");
static_assert(offsetof(PF_EffectWorld, reserved0) == 0 && offsetof(PF_EffectWorld, reserved1) == 4 &&
                  offsetof(PF_EffectWorld, world_flags) == 8 && offsetof(PF_EffectWorld, data) == 12 &&
                  offsetof(PF_EffectWorld, rowbytes) == 16 && offsetof(PF_EffectWorld, width) == 20 &&
                  offsetof(PF_EffectWorld, height) == 24 && offsetof(PF_EffectWorld, extent_hint) == 28 &&
                  offsetof(PF_EffectWorld, platform_ref) == 36 && offsetof(PF_EffectWorld, dephault) == 72,
              "PF_EffectWorld offsets");
static_assert(sizeof(PF_EffectWorld) == 76, "PF_EffectWorld");
static_assert(offsetof(PF_SampPB, x_radius) == 0 && offsetof(PF_SampPB, y_radius) == 4 &&
                  offsetof(PF_SampPB, area) == 8 && offsetof(PF_SampPB, src) == 12,
              "PF_SampPB offsets");
static_assert(offsetof(PF_SliderDef, value) == 0 && offsetof(PF_SliderDef, valid_min) == 68 &&
                  offsetof(PF_SliderDef, valid_max) == 72 && offsetof(PF_SliderDef, slider_min) == 76 &&
                  offsetof(PF_SliderDef, slider_max) == 80 && offsetof(PF_SliderDef, dephault) == 84,
              "PF_SliderDef offsets");
static_assert(offsetof(PF_AngleDef, dephault) == 4, "PF_AngleDef");
static_assert(offsetof(PF_CheckBoxDef, dephault) == 4, "PF_CheckBoxDef");
static_assert(offsetof(PF_ColorDef, dephault) == 4, "PF_ColorDef");
static_assert(offsetof(PF_PointDef, reserved) == 8 && offsetof(PF_PointDef, restrict_bounds) == 11 &&
                  offsetof(PF_PointDef, x_dephault) == 12 && offsetof(PF_PointDef, y_dephault) == 16,
              "PF_PointDef offsets");
static_assert(offsetof(PF_PopupDef, num_choices) == 4 && offsetof(PF_PopupDef, dephault) == 6 &&
                  offsetof(PF_PopupDef, choices) == 8,
              "PF_PopupDef offsets");
static_assert(sizeof(PF_ParamDefUnion) == 92, "PF_ParamDefUnion");
static_assert(offsetof(PF_ParamDef, ui_flags) == 4 && offsetof(PF_ParamDef, ui_width) == 8 &&
                  offsetof(PF_ParamDef, param_type) == 12 && offsetof(PF_ParamDef, name) == 16 &&
                  offsetof(PF_ParamDef, flags) == 48 && offsetof(PF_ParamDef, u) == 56,
              "PF_ParamDef offsets");
// 56 bytes of common fields plus the 92-byte union.
static_assert(sizeof(PF_ParamDef) == 148, "PF_ParamDef");
static_assert(sizeof(PF_InteractCallbacks) == 88, "interaction record");
static_assert(sizeof(PF_ANSICallbacks) == 80, "C library record");
static_assert(sizeof(PF_ColorCallbacks) == 32, "colour record");
// Offsets are written as slot numbers times 4. An extra slot among the first 21 moves
// host_new_handle from 84 to 88 and fails here, even if the reserved tail were shortened to keep
// the total at 304.
static_assert(offsetof(PF_UtilCallbacks, host_new_handle) == 4 * 21 && offsetof(PF_UtilCallbacks, ansi) == 4 * 27 &&
                  offsetof(PF_UtilCallbacks, colorCB) == 4 * 47 &&
                  offsetof(PF_UtilCallbacks, get_platform_data) == 4 * 55 &&
                  offsetof(PF_UtilCallbacks, host_get_handle_size) == 4 * 57,
              "utility record offsets");
static_assert(sizeof(PF_UtilCallbacks) == 304, "utility record");
// Reserved fields are left out but held in place by their neighbours. The tail and the total size
// are not checked, so changes after frame_data need checking by hand.
static_assert(offsetof(PF_InData, utils) == 88 && offsetof(PF_InData, effect_ref) == 92 &&
                  offsetof(PF_InData, quality) == 96 && offsetof(PF_InData, version) == 100 &&
                  offsetof(PF_InData, serial_num) == 104 && offsetof(PF_InData, appl_id) == 108 &&
                  offsetof(PF_InData, num_params) == 112 && offsetof(PF_InData, what_cpu) == 120 &&
                  offsetof(PF_InData, what_fpu) == 124 && offsetof(PF_InData, current_time) == 132 &&
                  offsetof(PF_InData, time_step) == 136 && offsetof(PF_InData, total_time) == 140 &&
                  offsetof(PF_InData, local_time_step) == 144 && offsetof(PF_InData, time_scale) == 148 &&
                  offsetof(PF_InData, field) == 152 && offsetof(PF_InData, shutter_angle) == 156 &&
                  offsetof(PF_InData, width) == 160 && offsetof(PF_InData, height) == 164 &&
                  offsetof(PF_InData, extent_hint) == 168 && offsetof(PF_InData, output_origin_x) == 176 &&
                  offsetof(PF_InData, output_origin_y) == 180 && offsetof(PF_InData, downsample_x) == 184 &&
                  offsetof(PF_InData, downsample_y) == 192 && offsetof(PF_InData, pixel_aspect_ratio) == 200 &&
                  offsetof(PF_InData, in_flags) == 208 && offsetof(PF_InData, global_data) == 212 &&
                  offsetof(PF_InData, sequence_data) == 216 && offsetof(PF_InData, frame_data) == 220,
              "PF_InData offsets");
static_assert(offsetof(PF_OutData, name) == 4 && offsetof(PF_OutData, global_data) == 36 &&
                  offsetof(PF_OutData, num_params) == 40 && offsetof(PF_OutData, sequence_data) == 44 &&
                  offsetof(PF_OutData, flat_sdata_size) == 48 && offsetof(PF_OutData, frame_data) == 52 &&
                  offsetof(PF_OutData, width) == 56 && offsetof(PF_OutData, height) == 60 &&
                  offsetof(PF_OutData, origin) == 64 && offsetof(PF_OutData, out_flags) == 68 &&
                  offsetof(PF_OutData, return_msg) == 72,
              "PF_OutData offsets");
#endif
