// A stand-in AVX host: loads the stand-in host library and an AVX plug-in file, asks the model to
// describe itself and its inputs, makes an instance, has it declare its parameters, writes
// parameter values into it and runs frames over pictures of its own.
#pragma once
#include "sdk/avx/avxModel_v1.h"
#include "testhosts/avx/StandInAvxLibrary.h"

#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>

// A picture of the host: 4-byte pixels B, G, R, A, rows top to bottom, packed.
struct AvxPicture {
    AvxPicture(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* At(int32_t x, int32_t y) { return pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
    void Fill(uint8_t b, uint8_t g, uint8_t r, uint8_t a)
    {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = b;
            pixels[i + 1] = g;
            pixels[i + 2] = r;
            pixels[i + 3] = a;
        }
    }
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;
};

class StandInAvxHost {
public:
    StandInAvxHost(const std::string& libraryPath, const std::string& pluginPath);
    ~StandInAvxHost();
    StandInAvxHost(const StandInAvxHost&) = delete;
    StandInAvxHost& operator=(const StandInAvxHost&) = delete;

    // The model from the plug-in's export, or null.
    avxModel_v1* Model() const { return mModel; }
    // Describe and DescribeIO; false when either answers false.
    bool Describe();
    // The inputs the model declared in DescribeIO (0 before).
    int32_t InputCount() const { return mInputCount; }
    // A new instance that has declared its parameters; false when there is none.
    bool MakeInstance();
    avxInstance_v1* Instance() const { return mInstance; }

    bool SetNumber(const char* id, double value);
    bool SetList(const char* id, int32_t value);
    bool SetBoolean(const char* id, bool value);
    bool SetColour(const char* id, double red, double green, double blue);
    void AbortAfter(int32_t question);
    int32_t AbortQuestions() const;

    // ProcessFrame over the rectangle with the pictures as inputs 0, 1... and the output.
    bool Process(const avxRect& rect, const std::vector<AvxPicture*>& inputs, AvxPicture& output);
    // ProcessFrame with the host's clips on the inputs the plug-ins read them from: the clip the
    // effect is applied to (the foreground) on the last input declared, the clip under it (the
    // background or reference frame) on input 0. A one-input effect gets the foreground alone.
    bool ProcessClips(const avxRect& rect, AvxPicture& foreground, AvxPicture& background, AvxPicture& output);

    std::string Log() const;
    void ClearLog();
    int32_t LiveObjects() const;

private:
    template <typename Proc>
    Proc Entry(const char* name) const
    {
        return mLibrary != nullptr ? reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(mLibrary, name)))
                                   : nullptr;
    }

    HMODULE mLibrary = nullptr;
    HMODULE mPlugin = nullptr;
    avxModel_v1* mModel = nullptr;
    avxInstance_v1* mInstance = nullptr;
    int32_t mInputCount = 0;
};
