// The stand-in avx.dll: records what plug-ins describe and declare, serves the images of a frame
// and answers the abort question as the host set it.
#include "testhosts/avx/StandInAvxLibrary.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A view over pixels that belong to the host; deleting an Image leaves them alone.
struct Image {
    int32_t width, height;
    uint8_t* pixels;
    int32_t rowBytes, pixelDelta;
};

// The field points at the plug-in's own variable, so the host's writes are seen there directly. It
// is null for groups and for a field whose size doesn't fit the kind. The range is filled in for
// numbers only, the items for lists only.
struct Parameter {
    std::string kind, name, id;
    void* field;
    int32_t size;
    double minimum, maximum;
    std::vector<std::string> items;
};

// The pointers here are borrowed: State owns both the images and the parameters. An abortAfter of
// 0 means the question is never answered with true.
struct Instance {
    std::vector<Image*> inputs;
    Image* output = nullptr;
    int32_t abortAfter = 0;
    int32_t questions = 0;
    std::vector<Parameter*> parameters;
};

// Everything lives as long as the process: the plug-ins may ask until they are unloaded.
struct State {
    std::string log;
    std::set<void*> models;
    // Keyed by the address of the plug-in's object, which is the handle passed in each call.
    std::map<void*, Instance> instances;
    // Held by pointer so that the handles given to plug-ins stay valid when the vector grows.
    std::vector<std::unique_ptr<Parameter>> parameters;
    std::vector<std::unique_ptr<Image>> images;
};

State& The()
{
    // Made at the first call and not deleted, so calls that arrive during process exit still find
    // it.
    static State* state = new State;
    return *state;
}

void Log(const std::string& line)
{
    try {
        The().log += line;
        The().log += '\n';
    } catch (...) {
    }
}

std::string Text(const char* text)
{
    // A std::string must not be built from null. A parameter declared with a null id is therefore
    // stored under the id "null".
    return text != nullptr ? text : "null";
}

std::string Number(double value)
{
    char text[64];
    // %g keeps six significant digits and drops trailing zeros: 0.50 is logged as 0.5 and 1000000
    // as 1e+06.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

Parameter* MakeParameter(const char* kind, const char* name, const char* id, void* field, int32_t size)
{
    try {
        std::unique_ptr<Parameter> p(new Parameter());
        p->kind = kind;
        p->name = Text(name);
        p->id = Text(id);
        p->field = field;
        p->size = size;
        p->minimum = p->maximum = 0;
        Parameter* raw = p.get();
        // The list takes ownership and nothing removes entries from it, so the raw pointer
        // returned stays usable as a handle. On a failure the caller gets null.
        The().parameters.push_back(std::move(p));
        return raw;
    } catch (...) {
        return nullptr;
    }
}

// Reads the default from the plug-in's field at the moment the parameter is added, so the plug-in
// must have set the field by then. The casts rely on the size checks in the avx_New functions,
// which leave the field null on a mismatch.
std::string DefaultOf(const Parameter& p)
{
    if (p.field == nullptr)
        return std::string();
    if (p.kind == "Number")
        return Number(*static_cast<const double*>(p.field));
    if (p.kind == "List")
        return std::to_string(*static_cast<const int32_t*>(p.field));
    if (p.kind == "Boolean")
        return std::to_string(int(*static_cast<const uint8_t*>(p.field)));
    if (p.kind == "Colour") {
        const double* c = static_cast<const double*>(p.field);
        return Number(c[0]) + "," + Number(c[1]) + "," + Number(c[2]);
    }
    return std::string();
}

Parameter* Find(void* instance, const char* id, const char* kind)
{
    auto it = The().instances.find(instance);
    if (it == The().instances.end() || id == nullptr)
        return nullptr;
    // The kind must match as well as the id, which keeps a setter from writing a double into a
    // 4-byte list field. With duplicate ids the first one added wins.
    for (Parameter* p : it->second.parameters)
        if (p->id == id && p->kind == kind && p->field != nullptr)
            return p;
    return nullptr;
}

}  // namespace

extern "C" {

// ---- what plug-ins call

void AVX_CALL avx_ModelConstruct(void* model) { The().models.insert(model); }
void AVX_CALL avx_ModelDestruct(void* model) { The().models.erase(model); }
void AVX_CALL avx_ModelSetType(void*, int32_t type) { Log("SetType " + std::to_string(type)); }
void AVX_CALL avx_ModelSetName(void*, const char* name) { Log("SetName " + Text(name)); }
void AVX_CALL avx_ModelSetPluginVersion(void*, double version)
{
    char text[32];
    // One decimal is always written, so 2 is logged as 2.0.
    std::snprintf(text, sizeof text, "%.1f", version);
    Log(std::string("SetPluginVersion ") + text);
}
void AVX_CALL avx_ModelSetVendor(void*, const char* vendor) { Log("SetVendor " + Text(vendor)); }
void AVX_CALL avx_ModelSetCategory(void*, const char* category) { Log("SetCategory " + Text(category)); }
void AVX_CALL avx_ModelAddFormat(void*, int32_t colorSpace, int32_t bits, const char* name, int32_t imageFormat)
{
    Log("AddFormat " + std::to_string(colorSpace) + " " + std::to_string(bits) + " " + Text(name) + " " +
        std::to_string(imageFormat));
}
void AVX_CALL avx_ModelAddInput(void*, int32_t index, const char* name, const char* id, int32_t dataType)
{
    // StandInAvxHost::Describe counts inputs by the start of this line; the two must change
    // together.
    Log("AddInput " + std::to_string(index) + " " + Text(name) + " " + Text(id) + " " + std::to_string(dataType));
}
void AVX_CALL avx_ModelAddOutput(void*, int32_t index, const char* name, const char* id, int32_t dataType)
{
    Log("AddOutput " + std::to_string(index) + " " + Text(name) + " " + Text(id) + " " + std::to_string(dataType));
}

void AVX_CALL avx_InstanceConstruct(void* instance)
{
    try {
        // Replaces whatever was recorded for this address, so an object built where an earlier one
        // stood starts with no parameters or images.
        The().instances[instance] = Instance();
    } catch (...) {
    }
}

// Drops the instance's list of parameters, while the Parameter objects themselves stay in State.
void AVX_CALL avx_InstanceDestruct(void* instance) { The().instances.erase(instance); }

void* AVX_CALL avx_InstanceAddParameter(void* instance, void* parameter, void* group)
{
    auto it = The().instances.find(instance);
    Parameter* p = static_cast<Parameter*>(parameter);
    if (it == The().instances.end() || p == nullptr)
        return nullptr;
    try {
        // Only from here on can the host's setters find the parameter; making it with an avx_New
        // function is not enough.
        it->second.parameters.push_back(p);
        std::string items;
        for (const std::string& item : p->items)
            items += (items.empty() ? "" : "|") + item;
        const Parameter* g = static_cast<const Parameter*>(group);
        // Kinds other than Number write an empty minimum and maximum, which keeps the items in the
        // same column. A number "Size" with id "size" in group "Main", default 1, range 0 to 10,
        // gives the columns Parameter, Main, Number, Size, size, 8, 1, 0, 10 and an empty one.
        Log("Parameter\t" + (g != nullptr ? g->name : std::string("-")) + "\t" + p->kind + "\t" + p->name + "\t" +
            p->id + "\t" + std::to_string(p->size) + "\t" + DefaultOf(*p) + "\t" +
            (p->kind == "Number" ? Number(p->minimum) + "\t" + Number(p->maximum) : std::string("\t")) + "\t" + items);
    } catch (...) {
    }
    return parameter;
}

void* AVX_CALL avx_InstanceGetInput(void* instance, int32_t index)
{
    auto it = The().instances.find(instance);
    // An index past the images set for this frame gives null, and so does each index once the host
    // has taken the images away.
    if (it == The().instances.end() || index < 0 || size_t(index) >= it->second.inputs.size())
        return nullptr;
    return it->second.inputs[size_t(index)];
}

void* AVX_CALL avx_InstanceGetOutput(void* instance, int32_t index)
{
    auto it = The().instances.find(instance);
    return it != The().instances.end() && index == 0 ? it->second.output : nullptr;
}

int32_t AVX_CALL avx_InstanceAborted(void* instance)
{
    auto it = The().instances.find(instance);
    if (it == The().instances.end())
        return 0;
    Instance& i = it->second;
    // Counted even when no abort is set, so the host can tell how often a plug-in asks. With
    // abortAfter 3 the first two questions get 0, the third and later ones 1.
    ++i.questions;
    return i.abortAfter > 0 && i.questions >= i.abortAfter ? 1 : 0;
}

void* AVX_CALL avx_NewGroup(const char* name, const char* id, int32_t)
{
    // Without a field a group can't be found by the setters; it only lends its name to the log
    // lines of its parameters.
    return MakeParameter("Group", name, id, nullptr, 0);
}

void* AVX_CALL avx_NewNumber(const char* name, const char* id, void* field, int32_t size, double minimum,
                             double maximum, double, int32_t, int32_t)
{
    // Fields of another size than a double's 8 bytes are not touched: the parameter is still
    // declared and logged with its size, but its default stays empty and setting it answers 0.
    Parameter* p = MakeParameter("Number", name, id, size == 8 ? field : nullptr, size);
    if (p != nullptr) {
        p->minimum = minimum;
        p->maximum = maximum;
    }
    return p;
}

void* AVX_CALL avx_NewList(const char* name, const char* id, void* field, int32_t size, const char* const* items,
                           int32_t)
{
    Parameter* p = MakeParameter("List", name, id, size == 4 ? field : nullptr, size);
    try {
        // The array ends at a null entry, and at most 256 items are taken. They are copied, so the
        // plug-in's strings needn't outlive the call.
        for (int i = 0; p != nullptr && items != nullptr && items[i] != nullptr && i < 256; ++i)
            p->items.push_back(items[i]);
    } catch (...) {
    }
    return p;
}

void* AVX_CALL avx_NewBoolean(const char* name, const char* id, void* field, int32_t size)
{
    return MakeParameter("Boolean", name, id, size == 1 ? field : nullptr, size);
}

void* AVX_CALL avx_NewColorRGB(const char* name, const char* id, void* field, int32_t size)
{
    // 24 bytes are three doubles, in the order red, green, blue.
    return MakeParameter("Colour", name, id, size == 24 ? field : nullptr, size);
}

void* AVX_CALL avx_ImageGetPixelPtr(void* image, int32_t x, int32_t y, int32_t plane)
{
    const Image* i = static_cast<const Image*>(image);
    if (i == nullptr || plane != 0 || x < 0 || y < 0 || x >= i->width || y >= i->height)
        return nullptr;
    // Widened before multiplying so that the offset of a large picture doesn't overflow 32 bits.
    // In a packed picture 100 wide, x 3 and y 2 give 2 * 400 + 3 * 4 = 812.
    return i->pixels + ptrdiff_t(y) * i->rowBytes + ptrdiff_t(x) * i->pixelDelta;
}

int32_t AVX_CALL avx_ImageGetPixelDelta(void* image, int32_t plane)
{
    const Image* i = static_cast<const Image*>(image);
    return i != nullptr && plane == 0 ? i->pixelDelta : 0;
}

// ---- what the host calls

int32_t AVX_CALL avxHost_ReadLog(char* out, int32_t size)
{
    const std::string& log = The().log;
    if (out != nullptr && size > 0) {
        // One byte is kept for the terminating zero: with a size of 4 and a log of 10 characters,
        // 3 are copied.
        const size_t n = log.size() < size_t(size - 1) ? log.size() : size_t(size - 1);
        std::memcpy(out, log.data(), n);
        out[n] = '\0';
    }
    // The full length, whatever was copied, so a caller can ask with a null buffer first and then
    // allocate.
    return int32_t(log.size());
}

// Clears the text only; instances, parameters and question counts stay.
void AVX_CALL avxHost_ClearLog() { The().log.clear(); }

void* AVX_CALL avxHost_NewImage(int32_t width, int32_t height, uint8_t* pixels, int32_t rowBytes, int32_t pixelDelta)
{
    try {
        std::unique_ptr<Image> image(new Image{width, height, pixels, rowBytes, pixelDelta});
        Image* raw = image.get();
        The().images.push_back(std::move(image));
        return raw;
    } catch (...) {
        return nullptr;
    }
}

void AVX_CALL avxHost_DeleteImage(void* image)
{
    auto& images = The().images;
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i].get() == image) {
            // Leaving right away matters, since erasing moves the later entries. The caller must
            // have detached the image from its instance first.
            images.erase(images.begin() + ptrdiff_t(i));
            return;
        }
}

void AVX_CALL avxHost_SetImages(void* instance, void* const* inputs, int32_t inputCount, void* output)
{
    auto it = The().instances.find(instance);
    if (it == The().instances.end())
        return;
    try {
        // The call replaces the whole set. A count of 0 never reads the input array, so the host
        // can pass null to detach everything.
        it->second.inputs.clear();
        for (int32_t i = 0; i < inputCount; ++i)
            it->second.inputs.push_back(static_cast<Image*>(inputs[i]));
        it->second.output = static_cast<Image*>(output);
    } catch (...) {
    }
}

void AVX_CALL avxHost_AbortAfter(void* instance, int32_t question)
{
    auto it = The().instances.find(instance);
    if (it != The().instances.end()) {
        it->second.abortAfter = question;
        // Counting starts afresh, so the question number is relative to this call and not to the
        // instance's life.
        it->second.questions = 0;
    }
}

int32_t AVX_CALL avxHost_AbortQuestions(void* instance)
{
    auto it = The().instances.find(instance);
    return it != The().instances.end() ? it->second.questions : 0;
}

int32_t AVX_CALL avxHost_SetNumber(void* instance, const char* id, double value)
{
    // The value goes in as it is; the declared minimum and maximum are logged but not enforced
    // here.
    Parameter* p = Find(instance, id, "Number");
    if (p == nullptr)
        return 0;
    *static_cast<double*>(p->field) = value;
    return 1;
}

int32_t AVX_CALL avxHost_SetList(void* instance, const char* id, int32_t value)
{
    Parameter* p = Find(instance, id, "List");
    if (p == nullptr)
        return 0;
    *static_cast<int32_t*>(p->field) = value;
    return 1;
}

int32_t AVX_CALL avxHost_SetBoolean(void* instance, const char* id, int32_t value)
{
    Parameter* p = Find(instance, id, "Boolean");
    if (p == nullptr)
        return 0;
    *static_cast<uint8_t*>(p->field) = value != 0 ? 1 : 0;
    return 1;
}

int32_t AVX_CALL avxHost_SetColour(void* instance, const char* id, double red, double green, double blue)
{
    Parameter* p = Find(instance, id, "Colour");
    if (p == nullptr)
        return 0;
    double* c = static_cast<double*>(p->field);
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    return 1;
}

int32_t AVX_CALL avxHost_LiveObjects()
{
    // Parameters and images are not counted. One model with one instance gives 2, and 0 means each
    // construct call has been matched by its destruct call.
    return int32_t(The().models.size() + The().instances.size());
}

}  // extern "C"
