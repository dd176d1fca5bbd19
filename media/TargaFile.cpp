/*
 * Takes a Targa image down from file to handle to bytes, where TargaHeader parses, checks and
 * decodes it into the world. TargaFile holds the open file and turns what these steps answer or
 * throw into its error word.
 */
#include "media/TargaFile.h"
#include "media/FileSpec.h"
#include "media/MediaErrors.h"
#include "media/TargaHeader.h"

bool IsTargaName(const FileSpec& file)
{
    static const char* const kTexts[] = {".tga", ".targa"};
    return ExtensionBeginsWithAny(file, kTexts, 2);
}

TargaFile::TargaFile(FileSpec& file) : mFile(file, false), mError(mFile.IsOpen() ? OSErr(noErr) : OSErr(fnfErr)) {}

TargaFile::~TargaFile() = default;

OSErr TargaFile::Read(XGWorld* world)
{
    try {
        mError = mFile.IsOpen() ? ReadTargaFile(mFile, world) : OSErr(fnfErr);
    } catch (OSErr code) {
        mError = code;
    } catch (...) {
        mError = ioErr;
    }
    return mError;
}

OSErr ReadTargaFile(FileData& file, XGWorld* world)
{
    if (!file.IsOpen())
        return fnfErr;
    Handle data = file.ReadAll();
    if (data == nullptr)
        return ioErr;
    OSErr result;
    try {
        result = ReadTargaHandle(data, world);
    } catch (...) {
        // This function owns the handle, so it is freed here before the exception travels on;
        // TargaFile::Read catches it.
        DisposeMemHandle(data);
        throw;
    }
    DisposeMemHandle(data);
    return result;
}

OSErr ReadTargaHandle(Handle data, XGWorld* world)
{
    if (data == nullptr)
        return paramErr;
    return ReadTargaBytes(static_cast<const uint8_t*>(data->data), GetMemHandleSize(data), world);
}

OSErr ReadTargaBytes(const uint8_t* data, int32_t size, XGWorld* world)
{
    if (data == nullptr)
        return paramErr;
    TargaHeader header;
    OSErr result = header.Parse(data, size);
    if (result != noErr)
        return result;
    // Tested after the header, so a damaged header answers its own error even without a world.
    if (world == nullptr)
        return paramErr;
    if (!header.DataCanHoldImage(size))
        return eofErr;
    // Parse has limited both sides to 1 to 32000, so they fit the Rect's 16-bit fields.
    Rect bounds = {0, 0, header.height, header.width};
    if (!world->UpdateGWorld(&bounds))
        return memFullErr;
    return header.Decode(data, size, world);
}
