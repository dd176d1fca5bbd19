// The opener of plain files: a Win32 file read or written whole in one call. Settings files and
// the Targa and vector readers go through it.
#pragma once
#include "media/FileOpen.h"
#include "port/MemoryHandles.h"
#include <cstdint>

class FileSpec;

class FileData : public FileOpen {
public:
    // Opens through the file reference (which retries a reading open in the default media folder); test
    // IsOpen afterwards.
    FileData(FileSpec& file, bool forWriting);
    ~FileData() override;

    // Reading: shared with other readers, the file must exist. Writing: shared with nobody, an
    // existing file is emptied. Only ever called on an opener that holds no file.
    bool Open(ConstStr255Param path) override;

    // Bytes in the file; 0 when not open or unknown. Files of 2 GB and more are not read.
    int32_t GetSize();
    // -23 when not open; 0 when exactly count bytes moved, -36 otherwise (what moved stays).
    OSErr Read(void* buffer, int32_t count);
    OSErr Write(const void* buffer, int32_t count);
    // The whole file, from its start, in a new handle the caller owns; null for an empty file, a
    // failed allocation, or a read that failed or came up short.
    Handle ReadAll();
    // The handle's whole contents; 0, or -23 / -36 as Write answers (a null handle writes nothing).
    OSErr WriteHandle(Handle data);
    void Close();
};

// The handle's whole contents as the file's new contents: written to a fresh file in the same
// folder first, which then takes the file's place. Any failure leaves the file as it was, byte for
// byte, and no fresh file behind. 0, or -36 (ioErr) for a failed write or replacement.
OSErr ReplaceFileWithHandle(const FileSpec& file, Handle data);

// Test seam: a disk with room for only `bytes` more bytes of file writes; a write beyond them
// stores what fits and fails. A negative count gives the room back.
void SetFileWriteRoomForTest(int64_t bytes);
