/*
 * Checks how an effect's media are shared, loaded, saved and read back, mostly against scripted
 * readers and a test host instead of real files and frames. Media given to a MediaNode are
 * interned in the effect's list and counted by use, while many tests work on a media on the stack.
 * Asking for the pixels or calling Update leads to a load, and its outcome shows in the image, the
 * missing and failed states, the alerts asked of the host and the scripts' counters. Scripts and
 * host are shared fixture state, so a test sets them before the load they are meant to affect.
 * Record tests pass big-endian bytes through ReadMedia and look at the media, the stream's error
 * or the value that follows.
 */
#include "engine/FileBasedMedia.h"
#include "engine/HostMedia.h"
#include "engine/MediaFactory.h"
#include "engine/MediaNode.h"
#include "engine/MovieFileMedia.h"
#include "engine/SolidColorMedia.h"
#include "engine/VectorFileMedia.h"
#include "imaging/PolygonServices.h"
#include "media/FileSpec.h"
#include "port/DibFile.h"
#include "shapes/PolygonServicesInstall.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/engine/MediaTestSupport.h"
#include "tests/support/OwnResourcesTest.h"
#include <climits>
#include <cstdio>
#include <functional>

using namespace mediatest;

namespace {

// Adds two ways to get a media from bytes: RoundTrip takes them from a media's own Write,
// ReadBytes from a record built by hand, so a mistake made alike in Write and in the reading code
// can still be noticed.
class MediaTest : public MediaFixture {
protected:
    // Writes the media and a sentinel, then reads the bytes back through the factory into a second
    // effect, checking that the whole record was consumed.
    BaseMedia* RoundTrip(BaseMedia& media, EffectContext& into)
    {
        // Starts empty and is filled through the output stream. The handle stays this method's to
        // dispose of, after the input stream has taken its last value from it.
        Handle data = nullptr;
        {
            // The inner block ends the writer's life before the same handle is opened for reading.
            StreamOutHandle<BigEndian> out(data, 64);
            media.Write(out);
            // If reading takes one byte too few or too many, the next int32 no longer comes out as
            // 0x12345678, so the sentinel catches a record whose two sides disagree about its
            // length.
            out.WriteInt32(0x12345678);
            EXPECT_EQ(out.GetError(), noErr);
        }
        StreamInHandle<BigEndian> in(data);
        BaseMedia* read = ReadMedia(into, in);
        int32_t sentinel = 0;
        in.ReadInt32(sentinel);
        EXPECT_EQ(sentinel, 0x12345678);
        EXPECT_EQ(in.GetError(), noErr);
        DisposeMemHandle(data);
        return read;
    }

    // Reads one record into the fixture's own effect. The media and the error are separate
    // answers: a damaged record can give a media and an error together, so callers check both.
    BaseMedia* ReadBytes(const Bytes& bytes, OSErr* error)
    {
        StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
        BaseMedia* media = ReadMedia(*context, in);
        *error = in.GetError();
        return media;
    }
};

TEST_F(MediaTest, EqualHostMediaAreSharedAndOtherAlphaModesStaySeparate)
{
    MediaNode a(nullptr), b(nullptr), c(nullptr);
    HostMedia* first = new HostMedia(context, 0, BaseMedia::kNoAlpha);
    a.SetMedia(first);
    // Once an equal media is in the list, SetMedia makes the node show that one instead of the new
    // object. The tests therefore ask the node with GetMedia and don't go on using the pointer
    // they passed in.
    b.SetMedia(new HostMedia(context, 0, BaseMedia::kNoAlpha));
    EXPECT_EQ(b.GetMedia(), first);
    EXPECT_EQ(first->GetUseCount(), 2);
    EXPECT_EQ(CountMedia(), 1);

    // Same input but another alpha mode: sharing these two would give one node pixels with the
    // wrong alpha, so the mode is part of what makes media equal.
    c.SetMedia(new HostMedia(context, 0, BaseMedia::kUseAlpha));
    EXPECT_NE(c.GetMedia(), first);
    EXPECT_EQ(c.GetMedia()->GetUseCount(), 1);
    EXPECT_EQ(CountMedia(), 2);
}

TEST_F(MediaTest, LastMediaOfTheListIsNeverTakenForANewOne)
{
    // The first media registered ends the list and links nowhere. When a media before it comes to
    // show the same source, interning the last one again must answer it, not delete it while the
    // list still holds it.
    MediaNode a(nullptr), b(nullptr);
    SolidColorMedia* tail = new SolidColorMedia(context, 0xFFFF0000u);
    a.SetMedia(tail);
    SolidColorMedia* head = new SolidColorMedia(context, 0xFF0000FFu);
    b.SetMedia(head);
    a.SetMedia(head);  // the tail is now unused
    // The list now holds two red media, head before tail, without either having been interned
    // again. A search for a match to the tail meets the head first.
    head->SetColor(0xFFFF0000u);
    EXPECT_EQ(InternMedia(tail), tail);
    EXPECT_EQ(CountMedia(), 2);
    // A newly interned media goes to the front of the list, so the order is head, then tail, and
    // it must be unchanged after the second interning.
    EXPECT_EQ(context->FirstMedia()->GetNextMedia(), tail);
    EXPECT_EQ(tail->GetColor(), 0xFFFF0000u);
}

TEST_F(MediaTest, LastUseFreesPixelsAndALaterUseReloads)
{
    // As large as the host's frame, 8 x 6, so that the colour arrives in the image without any
    // scaling.
    PixWorld source(&host.GetFrameWorld()->bounds);
    source.FillRect(source.bounds, 0xFF405060);
    host.sources[0] = &source;

    MediaNode a(nullptr), b(nullptr);
    HostMedia* media = new HostMedia(context, 0, BaseMedia::kNoAlpha);
    a.SetMedia(media);
    ASSERT_TRUE(media->GetPixWorld()->HasPixels());
    // The node's only reference to the host media goes away. The media drops its pixels but stays
    // in the list with a use count of 0, hence two media below.
    a.SetMedia(new SolidColorMedia(context, 0xFF000000u));
    EXPECT_EQ(media->GetUseCount(), 0);
    // GetImage looks at the image as it is. GetPixWorld would load it again and hide whether the
    // pixels had been freed.
    EXPECT_FALSE(media->GetImage().HasPixels());
    EXPECT_EQ(CountMedia(), 2);

    // The equal media found is the unused one from above, so it has to be able to load its pixels
    // a second time.
    b.SetMedia(new HostMedia(context, 0, BaseMedia::kNoAlpha));
    EXPECT_EQ(b.GetMedia(), media);
    PixWorld* image = media->GetPixWorld();
    ASSERT_TRUE(image->HasPixels());
    EXPECT_EQ(image->PixelRow(2)[3], 0xFF405060u);
}

TEST_F(MediaTest, HostInputsAreLimitedToTheHostsInputs)
{
    // With two sources the valid inputs are 0 and 1. Input 5 becomes 1, and so does -1, which as
    // an unsigned 16-bit value is 65535 and thus above the limit too.
    host.sourceCount = 2;
    EXPECT_EQ(HostMedia(context, 5, 0).GetInput(), 1);
    EXPECT_EQ(HostMedia(context, -1, 0).GetInput(), 1);  // compared unsigned
    EXPECT_EQ(HostMedia(context, 0, 0).GetMediaType(), 3);

    OSErr error = noErr;
    // The leading 3 is the type byte of a host media and the final 7 its input. A saved input is
    // limited just as one given to the constructor, so 7 becomes 1.
    BaseMedia* read = ReadBytes(Record().U8(3).I16(1).U8(0).I16(1).I16(7).bytes, &error);
    ASSERT_EQ(error, noErr);
    ASSERT_NE(dynamic_cast<HostMedia*>(read), nullptr);
    EXPECT_EQ(static_cast<HostMedia*>(read)->GetInput(), 1);
    Str255 name;
    read->GetName(name);
    // A Str255 holds its length in byte 0 and the text from byte 1. The name counts inputs from 1,
    // so input 1 is "Video 2".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Video 2");
}

TEST_F(MediaTest, SolidColorFillsTheFrameWithItsOwnAlpha)
{
    SolidColorMedia media(context, 0x80112233u);
    // Even in the mode that makes a file's picture opaque, a solid colour keeps the alpha it was
    // given: 0x80 must still be there in the frame's last pixel, column 7 of row 5.
    media.SetAlphaMode(BaseMedia::kNoAlpha);
    PixWorld* image = media.GetPixWorld();
    ASSERT_TRUE(image->HasPixels());
    EXPECT_EQ(image->Width(), 8);
    EXPECT_EQ(image->Height(), 6);
    EXPECT_EQ(image->PixelRow(5)[7], 0x80112233u);

    // The image has already been filled once, so a comparison of the colour parts alone would
    // leave the old pixels standing.
    media.SetColor(0x00112233u);  // differs only in alpha
    EXPECT_EQ(media.GetPixWorld()->PixelRow(0)[0], 0x00112233u);
}

TEST_F(MediaTest, EveryKindReadsBackThroughTheFactoryInStep)
{
    // A second effect on the same host receives the media read, which keeps them apart from the
    // originals made for the fixture's effect.
    EffectContext other(host, false);
    FileSpec file("C:\\media\\clip.zmv");

    MovieFileMedia movie(context, file, 10, 5);
    movie.SetAlphaMode(BaseMedia::kInvertAlpha);
    MovieFileMedia* movieRead = dynamic_cast<MovieFileMedia*>(RoundTrip(movie, other));
    ASSERT_NE(movieRead, nullptr);
    EXPECT_EQ(movieRead->GetTypeByte(), BaseMedia::kMovieFile);
    EXPECT_EQ(movieRead->GetFile(), file);
    EXPECT_EQ(movieRead->GetStartFrame(), 10);
    EXPECT_EQ(movieRead->GetFirstMovieFrame(), 5);
    EXPECT_EQ(movieRead->GetAlphaMode(), BaseMedia::kInvertAlpha);

    FileBasedMedia still(context, FileSpec("D:\\still.zst"), BaseMedia::kStillPicture);
    still.SetAspectMode(FileBasedMedia::kConformToPixelAspect);
    FileBasedMedia* stillRead = dynamic_cast<FileBasedMedia*>(RoundTrip(still, other));
    ASSERT_NE(stillRead, nullptr);
    EXPECT_EQ(stillRead->GetTypeByte(), BaseMedia::kStillPicture);
    EXPECT_EQ(stillRead->GetAspectMode(), FileBasedMedia::kConformToPixelAspect);
    // Still and movie both pass as FileBasedMedia, so this makes sure that the factory told them
    // apart by the type byte.
    EXPECT_EQ(dynamic_cast<MovieFileMedia*>(stillRead), nullptr);

    SolidColorMedia solid(context, 0x7F0A0B0Cu);
    SolidColorMedia* solidRead = dynamic_cast<SolidColorMedia*>(RoundTrip(solid, other));
    ASSERT_NE(solidRead, nullptr);
    EXPECT_EQ(solidRead->GetColor(), 0x7F0A0B0Cu);

    HostMedia input(context, 1, BaseMedia::kUseAlpha);
    HostMedia* inputRead = dynamic_cast<HostMedia*>(RoundTrip(input, other));
    ASSERT_NE(inputRead, nullptr);
    EXPECT_EQ(inputRead->GetInput(), 1);
    EXPECT_EQ(inputRead->GetAlphaMode(), BaseMedia::kUseAlpha);

    VectorFileMedia vector(context, FileSpec("E:\\art.ai"));
    VectorFileMedia* vectorRead = dynamic_cast<VectorFileMedia*>(RoundTrip(vector, other));
    ASSERT_NE(vectorRead, nullptr);
    EXPECT_EQ(vectorRead->GetTypeByte(), BaseMedia::kVectorFile);
    EXPECT_EQ(vectorRead->GetFile(), FileSpec("E:\\art.ai"));
}

TEST_F(MediaTest, HandMadeVectorFileRecordKeepsTheStreamInStep)
{
    // Type byte 199, the base part, then the file part of version 5. The path "C:\logo.ai" has 10
    // characters, so its block length is 11, counting the length byte. An int32 of 0 ends the
    // record, and 0x0BADF00D must be the next value read.
    Bytes bytes = Record().U8(199).I16(1).U8(0).I16(5).FileSpec2("C:\\logo.ai").I32(0).I32(0x0BADF00D).bytes;
    StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
    BaseMedia* media = ReadMedia(*context, in);
    EXPECT_NE(dynamic_cast<VectorFileMedia*>(media), nullptr);
    int32_t next = 0;
    in.ReadInt32(next);
    EXPECT_EQ(next, 0x0BADF00D);
    EXPECT_EQ(in.GetError(), noErr);
}

TEST_F(MediaTest, FilePathsFromARecordAreBoundsChecked)
{
    // One file part and what reading it must give. An empty path stands for a path that was
    // refused or absent.
    struct Case {
        const char* what;
        Bytes part;  // the file media part after the base part
        OSErr error;
        std::string path;
    };
    // The block length includes the path's length byte: "C:\a.zst" has 8 characters and a block of
    // 9. With a block of 5, a length byte of 5 asks for one character more than the 4 that are
    // left and gives paramErr. A block of 50 with 9 bytes remaining runs into the end of the data
    // and gives eofErr. In version 5 an int32 follows the path, which version 4 doesn't have.
    const Case cases[] = {
        {"plain", Record().I16(5).FileSpec2("C:\\a.zst").I32(0).bytes, noErr, "C:\\a.zst"},
        {"length beyond the record", Record().I16(5).I16(2).I32(50).U8(8).Text("C:\\short").bytes, eofErr, ""},
        {"length beyond any path", Record().I16(5).I16(2).I32(0x7FFFFFFF).Text("C:\\x").bytes, paramErr, ""},
        {"negative length", Record().I16(5).I16(2).I32(-4).I32(0).bytes, noErr, ""},
        {"length byte beyond the block", Record().I16(5).I16(2).I32(5).U8(5).Text("C:\\b").I32(0).bytes, paramErr,
         ""},
        {"embedded NUL ends the path", Record().I16(5).I16(2).I32(7).U8(6).Text("C:\\b").U8(0).Text("z").I32(0).bytes,
         noErr, "C:\\b"},
        {"version 1: the old location", Record().I16(1).Location("old.zst").bytes, noErr, "old.zst"},
        {"version 3: path, then an empty location",
         Record().I16(3).I32(6).U8(5).Text("C:\\p3").Location("").bytes, noErr, "C:\\p3"},
        {"version 4: path only", Record().I16(4).I16(2).I32(6).U8(5).Text("C:\\p4").bytes, noErr, "C:\\p4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Type byte 1 and the base part are the same in each case, so a difference in the outcome
        // comes from the file part alone.
        Bytes bytes = Record().U8(1).I16(1).U8(0).bytes;
        bytes.insert(bytes.end(), c.part.begin(), c.part.end());
        OSErr error = noErr;
        FileBasedMedia* media = dynamic_cast<FileBasedMedia*>(ReadBytes(bytes, &error));
        EXPECT_EQ(error, c.error);
        // Checked for the damaged records as well: the factory still answers a media, only with an
        // empty path.
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(std::string(media->GetFile().GetPath()), c.path);
    }
}

// A 2 x 2 32-bit .bmp (rows bottom-up) read through the porting layer's DIB reader.
class DibReader : public StillImageReader {
public:
    explicit DibReader(const std::string& path) : mPath(path) {}
    OSErr Read(XGWorld* into) override
    {
        // Gives a global memory handle that belongs to this method. Past the null check there is
        // no early return, so the unlock and free at the end are reached whatever the result.
        HGLOBAL dib = ReadDIBFile(mPath.c_str());
        if (dib == nullptr)
            return ioErr;
        const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        OSErr result = paramErr;
        // Other depths keep the paramErr set above, since the copy below relies on 4 bytes per
        // pixel.
        if (header->biBitCount == 32) {
            const int width = header->biWidth;
            // A negative height marks a bitmap stored top row first; its absolute value is the
            // number of rows.
            const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
            // The pixels lie behind the header and the colour table, whose entries take 4 bytes
            // each.
            const uint8_t* bits = reinterpret_cast<const uint8_t*>(header) + header->biSize + header->biClrUsed * 4;
            Rect r = {0, 0, int16_t(height), int16_t(width)};
            // Set ahead of the allocation, so that a failing UpdateGWorld needs no branch of its
            // own to report it.
            result = memFullErr;
            if (into->UpdateGWorld(&r)) {
                for (int y = 0; y < height; ++y) {
                    // Turns a row counted from the top into its place in the file. With height 2
                    // stored bottom-up, row 0 is stored row 1 and row 1 is stored row 0.
                    const int stored = header->biHeight > 0 ? height - 1 - y : y;
                    // Rows of 4-byte pixels need no padding in a bitmap, so width * 4 is the
                    // file's row step. The target's step may differ, which is why RowBase is asked
                    // for each row.
                    std::memcpy(into->RowBase(y), bits + size_t(stored) * width * 4, size_t(width) * 4);
                }
                result = noErr;
            }
        }
        GlobalUnlock(dib);
        GlobalFree(dib);
        return result;
    }

private:
    std::string mPath;
};

TEST_F(MediaTest, StillPictureFromABmpFileDetectsItsAlpha)
{
    char folder[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    // With 0 as its number this call also creates the file. Only the unique name is wanted, as the
    // reader is chosen by extension and the picture has to end in ".bmp", so the empty file is
    // deleted again.
    ASSERT_NE(GetTempFileNameA(folder, "zfx", 0, path), 0u);
    std::string file = std::string(path) + ".bmp";
    DeleteFileA(path);
    {
        // Rows bottom-up: the first stored row is the bottom one.
        const uint32_t bottom[2] = {0xFF000001u, 0xFF000002u};
        // The only pixel that isn't opaque. It alone gives the media a reason to choose kUseAlpha,
        // and its place in the top left corner also shows whether the rows were turned round.
        const uint32_t top[2] = {0x40000003u, 0xFF000004u};
        Record r;
        r.Text("BM");
        // Bitmap files are little-endian while Record writes big-endian, so these helpers put the
        // low byte first. U8 keeps just the low 8 bits of what it gets.
        auto le32 = [&r](uint32_t v) { r.U8(int(v)).U8(int(v >> 8)).U8(int(v >> 16)).U8(int(v >> 24)); };
        auto le16 = [&r](int v) { r.U8(v).U8(v >> 8); };
        // File size: 14 bytes of file header, 40 of info header and 16 for four pixels, 70 in all.
        // The pixel offset two values on is the first two parts, 54.
        le32(14 + 40 + 16);
        le32(0);
        le32(14 + 40);
        le32(40);
        le32(2);
        le32(2);
        le16(1);
        le16(32);
        le32(BI_RGB);
        le32(16);
        le32(0);
        le32(0);
        le32(0);
        le32(0);
        for (uint32_t v : bottom)
            le32(v);
        for (uint32_t v : top)
            le32(v);
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(r.bytes.data(), 1, r.bytes.size(), out);
        std::fclose(out);
    }
    // The registry is shared by the whole process and the fixture removes only its own two
    // extensions, so this one has to be unregistered here.
    ImageReaderRegistry::Get().RegisterStillReader("bmp", [](const FileSpec& spec, OSErr*) {
        return std::unique_ptr<StillImageReader>(new DibReader(spec.GetPath()));
    });

    FileBasedMedia media(context, FileSpec(file.c_str()), BaseMedia::kStillPicture);
    media.Update(true);
    // Reader and file are removed before the checks, so that a failing ASSERT, which leaves the
    // test at once, can't leave them behind.
    ImageReaderRegistry::Get().UnregisterStillReader("bmp");
    DeleteFileA(file.c_str());

    EXPECT_EQ(media.GetAlphaMode(), BaseMedia::kUseAlpha);
    EXPECT_FALSE(media.IsMissing());
    EXPECT_EQ(media.GetWidth(), 2);
    EXPECT_EQ(media.GetHeight(), 2);
    const PixWorld& image = media.GetImage();
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(image.PixelRow(0)[0], 0x40000003u);
    EXPECT_EQ(image.PixelRow(0)[1], 0xFF000004u);
    EXPECT_EQ(image.PixelRow(1)[0], 0xFF000001u);
}

TEST_F(MediaTest, AlphaModeIsAppliedAfterEveryLoad)
{
    // The scripted picture's pixel is 0x80102030. No alpha forces 0xFF, use alpha keeps 0x80, and
    // invert gives 0xFF - 0x80 = 0x7F; the colour bytes stay as they are.
    const struct {
        uint8_t mode;
        uint32_t expected;
    } cases[] = {{BaseMedia::kNoAlpha, 0xFF102030u}, {BaseMedia::kUseAlpha, 0x80102030u}, {BaseMedia::kInvertAlpha, 0x7F102030u}};
    for (const auto& c : cases) {
        // A new media for each mode, so each one goes through its own load.
        FileBasedMedia media(context, FileSpec("pic.zst"), BaseMedia::kStillPicture);
        media.SetAlphaMode(c.mode);
        EXPECT_EQ(media.GetPixWorld()->PixelRow(3)[3], c.expected) << int(c.mode);
    }
}

TEST_F(MediaTest, MissingFileIsToldOnceAndMemoryFailureIsRetried)
{
    host.callKind = TestHost::kSetupCall;
    still.error = ioErr;
    MessageBoxWatcher watcher("", IDOK);
    FileBasedMedia media(context, FileSpec("C:\\gone\\missing.zst"), BaseMedia::kStillPicture);
    EXPECT_TRUE(media.IsMissing());
    // Marking the media changed would normally bring a new load. For a file that failed it must
    // bring neither another open nor another message.
    media.SetChanged();
    media.Update(false);
    EXPECT_TRUE(media.IsMissing());
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastCaption(), "missing");  // the name without its extension
    EXPECT_EQ(still.opens, 1);  // a failed file is not tried again

    // A new file clears the failure remembered for the old one, so loading is tried again.
    media.SetFile(FileSpec("C:\\other.zst"));
    still.error = memFullErr;
    EXPECT_TRUE(!media.IsMissing());
    // Taken after IsMissing, because that question can itself try to load. The two requests for
    // alert 3 at the end are its attempt and the one by Update.
    const int opens = still.opens;
    media.Update(false);
    EXPECT_EQ(still.opens, opens + 1);
    // Lack of memory is told through the host's alert and not with a message box, so the count
    // stays at the one box for the missing file.
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(std::count(host.askedAlerts.begin(), host.askedAlerts.end(), int16_t(3)), 2);
}

TEST_F(MediaTest, PictureIsStretchedWhenTheHostFrameDiffersFromItsReportedSize)
{
    // Rect is top, left, bottom, right: the real frame is 720 wide and 480 high, while the host
    // reports 640 x 480. The picture matches the reported size, so it is widened from 640 to 720
    // to fill the real frame.
    Rect frame = {0, 0, 480, 720};
    host.GetFrameWorld()->SetBounds(frame);
    host.SetFrameSize(640, 480);
    still.width = 640;
    still.height = 480;
    FileBasedMedia media(context, FileSpec("wide.zst"), BaseMedia::kStillPicture);
    media.Update(false);
    EXPECT_EQ(media.GetImage().bounds.right, 720);
    EXPECT_EQ(media.GetImage().bounds.bottom, 480);
    EXPECT_FALSE(media.IsChanged());
}

TEST_F(MediaTest, PixelAspectConformsOnlyWhenAsked)
{
    Rect frame = {0, 0, 486, 720};
    host.GetFrameWorld()->SetBounds(frame);
    host.SetFrameSize(720, 486);
    still.width = 100;
    still.height = 10;

    FileBasedMedia plain(context, FileSpec("a.zst"), BaseMedia::kStillPicture);
    plain.Update(false);
    EXPECT_EQ(plain.GetImage().bounds.right, 100);
    // Column 99 of row 9 is the last pixel of the unscaled 100 x 10 picture. No alpha mode was
    // set, and the stored alpha of 0x80 comes out as 0xFF.
    EXPECT_EQ(plain.GetImage().PixelRow(9)[99], 0xFF102030u);

    FileBasedMedia conformed(context, FileSpec("a.zst"), BaseMedia::kStillPicture);
    conformed.SetAspectMode(FileBasedMedia::kConformToPixelAspect);
    conformed.Update(false);
    // 0.75 / (486 / 720) = 1.1111 wider.
    EXPECT_EQ(conformed.GetImage().bounds.right, 111);
    // Only the width is conformed: 100 * 1.1111 gives 111, and the 10 rows remain.
    EXPECT_EQ(conformed.GetImage().bounds.bottom, 10);
}

TEST_F(MediaTest, FieldRenderTakesEveryOtherRowOfItsField)
{
    host.fieldRendering = true;
    host.SetCurrentFrameForTest(3);  // odd frames render the second field
    // Row y now holds the base pixel plus y, so the four rows end in 30, 31, 32 and 33. The second
    // field takes rows 1 and 3, leaving two rows that end in 31 and 33.
    still.rowsDiffer = true;
    FileBasedMedia media(context, FileSpec("f.zst"), BaseMedia::kStillPicture);
    media.Update(false);
    const PixWorld& image = media.GetImage();
    ASSERT_EQ(image.Height(), 2);
    EXPECT_EQ(image.PixelRow(0)[0], 0xFF102031u);
    EXPECT_EQ(image.PixelRow(1)[0], 0xFF102033u);
}

TEST_F(MediaTest, MovieFrameFollowsTheEffectFrame)
{
    // The movie frame is the first frame plus the frames passed since the start, and never less
    // than the first frame. For 10, 5, 20 that is 5 + (20 - 10) = 15. In a field render 10, 2, 30
    // gives 2 * 2 + (30 - 2 * 10) = 14. A start of INT32_MIN makes the distance too large for 32
    // bits, so the result stops at INT32_MAX.
    const struct {
        int32_t start, first, current;
        bool fields;
        int32_t expected;
    } cases[] = {
        {10, 5, 0, false, 5},     {10, 5, 10, false, 5},  {10, 5, 20, false, 15},
        {10, -3, 20, false, 10},  // a negative first movie frame counts as 0
        {10, 0, 19, true, 0},     {10, 0, 25, true, 5},   // both count double in field renders
        {10, 2, 30, true, 14},
        {INT32_MIN, 0, 5, false, INT32_MAX},  // saved values cannot overflow the frame
    };
    for (const auto& c : cases) {
        host.fieldRendering = c.fields;
        host.SetCurrentFrameForTest(c.current);
        // Made after the host's frame and field setting are in place, and anew for each case, so
        // that the last frame recorded belongs to this case.
        MovieFileMedia media(context, FileSpec("m.zmv"), c.start, c.first);
        media.Update(false);
        ASSERT_FALSE(movie.frames.empty());
        EXPECT_EQ(movie.frames.back(), c.expected) << c.start << " " << c.first << " " << c.current;
        EXPECT_EQ(movie.fields, c.fields);
    }
}

TEST_F(MediaTest, MovieReloadsEachFrameOnlyWhenPreviewFollowsTime)
{
    MovieFileMedia media(context, FileSpec("m.zmv"), 0, 0);
    // With this setting the image depends on the current frame: moving from frame 0 to 1 makes it
    // out of date, and the second Update reads a second frame. With 1, set further down, a change
    // of frame alone asks for no reload.
    host.GetUserPrefs().previewImage = 2;
    media.Update(false);
    host.SetCurrentFrameForTest(1);
    EXPECT_TRUE(media.NeedsUpdate());
    media.Update(false);
    EXPECT_EQ(movie.frames.size(), 2u);
    host.GetUserPrefs().previewImage = 1;
    host.SetCurrentFrameForTest(2);
    EXPECT_FALSE(media.NeedsUpdate());
    EXPECT_EQ(media.GetFrameCount(), 100);
}

TEST_F(MediaTest, MovieFailuresPickTheirAlerts)
{
    host.callKind = TestHost::kSetupCall;
    MessageBoxWatcher watcher("", IDOK);

    // The factory answers no reader and paramErr. This counts as a lasting failure and asks for
    // alert 20.
    movie.openError = paramErr;
    MovieFileMedia refused(context, FileSpec("r.zmv"), 0, 0);
    refused.Update(false);
    EXPECT_TRUE(refused.HasLoadFailed());
    EXPECT_EQ(host.askedAlerts.back(), 20);

    movie.openError = noErr;
    // The movie opens but its frame finds no memory. That isn't kept as a failure, so a later
    // update may try again.
    movie.readError = memFullErr;
    MovieFileMedia hungry(context, FileSpec("h.zmv"), 0, 0);
    hungry.Update(false);
    EXPECT_FALSE(hungry.HasLoadFailed());
    EXPECT_EQ(host.askedAlerts.back(), 3);

    // A read error makes the file count as missing. The message comes once, even though SetChanged
    // and a second Update follow; the two media before it raised no box, so the total is 1.
    movie.readError = ioErr;
    MovieFileMedia broken(context, FileSpec("C:\\b.zmv"), 0, 0);
    broken.Update(false);
    broken.SetChanged();
    broken.Update(false);
    EXPECT_TRUE(broken.IsMissing());
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastCaption(), "b");
}

TEST_F(MediaTest, VectorFileNeverHoldsPixelsAndIsNeverMissing)
{
    // In a set-up call the other file media do tell the user about a missing file, so silence here
    // comes from the vector media and not from the kind of call.
    host.callKind = TestHost::kSetupCall;
    MessageBoxWatcher watcher("", IDOK);
    VectorFileMedia media(context, FileSpec("C:\\art.ai"));
    EXPECT_FALSE(media.IsMissing());
    EXPECT_FALSE(media.GetPixWorld()->HasPixels());
    EXPECT_FALSE(media.HasLoadFailed());
    // The clone belongs to the caller, who deletes it. It must keep the derived type, or it would
    // start to load its file like other file media.
    BaseMedia* clone = media.Clone();
    EXPECT_NE(dynamic_cast<VectorFileMedia*>(clone), nullptr);
    EXPECT_FALSE(clone->IsMissing());
    delete clone;
    EXPECT_EQ(watcher.Count(), 0);
    EXPECT_TRUE(host.askedAlerts.empty());
}

TEST_F(MediaTest, UsedHostInputsCountOnlyShownMedia)
{
    MediaNode a(nullptr), b(nullptr);
    a.SetMedia(new HostMedia(context, 1, 0));
    b.SetMedia(new HostMedia(context, 0, 0));
    // The unused media for input 0 stays in the effect's list, so being listed isn't enough to
    // mark an input: its use count matters.
    b.SetMedia(new SolidColorMedia(context, 0xFF000000u));  // input 0 is no longer shown
    uint8_t used[99];
    // Filled with a value that is neither 0 nor 1, so that an entry left unwritten would show, up
    // to the last one at 98.
    std::memset(used, 7, sizeof used);
    MarkUsedHostInputs(context, used, 99);
    EXPECT_EQ(used[0], 0);
    EXPECT_EQ(used[1], 1);
    EXPECT_EQ(used[98], 0);
}

TEST_F(MediaTest, SetupCallWithoutHostFramesShowsOpaqueProxies)
{
    host.callKind = TestHost::kSetupCall;
    // With this setting no frame may be asked of the host, which the empty list of fetched frames
    // confirms after the loop.
    host.GetUserPrefs().previewImage = 0;
    host.sourceCount = 3;
    for (int16_t input = 0; input < 3; ++input) {
        HostMedia media(context, input, BaseMedia::kUseAlpha);
        PixWorld* image = media.GetPixWorld();
        ASSERT_TRUE(image->HasPixels()) << input;
        EXPECT_EQ(image->Width(), 8);
        EXPECT_EQ(image->Height(), 6);
        // The media asks to use alpha, yet a proxy has to be opaque throughout or it would show
        // through in the preview.
        EXPECT_FALSE(image->HasVaryingAlpha());
        EXPECT_EQ(image->PixelRow(0)[0] >> 24, 0xFFu);
    }
    EXPECT_TRUE(host.fetchedFrames.empty());
}

// A host may answer a set-up call's fetch with its own, larger frame (the preview renders at a
// half or a quarter of the frame size): the image takes the engine's frame size and holds the
// whole of the host's frame, not its top-left part.
TEST_F(MediaTest, SetupCallBringsALargerHostFrameWholeToTheFrameSize)
{
    struct Services {
        Services() : saved(GetPolygonServices()) { InstallPolygonServices(nullptr); }  // as the library loads
        ~Services() { SetPolygonServices(saved); }
        // Set before the constructor's body installs the other services, so it holds the earlier
        // ones. The destructor puts them back even when an ASSERT ends the test early, which keeps
        // the change from reaching later tests.
        const PolygonServices saved;
    } services;
    host.callKind = TestHost::kSetupCall;
    host.GetUserPrefs().previewImage = 1;
    // 32 x 24 in quarters of 16 x 12, each of its own colour.
    std::vector<uint32_t> pixels(32 * 24);
    // Red holds the quarter's column and green its row: the pixel at x 20, y 15 becomes
    // 0xFF010100.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            pixels[size_t(y * 32 + x)] = 0xFF000000u | uint32_t(x / 16) << 16 | uint32_t(y / 12) << 8;
    PixWorld hostFrame(32, 24, pixels.data(), 0);
    host.sources[0] = &hostFrame;
    {
        HostMedia media(context, 0, BaseMedia::kNoAlpha);
        PixWorld* image = media.GetPixWorld();
        ASSERT_TRUE(image->HasPixels());
        EXPECT_EQ(host.fetchedFrames.size(), 1u);
        ASSERT_EQ(image->Width(), 8);
        ASSERT_EQ(image->Height(), 6);
        // Each quarter is 4 x 3 pixels of the frame; the pixels next to the corners are well inside.
        const struct {
            int x, y;
            uint32_t quarter;
        } probes[] = {{1, 1, 0x000000}, {6, 1, 0x010000}, {1, 4, 0x000100}, {6, 4, 0x010100}};
        // One image pixel stands for 4 x 4 host pixels, so the probe at 6, 1 covers columns 24 to
        // 27 and rows 4 to 7, all in the upper right quarter. Had the frame been cut to its top
        // left 8 x 6 pixels, all four probes would show the first quarter's colour.
        for (const auto& p : probes)
            EXPECT_EQ(image->PixelRow(p.y)[p.x], 0xFF000000u | p.quarter) << p.x << "," << p.y;
    }
}

// At the proxies' own size (320 x 240) the pictures arrive unscaled: colour bars over the input's
// number, input 1's "1" and input 2's "2" telling them apart; later inputs show input 2's.
TEST_F(MediaTest, ProxyPicturesShowTheInputsNumberOverColourBars)
{
    OwnResourceModule resources;
    host.callKind = TestHost::kSetupCall;
    host.GetUserPrefs().previewImage = 0;
    host.sourceCount = 3;
    // 240 rows of 320 columns, in the order top, left, bottom, right. Any other size would scale
    // the picture and make the exact pixel positions below meaningless.
    host.GetFrameWorld()->SetBounds(Rect{0, 0, 240, 320});
    const uint32_t digitProbe[3] = {0xFF202020u, 0xFFFFFFFFu, 0xFFFFFFFFu};  // (145, 181): in "2", not "1"
    for (int16_t input = 0; input < 3; ++input) {
        HostMedia media(context, input, BaseMedia::kUseAlpha);
        PixWorld* image = media.GetPixWorld();
        ASSERT_TRUE(image->HasPixels()) << input;
        ASSERT_EQ(image->Width(), 320);
        EXPECT_EQ(image->PixelRow(1)[1], 0xFFC0C0C0u) << input;     // the first bar
        EXPECT_EQ(image->PixelRow(9)[121], 0xFF00C0C0u) << input;   // the third
        EXPECT_EQ(image->PixelRow(201)[21], 0xFF202020u) << input;  // the dark ground
        EXPECT_EQ(image->PixelRow(181)[145], digitProbe[input]) << input;
    }
}

}  // namespace
