// The engine's reference to a file: one full path kept as a Str255 in a memory handle of its own,
// with value semantics. Saved inside the records of the objects that own it.
#pragma once
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <cstdint>
#include <string>
#include <windows.h>

class FileOpen;
class Stream;

// String-table id of a file chooser's filter list; the default extension is the next id.
typedef int16_t FileTypeList;

class FileSpec {
public:
    FileSpec();
    explicit FileSpec(ConstStr255Param path);
    // A NUL-terminated path; one longer than 255 characters gives an empty file reference.
    explicit FileSpec(const char* path);
    FileSpec(const FileSpec& other);
    FileSpec& operator=(const FileSpec& other);
    ~FileSpec();

    // The same block, or two paths equal byte for byte (case matters).
    bool operator==(const FileSpec& other) const;
    bool operator!=(const FileSpec& other) const { return !(*this == other); }

    bool IsEmpty() const { return mPath == nullptr; }
    // Replaces the path; false (file reference unchanged) when the new block cannot be had.
    bool SetPath(ConstStr255Param path);
    void Clear();

    // Parts of the path, split at the last '\' or '/': name without extension, extension with its
    // dot, drive and directory joined.
    void GetFileName(StringPtr out) const;
    void GetExtension(StringPtr out) const;
    void GetFolderPath(StringPtr out) const;
    // The whole Str255, length byte included.
    void CopyPathTo(StringPtr out) const;
    void GetPathString(std::string& out) const;
    // The path as text up to its first NUL; empty for an empty file reference. Valid while the
    // file reference lives unchanged.
    const char* GetPath() const { return mText.c_str(); }

    // Opens the file through the opener; a reading opener that fails is tried once more with the
    // same name in the default media folder, and the file reference then names that file.
    bool OpenWith(FileOpen& opener);
    // GetFileAttributesA knows the path (a folder counts).
    bool Exists() const;
    // Shows the file's folder in the system shell.
    void ExploreFolder(HWND owner) const;
    // Searches the fixed drives for the file's name; found, the file reference names the match.
    bool LocateMissingFile(HWND owner);

    // The file chooser (open mode, or save mode with the settings list); folderSelector 0 is the
    // media folder, any other value the settings folder.
    bool ChooseToOpen(HWND owner, FileTypeList list, uint8_t folderSelector);
    bool ChooseSettingsToSave(HWND owner, uint8_t folderSelector);

    // Size of the path block (length byte included), 0 when empty.
    int32_t GetBlockSize() const;

    // Record of a file reference inside its owner's record (see ReadFileSpec).
    friend Stream& ReadFileSpec(Stream& stream, FileSpec& spec);
    friend Stream& WriteFileSpec(Stream& stream, const FileSpec& spec);

private:
    // Takes over the block (which may be null).
    void Adopt(Handle block);

    Handle mPath = nullptr;
    std::string mText;  // the block's text, kept with it
};

// The file-reference record: int16 own version S (only inside owners of version 4 and up; else S = 1),
// int32 N and N path bytes (owners of version 3 and up), and for S = 1 the old volume record whose
// 63-character name becomes the path. A path is taken only for 1 <= N <= 256 with a length byte
// below N; anything else is refused with the stream's error word and leaves the file reference empty.
Stream& ReadFileSpec(Stream& stream, FileSpec& spec);
// int16 2, int32 N (0 for an empty file reference), the N bytes of the block.
Stream& WriteFileSpec(Stream& stream, const FileSpec& spec);

// Path parts as FileSpec cuts them: drive ("C:" or empty), directory (up to and including the last
// '\' or '/'), name (up to its last '.'), extension (from that '.').
struct FilePathParts {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;

    static FilePathParts Split(const std::string& path);
    // Drive (with ':'), directory (with a separator at its end), name, extension (with its '.');
    // empty parts are skipped; never more than 1024 characters.
    static std::string Join(const std::string& drive, const std::string& directory, const std::string& name,
                            const std::string& extension);
};
