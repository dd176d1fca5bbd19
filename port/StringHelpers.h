// Conversions between Str255 (length byte and up to 255 characters), NUL-terminated strings and
// std::string, indexed resource texts and number formatting. Bytes are copied as they are; nothing
// here translates characters.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>
#include <string>

// Str255 and NUL-terminated strings. Over-long texts are cut at 255 characters.
void CopyCToPascal(StringPtr destination, const char* source);
void CopyPascalToC(char* destination, ConstStr255Param source);  // destination needs length + 1 bytes
StringPtr C2PStr(char* text);                                     // in place
char* P2CStr(StringPtr text);                                     // in place
void PStringToCString(ConstStr255Param source, char* destination);
void CStringToPString(const char* source, StringPtr destination);
void CopyPString(ConstStr255Param source, StringPtr destination);  // may overlap
void AppendPString(StringPtr destination, ConstStr255Param source); // may be the same string
bool EqualPStrings(ConstStr255Param a, ConstStr255Param b);

// Resource texts. GetIndexedString: item index (from 1) of 'STR#' list, cut at maxLength
// characters; true when not empty. An absent list shows the platform error box.
bool GetIndexedString(int16_t listId, int16_t index, StringPtr out, int16_t maxLength = 255);
bool LoadStringResource(int32_t stringId, std::string& out);

// std::string.
void StringToPString(const std::string& text, StringPtr out);
void PStringToString(ConstStr255Param text, std::string& out);
void FormatToString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LowerCaseString(std::string& text);                 // 'A' to 'Z' only
char* ResizeStringBuffer(std::string& text, int32_t n);  // n bytes, new ones NUL; for a Win32 call to fill
void TrimStringToCLength(std::string& text);             // cut at the first NUL

// Numbers.
void IntToString(int32_t value, std::string& out);
void IntToPString(int32_t value, StringPtr out);
int32_t StringToInt(const std::string& text, int32_t* out);  // null out: nothing stored, result 0
int32_t PStringToInt(ConstStr255Param text, int32_t* out);
void FloatToPString(float value, StringPtr out);  // two decimals
float PStringToFloat(ConstStr255Param text);      // 0 when the text holds no number
