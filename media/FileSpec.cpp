/*
 * Keeps a file path, cuts it into parts, opens or finds the file it names, and carries it to and
 * from streams. The path lives as a Str255 in a memory block, with mText as its C text; both
 * change only in Adopt and Clear, which keeps them in step. New paths are copied by NewPathBlock
 * and handed to Adopt, which frees the old block. OpenWith and LocateMissingFile may point the
 * reference at the place where the file turned up. ReadFileSpec accepts several record layouts,
 * while WriteFileSpec writes one.
 */
#include "media/FileSpec.h"
#include "base/Stream.h"
#include "media/DefaultFolders.h"
#include "media/FileOpen.h"
#include "port/MissingFileSearch.h"
#include "port/StringHelpers.h"
#include <cstring>
#include <shellapi.h>

namespace {

// A new block holding exactly the Str255 (length byte and characters), or null.
Handle NewPathBlock(ConstStr255Param path)
{
    // The block is just as long as the path needs: "C:\a.mov" has 8 characters and takes 9 bytes.
    // A block without data is given back here, so code that finds mPath non-null may read its
    // bytes.
    Handle block = NewMemHandle(int32_t(path[0]) + 1);
    if (block == nullptr)
        return nullptr;
    if (block->data == nullptr) {
        DisposeMemHandle(block);
        return nullptr;
    }
    std::memcpy(block->data, path, size_t(path[0]) + 1);
    return block;
}

const uint8_t* PathBytes(Handle block)
{
    return static_cast<const uint8_t*>(block->data);
}

std::string PathText(Handle block)
{
    if (block == nullptr)
        return std::string();
    std::string text;
    PStringToString(PathBytes(block), text);
    TrimStringToCLength(text);
    return text;
}

void StoreText(const std::string& text, StringPtr out)
{
    // Parts of a path of at most 255 characters never pass 255 themselves.
    StringToPString(text, out);
}

}  // namespace

FilePathParts FilePathParts::Split(const std::string& path)
{
    FilePathParts parts;
    size_t at = 0;
    // "C:\Fx\clip.mov" gives the drive "C:", the directory "\Fx\", the name "clip" and the
    // extension ".mov". "C:clip.mov" has a drive but an empty directory.
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        at = 2;
    }
    const size_t separator = path.find_last_of("\\/");
    std::string rest;
    // The separator must lie behind the drive: in "\:x" it is at 0 while at is 2, and the length
    // computed below would wrap around.
    if (separator != std::string::npos && separator >= at) {
        parts.directory = path.substr(at, separator + 1 - at);
        rest = path.substr(separator + 1);
    } else {
        rest = path.substr(at);
    }
    // Searched in the last part only, so a dot in a folder does not count: "C:\a.b\clip" has no
    // extension. "clip.one.mov" splits into "clip.one" and ".mov".
    const size_t dot = rest.find_last_of('.');
    if (dot == std::string::npos) {
        parts.name = rest;
    } else {
        parts.name = rest.substr(0, dot);
        parts.extension = rest.substr(dot);
    }
    return parts;
}

// Separators are added only where a part lacks them, so parts from Split go back together
// unchanged up to the length limit. "C", "Fx", "a" and "mov" give "C:Fx\a.mov".
std::string FilePathParts::Join(const std::string& drive, const std::string& directory, const std::string& name,
                                const std::string& extension)
{
    std::string joined;
    if (!drive.empty()) {
        joined += drive;
        if (drive.back() != ':')
            joined += ':';
    }
    if (!directory.empty()) {
        joined += directory;
        if (directory.back() != '\\' && directory.back() != '/')
            joined += '\\';
    }
    joined += name;
    if (!extension.empty()) {
        if (extension.front() != '.')
            joined += '.';
        joined += extension;
    }
    if (joined.size() > 1024)
        joined.resize(1024);
    return joined;
}

FileSpec::FileSpec() = default;

FileSpec::FileSpec(ConstStr255Param path)
{
    if (path != nullptr)
        Adopt(NewPathBlock(path));
}

FileSpec::FileSpec(const char* path)
{
    // A path too long for the length byte is refused whole; cut short, it could name some other
    // file.
    if (path == nullptr || std::strlen(path) > 255)
        return;
    Str255 text;
    CopyCToPascal(text, path);
    Adopt(NewPathBlock(text));
}

FileSpec::FileSpec(const FileSpec& other)
{
    *this = other;
}

FileSpec& FileSpec::operator=(const FileSpec& other)
{
    // Without this test Clear would free the very block that is to be copied. When the copy cannot
    // be allocated the reference ends up empty, whereas SetPath keeps the old path.
    if (this == &other)
        return *this;
    Clear();
    if (other.mPath != nullptr)
        Adopt(NewPathBlock(PathBytes(other.mPath)));
    return *this;
}

FileSpec::~FileSpec()
{
    Clear();
}

bool FileSpec::operator==(const FileSpec& other) const
{
    // Covers two empty references too, so a single null in the next test means unequal.
    if (mPath == other.mPath)
        return true;
    if (mPath == nullptr || other.mPath == nullptr)
        return false;
    return EqualPStrings(PathBytes(mPath), PathBytes(other.mPath));
}

void FileSpec::Clear()
{
    DisposeMemHandle(mPath);
    mPath = nullptr;
    mText.clear();
}

void FileSpec::Adopt(Handle block)
{
    Clear();
    mPath = block;
    mText = PathText(mPath);
}

bool FileSpec::SetPath(ConstStr255Param path)
{
    if (path == nullptr)
        return false;
    // Copied before the old block goes, so a failed allocation leaves the old path in place, and
    // the argument may even point into this reference's own block.
    Handle block = NewPathBlock(path);
    if (block == nullptr)
        return false;
    Adopt(block);
    return true;
}

int32_t FileSpec::GetBlockSize() const
{
    return mPath != nullptr ? GetMemHandleSize(mPath) : 0;
}

void FileSpec::GetFileName(StringPtr out) const
{
    StoreText(FilePathParts::Split(PathText(mPath)).name, out);
}

void FileSpec::GetExtension(StringPtr out) const
{
    StoreText(FilePathParts::Split(PathText(mPath)).extension, out);
}

void FileSpec::GetFolderPath(StringPtr out) const
{
    if (mPath == nullptr) {
        out[0] = 0;
        return;
    }
    const FilePathParts parts = FilePathParts::Split(PathText(mPath));
    StoreText(FilePathParts::Join(parts.drive, parts.directory, std::string(), std::string()), out);
}

void FileSpec::CopyPathTo(StringPtr out) const
{
    // The whole Str255: a path of 255 characters keeps its last one.
    if (mPath == nullptr)
        out[0] = 0;
    else
        CopyPString(PathBytes(mPath), out);
}

void FileSpec::GetPathString(std::string& out) const
{
    out = PathText(mPath);
}


bool FileSpec::OpenWith(FileOpen& opener)
{
    if (mPath == nullptr)
        return opener.IsOpen();
    Str255 path;
    CopyPathTo(path);
    // A file opened for writing gets no second try, since that could create it in a folder other
    // than the one named.
    if (opener.Open(path) || opener.IsForWriting())
        return opener.IsOpen();
    // The same name in the default media folder; the folder as stored ends in '\', so the
    // candidate may hold two in a row, which the system accepts.
    Str255 candidate;
    GetDefaultMediaFolder(candidate);
    const FilePathParts parts = FilePathParts::Split(PathText(mPath));
    Str255 piece;
    // For "C:\old\a.mov" and the media folder "D:\Media\" the second try is "D:\Media\\a.mov".
    StringToPString("\\" + parts.name + parts.extension, piece);
    AppendPString(candidate, piece);
    if (opener.Open(candidate)) {
        // When the new block cannot be had the old path stays: the file opened all the same.
        SetPath(candidate);
    }
    return opener.IsOpen();
}

bool FileSpec::Exists() const
{
    if (mPath == nullptr)
        return false;
    return GetFileAttributesA(PathText(mPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void FileSpec::ExploreFolder(HWND owner) const
{
    if (mPath == nullptr)
        return;
    const FilePathParts parts = FilePathParts::Split(PathText(mPath));
    const std::string folder = FilePathParts::Join(parts.drive, parts.directory, std::string(), std::string());
    ShellExecuteA(owner, "explore", folder.c_str(), nullptr, nullptr, SW_SHOW);
}

bool FileSpec::LocateMissingFile(HWND owner)
{
    if (mPath == nullptr)
        return false;
    const FilePathParts parts = FilePathParts::Split(PathText(mPath));
    const std::string name = parts.name + parts.extension;
    // Near the file first: the nearest of its folders that is still there, then the folder media
    // are chosen from; the drives after them.
    std::vector<std::string> firstFolders;
    std::string folder = FilePathParts::Join(parts.drive, parts.directory, std::string(), std::string());
    while (!folder.empty()) {
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A bare drive is left to the drive search.
            if (folder.size() > 3)
                firstFolders.push_back(folder);
            break;
        }
        // Starting two from the end skips the trailing '\', so "C:\A\B\" becomes "C:\A\" and then
        // "C:\", where no earlier '\' is left and the loop ends. The second test stops at a lone
        // "\", which could not get shorter and would loop forever.
        const size_t up = folder.find_last_of('\\', folder.size() >= 2 ? folder.size() - 2 : 0);
        if (up == std::string::npos || up + 1 >= folder.size())
            break;
        folder.resize(up + 1);
    }
    Str255 mediaFolder;
    GetDefaultMediaFolder(mediaFolder);
    std::string mediaText;
    PStringToString(mediaFolder, mediaText);
    if (!mediaText.empty())
        firstFolders.push_back(mediaText);
    std::string found;
    if (!SearchDrivesForFile(owner, name, found, firstFolders))
        return false;
    const std::string path = found + name;
    // A match whose path does not fit a Str255 counts as not found, and the old path stays.
    if (path.size() > 255)
        return false;
    Str255 text;
    StringToPString(path, text);
    return SetPath(text);
}

Stream& ReadFileSpec(Stream& stream, FileSpec& spec)
{
    spec.Clear();
    const int16_t owner = stream.GetVersion();
    // Owners below version 4 have no own version word, so 1 stands in for it and the old volume
    // record is read. Below version 3 that record is the whole of it; version 3 has the path bytes
    // and then the record; from 4 on the word read here decides.
    int16_t own = 1;
    if (owner >= 4 && stream.ReadInt16(own) != noErr)
        return stream;
    if (owner >= 3) {
        int32_t n = 0;
        if (stream.ReadInt32(n) != noErr)
            return stream;
        if (n > 0) {
            // A Str255 block is 1 to 256 bytes; anything larger cannot be a path.
            if (n > 256) {
                stream.SetError(paramErr);
                return stream;
            }
            if (!stream.CheckCount(n))
                return stream;
            uint8_t bytes[256];
            if (stream.ReadBytes(bytes, n) != noErr)
                return stream;
            // The length byte must stay within the bytes read: for n = 9 it may be at most 8. With
            // a larger one NewPathBlock would copy bytes of the local array that were never
            // filled.
            if (bytes[0] > n - 1) {
                stream.SetError(paramErr);
                return stream;
            }
            // No block: the bytes are read all the same, so the rest of the record stays in step.
            Handle block = NewPathBlock(bytes);
            if (block != nullptr)
                spec.Adopt(block);
        }
    }
    // The volume and folder numbers are read only to get past them to the name. Its 64 bytes are a
    // length byte and 63 characters, so an unlimited length would make NewPathBlock read beyond
    // the array.
    if (own == 1) {
        int16_t volume = 0;
        int32_t folder = 0;
        uint8_t name[64];
        if (stream.ReadInt16(volume) != noErr || stream.ReadInt32(folder) != noErr ||
            stream.ReadBytes(name, sizeof name) != noErr)
            return stream;
        // The field holds at most 63 characters, whatever its length byte says.
        if (name[0] > 63)
            name[0] = 63;
        // An empty old name keeps a path read before it.
        if (name[0] > 0) {
            // A name found here replaces the path taken from the path bytes above.
            Handle block = NewPathBlock(name);
            if (block != nullptr)
                spec.Adopt(block);
        }
    }
    return stream;
}

Stream& WriteFileSpec(Stream& stream, const FileSpec& spec)
{
    const int32_t n = spec.GetBlockSize();
    // The 2 tells the reader that no old volume record follows. ReadFileSpec expects this word
    // only inside owners of version 4 and up, so the owner's record must carry such a version.
    // "C:\a.mov" goes out as 2, then 9, then the 9 bytes of its block.
    if (stream.WriteInt16(2) != noErr || stream.WriteInt32(n) != noErr)
        return stream;
    if (n > 0)
        stream.WriteBytes(spec.mPath->data, n);
    return stream;
}
