/*
 * Tests a file name's extension against a list of lower-case texts, with the folders cut off
 * first.
 */
#include "media/ImageFile.h"
#include "media/FileSpec.h"
#include "port/StringHelpers.h"
#include <string>

bool ExtensionBeginsWithAny(const FileSpec& file, const char* const* texts, int count)
{
    const std::string path = file.GetPath();
    const size_t separator = path.find_last_of("\\/:");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    LowerCaseString(extension);
    // The extension holds one dot, its first character, so a text that starts with a dot can only
    // match at the start.
    for (int i = 0; i < count; ++i)
        if (extension.find(texts[i]) != std::string::npos)
            return true;
    return false;
}
