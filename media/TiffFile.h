// Reader of TIFF images through libtiff's whole-image RGBA reader, and the engine's libtiff error
// and warning handlers, which show nothing and leave a mark the reader checks.
#pragma once
#include "media/FileOpen.h"
#include "media/ImageFile.h"
#include <cstdarg>
#include <cstdint>

class FileSpec;
struct tiff;

// Raises the install count; the count's first step to 1 puts the engine's handlers in place.
int32_t InstallTiffHandlers();
// Lowers the count; the handlers stay installed.
void ReleaseTiffHandlers();
int32_t TiffHandlerInstallCount();
// The error handler sets the TIFF error word to -36; both keep the last message.
void TiffErrorHandler(const char* module, const char* format, va_list arguments);
void TiffWarningHandler(const char* module, const char* format, va_list arguments);
OSErr GetTiffErrorWord();
const char* GetTiffMessage();

class TiffFile : public ImageFile {
public:
    // The lower-cased extension begins with ".tif".
    static bool IsTiffName(const FileSpec& file);

    // Opens with libtiff (with the default media folder retry); -36 when it cannot.
    explicit TiffFile(FileSpec& file);
    ~TiffFile() override;

    // -50 no world, -36 not open or a damaged image (also a side over 32767 pixels), -108 a world
    // that cannot be sized. The world is bottom-up, blue in the lowest byte.
    OSErr Read(XGWorld* world) override;
    OSErr GetError() override { return mError; }
    bool IsOpen() override { return mOpener.IsOpen(); }

    class Opener : public FileOpen {
    public:
        Opener() : FileOpen(false) {}
        ~Opener() override { Close(); }
        bool Open(ConstStr255Param path) override;
        void Close();
        tiff* tif = nullptr;
    };

private:
    // Reads the pixels into the sized world; sets the error word, or throws when out of memory.
    void ReadRaster(XGWorld* world, uint32_t width, uint32_t height);

    Opener mOpener;
    OSErr mError;
};
