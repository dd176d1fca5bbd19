// The engine's ini file and the hex text its values are kept as.
#include "port/IniFile.h"
#include "port/LException.h"
#include "port/Resources.h"
#include "port/StringHelpers.h"
#include <algorithm>

namespace {

const int16_t kCaptionList = 424;
const int16_t kIniFileItem = 3;
const int32_t kHexGrowth = 512;
// Reads go 512, 1024, 2048 and stop there.
const DWORD kFirstReadSize = 512;
const DWORD kLargestReadSize = 2048;

// Writes into the handle held in the caller's variable, growing it by a fixed step, the way the
// engine's handle output stream does; the handle is made when the variable is null.
class HandleWriter {
public:
    // A handle the caller already has is reused: it is overwritten from the front, and its size is
    // the first capacity.
    HandleWriter(Handle* target, int32_t step) : mTarget(target), mStep(step)
    {
        if (*mTarget == nullptr) {
            *mTarget = NewMemHandle(step);
            mError = MemError();
        }
        mCapacity = GetMemHandleSize(*mTarget);
    }

    OSErr Error() const { return mError; }

    void Put(uint8_t byte)
    {
        // With 512 bytes full, the next byte needs 513 and the handle grows to max(513, 1024) =
        // 1024, so a resize comes once in 512 bytes.
        if (mCapacity < mPosition + 1) {
            SetMemHandleSize(*mTarget, std::max(mPosition + 1, mCapacity + mStep));
            mError = MemError();
            if (mError != noErr)
                return;
            mCapacity = GetMemHandleSize(*mTarget);
        }
        // The data pointer is fetched afresh for each byte, so a resize that moves the block does
        // no harm.
        static_cast<uint8_t*>((*mTarget)->data)[mPosition++] = byte;
    }

    // Cuts the handle to what was written; the result is the error from before the cut.
    OSErr Finish()
    {
        const OSErr result = mError;
        SetMemHandleSize(*mTarget, mPosition);
        mError = MemError();
        return result;
    }

private:
    Handle* mTarget;
    int32_t mStep;
    int32_t mCapacity = 0;
    int32_t mPosition = 0;
    OSErr mError = noErr;
};

// The bytes of a handle, read front to back without passing its end.
class HandleReader {
public:
    // A null handle or one without data leaves the size 0, so the first Get fails.
    explicit HandleReader(Handle source)
    {
        if (source != nullptr && source->data != nullptr) {
            mBytes = static_cast<const uint8_t*>(source->data);
            mSize = GetMemHandleSize(source);
        }
    }
    bool Get(uint8_t* byte)
    {
        if (mPosition >= mSize)
            return false;
        *byte = mBytes[mPosition++];
        return true;
    }

private:
    const uint8_t* mBytes = nullptr;
    int32_t mSize = 0;
    int32_t mPosition = 0;
};

uint8_t HexDigit(int value)
{
    return uint8_t(value < 10 ? '0' + value : 'A' + value - 10);
}

// 55 is 'A' - 10, so 'F' (70) gives 15; letters must be uppercase, as HexDigit writes them.
int DigitValue(uint8_t c)
{
    return c >= '0' && c <= '9' ? c - '0' : c - 55;
}

std::string IniFileNameFromResources()
{
    Str255 name;
    LoadIndexedString(name, kCaptionList, kIniFileItem);
    std::string text;
    PStringToString(name, text);
    return text;
}

} // namespace

// Byte 0x3F becomes the characters 3 and F. The closing zero lets WriteHandle pass the data as a C
// string; an empty source gives just that zero.
OSErr HandleToHexText(Handle source, Handle* target)
{
    HandleReader input(source);
    HandleWriter output(target, kHexGrowth);
    uint8_t byte;
    while (output.Error() == noErr && input.Get(&byte)) {
        output.Put(HexDigit(byte >> 4));
        if (output.Error() == noErr)
            output.Put(HexDigit(byte & 0x0F));
    }
    if (output.Error() == noErr)
        output.Put(0);
    return output.Finish();
}

// Stops at the zero that ends the text, since the buffer may run on past it, and drops a last
// digit without a partner. The characters 3 and F give 3 x 16 + 15 = 63.
OSErr HexTextToHandle(Handle source, Handle* target)
{
    HandleReader input(source);
    HandleWriter output(target, kHexGrowth);
    while (output.Error() == noErr) {
        uint8_t high;
        uint8_t low;
        if (!input.Get(&high) || high == 0)
            break;
        if (!input.Get(&low) || low == 0)
            break;
        output.Put(uint8_t(DigitValue(high) * 16 + DigitValue(low)));
    }
    return output.Finish();
}

// GetPrivateProfileString answers size - 1 when the text was cut, so 511 from a 512-byte buffer
// means another try with 1024. At 2048 the loop ends, which leaves at most 2047 characters, or
// 1023 decoded bytes.
void ReadGrowingValue(Handle text, const std::function<DWORD(char* buffer, DWORD size)>& read)
{
    DWORD size = DWORD(GetMemHandleSize(text));
    if (size == 0 || text->data == nullptr)
        return;
    for (;;) {
        const DWORD length = read(static_cast<char*>(text->data), size);
        if (length != size - 1 || size >= kLargestReadSize)
            return;
        SetMemHandleSize(text, int32_t(size * 2));
        if (MemError() != noErr)
            return;  // keep the text read so far
        size *= 2;
    }
}

IniFile::IniFile() : mFileName(IniFileNameFromResources()) {}

IniFile::IniFile(const std::string& fileName) : mFileName(fileName) {}

OSErr IniFile::WriteString(const char* section, const char* key, const char* text)
{
    // A null string would make the profile call delete the key.
    if (text == nullptr)
        return noErr;
    return WritePrivateProfileStringA(section, key, text, mFileName.c_str()) ? noErr : ioErr;
}

OSErr IniFile::WriteHandle(const char* section, const char* key, Handle bytes)
{
    if (bytes == nullptr)
        return noErr;
    Handle text = nullptr;
    OSErr error = HandleToHexText(bytes, &text);
    if (error == noErr)
        error = WriteString(section, key, static_cast<const char*>(text->data));
    DisposeMemHandle(text);
    return error;
}

// A missing key reads as the empty default, which decodes to a handle of size 0 and noErr. If
// *bytes is null a handle is made for it; otherwise the contents of the one given are replaced.
OSErr IniFile::ReadHandle(const char* section, const char* key, Handle* bytes)
{
    if (bytes == nullptr)
        return noErr;
    Handle text = NewMemHandle(int32_t(kFirstReadSize));
    if (MemError() != noErr) {
        DisposeMemHandle(text);
        return memFullErr;
    }
    ReadGrowingValue(text, [&](char* buffer, DWORD size) {
        return GetPrivateProfileStringA(section, key, "", buffer, size, mFileName.c_str());
    });
    const OSErr error = HexTextToHandle(text, bytes);
    DisposeMemHandle(text);
    return error;
}
