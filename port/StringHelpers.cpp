// String conversions and number formatting used throughout the engine.
#include "port/StringHelpers.h"
#include "port/MemoryHandles.h"
#include "port/Resources.h"
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The text is moved before the length byte is written, so both pointers may name the same buffer.
// The destination needs up to 256 bytes.
void CopyCToPascal(StringPtr destination, const char* source)
{
    size_t n = strnlen(source, 255);
    std::memmove(destination + 1, source, n);
    destination[0] = uint8_t(n);
}

void CopyPascalToC(char* destination, ConstStr255Param source)
{
    size_t n = source[0];
    std::memmove(destination, source + 1, n);
    destination[n] = '\0';
}

// Needs no extra room: "abc" and its terminator take four bytes, as do the length 3 and the
// characters.
StringPtr C2PStr(char* text)
{
    size_t n = strnlen(text, 255);
    std::memmove(text + 1, text, n);
    text[0] = char(uint8_t(n));
    return reinterpret_cast<StringPtr>(text);
}

char* P2CStr(StringPtr text)
{
    // Read first, because the move overwrites the length byte.
    size_t n = text[0];
    std::memmove(text, text + 1, n);
    text[n] = 0;
    return reinterpret_cast<char*>(text);
}

void PStringToCString(ConstStr255Param source, char* destination)
{
    CopyPascalToC(destination, source);
}

void CStringToPString(const char* source, StringPtr destination)
{
    CopyCToPascal(destination, source);
}

void CopyPString(ConstStr255Param source, StringPtr destination)
{
    std::memmove(destination, source, size_t(source[0]) + 1);
}

void AppendPString(StringPtr destination, ConstStr255Param source)
{
    size_t have = destination[0];
    size_t add = source[0];
    // Only the free room is filled: with 250 characters present, 10 more are cut to 5.
    if (add > 255 - have)
        add = 255 - have;
    std::memmove(destination + 1 + have, source + 1, add);
    destination[0] = uint8_t(have + add);
}

bool EqualPStrings(ConstStr255Param a, ConstStr255Param b)
{
    // Index 0 compares the length bytes, so strings of different length differ at once and the
    // loop never runs past the shorter one.
    for (int i = 0; i <= a[0]; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool GetIndexedString(int16_t listId, int16_t index, StringPtr out, int16_t maxLength)
{
    LoadIndexedString(out, listId, index);
    // A negative maxLength means no cut; 0 empties the string and makes the result false.
    if (maxLength >= 0 && out[0] > maxLength)
        out[0] = uint8_t(maxLength);
    return out[0] != 0;
}

bool LoadStringResource(int32_t stringId, std::string& out)
{
    char buffer[256];
    // Cleared so that an error left by an earlier call is not taken for this lookup's.
    SetLastError(0);
    int n = LoadStringA(GetResourceModule(), UINT(stringId), buffer, sizeof buffer);
    if (n <= 0) {
        out.clear();
        // An empty slot of an existing block sets no error; callers report the error they get.
        if (GetLastError() == 0)
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    } else
        out.assign(buffer, size_t(n));
    return !out.empty();
}

void StringToPString(const std::string& text, StringPtr out)
{
    CopyCToPascal(out, text.c_str());
}

void PStringToString(ConstStr255Param text, std::string& out)
{
    const char* chars = reinterpret_cast<const char*>(text + 1);
    try {
        // Ends at the length byte's count or at an embedded NUL, whichever comes first.
        out.assign(chars, strnlen(chars, text[0]));
    } catch (...) {
        // Running out of memory gives an empty text instead of an exception.
        out.clear();
    }
}

void FormatToString(std::string& out, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = '\0';
    if (n < 0)
        buffer[0] = '\0';
    // Longer results are cut at 1023 characters. Since out is assigned only after formatting, the
    // arguments may point into its old text.
    out = buffer;
}

void LowerCaseString(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

char* ResizeStringBuffer(std::string& text, int32_t n)
{
    // The old text is discarded, not extended. The pointer answered holds until the string is next
    // resized; TrimStringToCLength then drops the unused NULs after the buffer has been filled.
    text.assign(size_t(n > 0 ? n : 0), '\0');
    return &text[0];
}

void TrimStringToCLength(std::string& text)
{
    size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
}

void IntToString(int32_t value, std::string& out)
{
    // Enough for the longest value, "-2147483648", which takes 11 characters and a terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", int(value));
    out = buffer;
}

void IntToPString(int32_t value, StringPtr out)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", int(value));
    CopyCToPascal(out, buffer);
}

// Reads the leading number and ignores what follows: "12ab" gives 12, and text without a number
// gives 0.
int32_t StringToInt(const std::string& text, int32_t* out)
{
    if (out == nullptr)
        return 0;
    *out = int32_t(std::strtol(text.c_str(), nullptr, 10));
    return *out;
}

int32_t PStringToInt(ConstStr255Param text, int32_t* out)
{
    std::string s;
    PStringToString(text, s);
    return StringToInt(s, out);
}

void FloatToPString(float value, StringPtr out)
{
    // The largest float has 39 digits before the point, so a fixed notation fits easily.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.2f", double(value));
    CopyCToPascal(out, buffer);
}

float PStringToFloat(ConstStr255Param text)
{
    std::string s;
    PStringToString(text, s);
    float value = 0.0f;
    if (std::sscanf(s.c_str(), "%f", &value) != 1)
        value = 0.0f;
    return value;
}
