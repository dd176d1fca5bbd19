// File specifications: their record inside an owner's record, path parts, equality, and opening
// through an opener with the retry in the default media folder.
#include "base/Stream.h"
#include "base/StreamInPointer.h"
#include "media/DefaultFolders.h"
#include "media/FileData.h"
#include "media/FileSpec.h"
#include "media/TargaFile.h"
#include "tests/media/MediaTestFiles.h"
#include "tests/support/WrittenBytes.h"
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

// Turns a Pascal string into a std::string: byte 0 holds the length and the characters start at
// byte 1. The count comes from that byte, so no terminating zero is needed.
std::string PString(ConstStr255Param text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A 2 x 1 24-bit Targa whose pixels are blue and red.
Bytes SmallTarga()
{
    // Image type 2 is uncompressed true colour. Targa stores each pixel as blue, green, red, so
    // 255, 0, 0 is the blue pixel at x = 0 and 0, 0, 255 the red one at x = 1.
    LE t = TargaHeaderBytes(2, 2, 1, 24);
    t.U8(255).U8(0).U8(0).U8(0).U8(0).U8(255);
    return t.bytes;
}

// Reads a file reference record inside an owner record of `version`, then the int32 that follows it.
FileSpec ReadInside(const Bytes& bytes, int16_t version, OSErr* error, int32_t* next)
{
    StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
    in.SetVersion(version);
    // The spec starts with a path of its own, so a case that expects an empty path proves that
    // ReadFileSpec cleared it.
    FileSpec spec("C:\\before.tga");
    ReadFileSpec(in, spec);
    *error = in.GetError();
    // The record's error has been copied out by now. Clearing it lets the following int32 be read
    // from wherever the record left the stream, even after a refused record.
    in.SetError(noErr);
    *next = 0;
    in.ReadInt32(*next);
    return spec;
}

}  // namespace

TEST(FileSpecRecord, WritesVersionLengthAndTheStr255)
{
    // The path has 14 characters, so the record states 15 bytes: the length byte and the text. The
    // error starts at 1 so that noErr has to come from the write.
    FileSpec spec("C:\\clips\\a.bmp");
    OSErr error = 1;
    const Bytes bytes = WrittenBytes([&](Stream& out) { WriteFileSpec(out, spec); }, &error);
    EXPECT_EQ(error, noErr);
    const Bytes expected = BE().U16(2).U32(15).U8(14).Text("C:\\clips\\a.bmp").bytes;
    EXPECT_EQ(bytes, expected);
    // An empty spec writes a byte count of 0 and nothing after it, not even a length byte: 6 bytes
    // in all.
    EXPECT_EQ(WrittenBytes([](Stream& out) { WriteFileSpec(out, FileSpec()); }), BE().U16(2).U32(0).bytes);
}

TEST(FileSpecRecord, ReadsEveryOwnerVersionAndRefusesLyingLengths)
{
    // The legacy name is a fixed field of 64 bytes whatever its length: 1 length byte, 4
    // characters and 59 zeros here. With the 6 bytes before it the record takes 70.
    const Bytes legacyClip = BE().U16(0).U32(0).U8(4).Text("Clip").Text(std::string(59, '\0')).bytes;
    const Bytes legacyEmpty = BE().U16(0).U32(0).Text(std::string(64, '\0')).bytes;
    // Appends a marker int32. Reading it back intact shows that the record consumed exactly its
    // own bytes, which keeps the owner's later fields aligned.
    auto with = [](Bytes record) {
        BE tail;
        tail.U32(0x0BADF00D);
        record.insert(record.end(), tail.bytes.begin(), tail.bytes.end());
        return record;
    };
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // One record, the owner version it is read under, and the error and path that must result.
    struct Case {
        const char* what;
        int16_t owner;
        Bytes record;
        OSErr error;
        std::string path;
        bool nextReads;  // the int32 after the record is 0x0BADF00D
    };
    // The owner's version picks the layout: 2 has the legacy record alone, 3 puts a counted path
    // before it, and 4 has the counted path behind its own version number. A bad length byte still
    // consumes the N bytes: with N = 4 and a length of 9, only 3 characters can follow, so the
    // answer is paramErr and the marker still reads. An N of 257, one more than a Str255 occupies,
    // is refused with nothing after the count consumed.
    const Case cases[] = {
        {"written today, owner 4", 4, with(BE().U16(2).U32(15).U8(14).Text("C:\\clips\\a.bmp").bytes), noErr,
         "C:\\clips\\a.bmp", true},
        {"owner 3: path, then the legacy name wins", 3,
         with(join(BE().U32(8).U8(7).Text("D:\\x.tg").bytes, legacyClip)), noErr, "Clip", true},
        {"owner 3: an empty legacy name keeps the path", 3,
         with(join(BE().U32(8).U8(7).Text("D:\\x.tg").bytes, legacyEmpty)), noErr, "D:\\x.tg", true},
        {"owner 2: legacy record alone", 2, with(legacyClip), noErr, "Clip", true},
        {"legacy length byte above 63 reads 63 characters", 2,
         with(BE().U16(0).U32(0).U8(200).Text(std::string(63, 'n')).bytes), noErr, std::string(63, 'n'), true},
        {"N of 0 is empty", 4, with(BE().U16(2).U32(0).bytes), noErr, "", true},
        {"negative N is empty", 4, with(BE().U16(2).U32(0xFFFFFFF0u).bytes), noErr, "", true},
        {"shorter length byte than N", 4, with(BE().U16(2).U32(6).U8(3).Text("a.bz!").bytes), noErr, "a.b", true},
        {"length byte above N - 1", 4, with(BE().U16(2).U32(4).U8(9).Text("abc").bytes), paramErr, "", true},
        {"N = 0x7FFFFFFF", 4, with(BE().U16(2).U32(0x7FFFFFFF).bytes), paramErr, "", true},
        {"N = 257", 4, with(BE().U16(2).U32(257).bytes), paramErr, "", true},
        {"N beyond the stream", 4, BE().U16(2).U32(40).U8(5).Text("C:\\ab").bytes, eofErr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OSErr error;
        int32_t next;
        const FileSpec spec = ReadInside(c.record, c.owner, &error, &next);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(std::string(spec.GetPath()), c.path);
        // The last case has no marker, since its stream ends inside the record, so there is
        // nothing to compare.
        if (c.nextReads) {
            EXPECT_EQ(uint32_t(next), 0x0BADF00Du);
        }
    }
}

TEST(FileSpecRecord, RoundTripsInsideAVersionFourOwner)
{
    const char* paths[] = {"C:\\clips\\a.bmp", "x", ""};
    for (const char* p : paths) {
        SCOPED_TRACE(p);
        const FileSpec original = *p ? FileSpec(p) : FileSpec();
        const Bytes bytes = WrittenBytes([&](Stream& out) { WriteFileSpec(out, original); });
        StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
        // Owner version 5 reads the same layout as version 4 in the cases above.
        in.SetVersion(5);
        // Starting from another path makes the empty case meaningful: reading an empty record must
        // replace what the spec held.
        FileSpec back("C:\\other");
        ReadFileSpec(in, back);
        EXPECT_EQ(in.GetError(), noErr);
        EXPECT_TRUE(back == original);
        EXPECT_EQ(in.GetBytesLeft(), 0);
    }
}

// Backslash, slash and colon each end a folder, and the last of them counts. The folder keeps its
// separator and the extension its dot, so folder, name and extension put together give the path
// again: "C:" + "a" + ".bmp".
TEST(FileSpecParts, SplitsAtTheLastSeparatorAndTheLastDot)
{
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* folder;
    } cases[] = {
        {"C:\\clips\\a.b.bmp", "a.b", ".bmp", "C:\\clips\\"},
        {"C:\\clips/sub\\x", "x", "", "C:\\clips/sub\\"},
        {"D:/a/b.tga", "b", ".tga", "D:/a/"},
        {"Clip", "Clip", "", ""},
        {"C:a.bmp", "a", ".bmp", "C:"},
        {"\\\\server\\share\\f.avi", "f", ".avi", "\\\\server\\share\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FileSpec spec(c.path);
        Str255 out;
        spec.GetFileName(out);
        EXPECT_EQ(PString(out), c.name);
        spec.GetExtension(out);
        EXPECT_EQ(PString(out), c.extension);
        spec.GetFolderPath(out);
        EXPECT_EQ(PString(out), c.folder);
    }
    // The buffer holds "xyz" beforehand, so a length of 0 must have been written by the call.
    Str255 out = {3, 'x', 'y', 'z'};
    FileSpec().GetFileName(out);
    EXPECT_EQ(out[0], 0);
    // Join supplies the punctuation itself: a colon after the drive, a backslash after the folder
    // and a dot before the extension.
    EXPECT_EQ(FilePathParts::Join("C", "dir", "name", "ext"), "C:dir\\name.ext");
}

TEST(FileSpecParts, EqualityIsByteForByteAndAPathOf255CharactersSurvivesACopy)
{
    EXPECT_TRUE(FileSpec() == FileSpec());
    EXPECT_FALSE(FileSpec() == FileSpec("a"));
    EXPECT_FALSE(FileSpec("C:\\A.BMP") == FileSpec("C:\\a.bmp"));
    // 3 + 252 = 255 characters, the most a length byte can state.
    const std::string longest = "C:\\" + std::string(252, 'p');
    FileSpec spec(longest.c_str());
    Str255 copy;
    spec.CopyPathTo(copy);
    EXPECT_EQ(PString(copy), longest);
    FileSpec assigned;
    assigned = spec;
    EXPECT_TRUE(assigned == spec);
    // One character more is not cut to fit: the spec comes out empty, so a shortened path can
    // never name a different file.
    EXPECT_TRUE(FileSpec((longest + "x").c_str()).IsEmpty());
}

TEST(FileSpecOpen, AMovedFileIsFoundInTheDefaultMediaFolderAndTheSpecFollowsIt)
{
    ScratchDir media;
    const std::string moved = media.Write("a.tga", SmallTarga());
    FolderValue folder(kDefaultMediaPathKey, media.Folder());

    FileSpec spec("D:\\gone\\a.tga");
    // The reader holds on to the caller's spec and rewrites its path when the file turns up in the
    // default folder. Only the name, a.tga, is carried over from the old path.
    TargaFile reader(spec);
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.GetError(), noErr);
    // The stored folder ends in '\': the new path holds two in a row, which the system accepts.
    EXPECT_EQ(std::string(spec.GetPath()), media.Folder() + "\\a.tga");
    XGWorld world;
    EXPECT_EQ(reader.Read(&world), noErr);
    EXPECT_EQ(PixelAt(world, 1, 0), 0xFFFF0000u);

    // A writing opener never looks elsewhere and leaves the file reference alone.
    FileSpec written("Q:\\nowhere\\a.tga");
    FileData writer(written, true);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(std::string(written.GetPath()), "Q:\\nowhere\\a.tga");
    // The folder's a.tga still has its bytes. Had the writer fallen back to it, opening would have
    // emptied it.
    EXPECT_EQ(ReadFileBytes(moved), SmallTarga());

    // Nowhere to be found: -43, and the file reference is unchanged.
    FileSpec missing("D:\\gone\\b.tga");
    TargaFile none(missing);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(none.GetError(), -43);
    // The error from opening sticks: a later Read answers the same -43.
    EXPECT_EQ(none.Read(&world), -43);
    EXPECT_EQ(std::string(missing.GetPath()), "D:\\gone\\b.tga");
}

TEST(FileSpecOpen, TheDefaultFolderIsReadOncePerLoad)
{
    ScratchDir a, b;
    Str255 out;
    {
        FolderValue first(kDefaultMediaPathKey, a.Folder());
        GetDefaultMediaFolder(out);
        EXPECT_EQ(PString(out), a.Folder());
        HKEY key;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, kDefaultMediaPathKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        // Changes the registry behind the remembered answer. The next call must still give the
        // first folder, and only ForgetDefaultFolders makes the new one visible.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(b.Folder().c_str()),
                       DWORD(b.Folder().size()));
        RegCloseKey(key);
        GetDefaultMediaFolder(out);
        EXPECT_EQ(PString(out), a.Folder());  // kept from the first answer
        ForgetDefaultFolders();
        GetDefaultMediaFolder(out);
        EXPECT_EQ(PString(out), b.Folder());  // stored without its NUL, as the chooser does
    }
}

TEST(FileSpecOpen, ExistsAnswersForFilesAndFoldersOnly)
{
    ScratchDir dir;
    const std::string file = dir.Write("f.bin", Bytes{1});
    EXPECT_TRUE(FileSpec(file.c_str()).Exists());
    EXPECT_TRUE(FileSpec(dir.Path().c_str()).Exists());
    EXPECT_FALSE(FileSpec(dir.PathOf("none").c_str()).Exists());
    // An empty spec names nothing, so it does not exist.
    EXPECT_FALSE(FileSpec().Exists());
}

TEST(FileDataTest, WholeFileReadsAndWritesAnswerTheirFailures)
{
    ScratchDir dir;
    FileSpec empty(dir.Write("empty.zfx", Bytes()).c_str());
    {
        FileData data(empty, false);
        ASSERT_TRUE(data.IsOpen());
        EXPECT_EQ(data.GetSize(), 0);
        // A null handle does not always mean a failed open: an empty file opens normally and also
        // gives null.
        EXPECT_EQ(data.ReadAll(), nullptr);
    }
    FileSpec some(dir.Write("some.zfx", Bytes{1, 2, 3}).c_str());
    {
        FileData data(some, false);
        uint8_t buffer[8] = {};
        // 8 bytes are asked for and 3 are there, so the read fails, yet the third byte has
        // arrived.
        EXPECT_EQ(data.Read(buffer, 8), ioErr);  // short: what was there stays in the buffer
        EXPECT_EQ(buffer[2], 3);
        EXPECT_EQ(data.Write(buffer, 1), ioErr);  // opened for reading
        data.Close();
        // Closing twice is allowed. Reads and writes after it answer -23, while writing a null
        // handle is still noErr because there is nothing to write.
        data.Close();
        EXPECT_EQ(data.Read(buffer, 1), -23);
        EXPECT_EQ(data.Write(buffer, 1), -23);
        EXPECT_EQ(data.WriteHandle(nullptr), noErr);
    }
    {
        // Opening for writing empties the file even when nothing is written.
        FileData data(some, true);
        EXPECT_TRUE(data.IsOpen());
    }
    EXPECT_TRUE(ReadFileBytes(some.GetPath()).empty());
    {
        FileData data(some, true);
        Handle block = NewMemHandle(4);
        std::memcpy(block->data, "ZFX!", 4);
        EXPECT_EQ(data.WriteHandle(block), noErr);
        // WriteHandle leaves the block with its caller, who disposes of it.
        DisposeMemHandle(block);
    }
    {
        FileData data(some, false);
        // The handle from ReadAll belongs to the caller. Its size of 4 is exactly the file's, with
        // no terminator added.
        Handle all = data.ReadAll();
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(GetMemHandleSize(all), 4);
        EXPECT_EQ(std::memcmp(all->data, "ZFX!", 4), 0);
        DisposeMemHandle(all);
    }
}
