// The engine's ini file, whose values hold bytes as hexadecimal text, two upper-case digits each.
#pragma once
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <windows.h>
#include <functional>
#include <string>

// The engine's ini file, a bare file name that the private-profile calls place in the Windows
// folder.
class IniFile {
public:
    IniFile();  // the name from the engine's caption and file-name list
    explicit IniFile(const std::string& fileName);

    const std::string& FileName() const { return mFileName; }

    // 0, or -36 when the write fails; a null text writes nothing.
    OSErr WriteString(const char* section, const char* key, const char* text);
    // The handle's bytes as hex text; a null handle writes nothing.
    OSErr WriteHandle(const char* section, const char* key, Handle bytes);
    // Decodes the value into *bytes (made when null); a null pointer reads nothing. Values longer
    // than 2047 characters are cut there.
    OSErr ReadHandle(const char* section, const char* key, Handle* bytes);

private:
    std::string mFileName;
};

// Encodes the source's bytes as upper-case hex digits and a NUL into *target (made when null,
// cut to what was written); answers the first write error.
OSErr HandleToHexText(Handle source, Handle* target);
// Decodes digit pairs up to a NUL or the end (a lone last digit is dropped; '0'-'9' count 0-9,
// any other character c counts c - 55) into *target (made when null, cut to what was written).
OSErr HexTextToHandle(Handle source, Handle* target);

// Reads a value of unknown length into text: read(buffer, size) fills the buffer as
// GetPrivateProfileStringA does; while it fills it completely the handle is doubled and read
// again, up to 2048 bytes.
void ReadGrowingValue(Handle text, const std::function<DWORD(char* buffer, DWORD size)>& read);
