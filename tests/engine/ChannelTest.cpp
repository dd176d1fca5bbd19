/*
 * Checks that a channel, which holds a media node, a mask and tracks, survives being stored,
 * resized and rendered. The reading tests build records byte by byte, let a channel or list read
 * itself from a stream, and then look at the media, the flags and the stream's error. The writing
 * tests go out to a handle and back, and also check that equal media end up shared and counted by
 * use. The rendering tests set up the host's frame and sources first, call RenderTracks, and then
 * compare single pixels, quads or whole images.
 */
#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/EffectTrackList.h"
#include "engine/FileBasedMedia.h"
#include "engine/HostMedia.h"
#include "engine/MaskChannel.h"
#include "engine/MetaFrame.h"
#include "engine/MovieFileMedia.h"
#include "engine/SolidColorMedia.h"
#include "imaging/FloatPoint.h"
#include "imaging/KeptPixels.h"
#include "imaging/PixWorldBands.h"
#include "imaging/WorkerPool.h"
#include "tests/engine/MediaTestSupport.h"
#include <functional>
#include <memory>
#include <vector>

using namespace mediatest;

namespace {

// Placed right behind a record. Reading it back intact shows that the reader used up exactly the
// record's bytes, including those it drops.
constexpr int32_t kSentinel = 0x5EA1ED00;
// Half a megabyte: an image this size takes a kept block.
const Rect kBounds = {0, 0, 256, 512};

class ChannelTest : public MediaFixture {
protected:
    // Reads one channel record followed by the sentinel.
    std::unique_ptr<Channel> ReadChannel(const Bytes& record, OSErr* error, int32_t* next)
    {
        StreamInPointer<BigEndian> in(record.data(), int32_t(record.size()));
        std::unique_ptr<Channel> channel(new Channel(context, 1, nullptr, &in));
        *error = in.GetError();
        *next = 0;
        // The record's error has been stored already, so a stream that ends here does not count
        // against the record.
        in.ReadInt32(*next);
        return channel;
    }

    // A version-9 channel record showing a solid colour.
    static Record SolidChannel9(uint32_t color)
    {
        // The order is version, orientation, the media node with its flags, type byte, alpha mode
        // and colour, then the track list, the channel's own flags and the mask.
        return Record().I16(9).I16(0).I16(1).Flags(0x18).U8(2).I16(1).U8(0).I16(1).I32(color).EmptyTrackList().Flags(
            0x18).EmptyMask();
    }

    // Gives an empty string when the media is null or has no file, so a wrong media type shows up
    // as a path mismatch and not as a crash.
    static std::string PathOf(BaseMedia* media)
    {
        FileBasedMedia* file = dynamic_cast<FileBasedMedia*>(media);
        return file != nullptr ? file->GetFile().GetPath() : "";
    }
};

TEST_F(ChannelTest, OlderChannelRecordsConvert)
{
    // The fields after alphaMode up to first belong to particular media types and are compared
    // only for the type they fit; the others stay at 0 or empty.
    struct Case {
        const char* what;
        Bytes record;
        uint8_t type;       // the media's type byte
        uint8_t alphaMode;
        int16_t input;      // host media
        uint32_t color;     // solid colour
        std::string path;   // file media
        int32_t start, first;  // movie
        int16_t orientation;
        int16_t flags;      // the channel's node flags
    };
    const uint32_t black = 0xFF000000u;
    // Versions 7 and 8 start with a shown byte that becomes a flag: 0 expects 0x08 and 1 expects
    // 0x18. Version 9 stores the flags themselves, so its 0x19 comes through unchanged.
    // Orientation is 0 for the cases up to version 6 and is read from version 7 on.
    const Case cases[] = {
        {"v1 still picture, alpha 2", Record().I16(1).I16(0).I16(0).U8(2).U8(3).Location("a.pic").bytes, 1, 2, 0, 0,
         "a.pic", 0, 0, 0, 0x18},
        {"v2 solid colour", Record().I16(2).I16(0).I16(0).U8(1).U8(4).I32(7).I32(8).I32(0x80FF0000).bytes, 2, 1, 0,
         0x80FF0000u, "", 0, 0, 0, 0x18},
        {"v3 movie: path then old location",
         Record().I16(3).I16(0).I16(0).U8(0).U8(2).I32(10).I32(5).I32(7).U8(6).Text("C:\\m.m").Location("").bytes, 0, 0,
         0, 0, "C:\\m.m", 10, 5, 0, 0x18},
        {"v3 host input 1 with its dropped word",
         Record().I16(3).I16(0).I16(0).U8(1).U8(1).I32(0).I32(0).I32(-1).bytes, 3, 1, 1, 0, "", 0, 0, 0, 0x18},
        {"v4 solid colour", Record().I16(4).I16(0).I16(0).U8(0).U8(4).I32(0).I32(0).I32(0xFF00FF00).bytes, 2, 0, 0,
         0xFF00FF00u, "", 0, 0, 0, 0x18},
        {"v5 still: file spec of version 2",
         Record().I16(5).I16(0).I16(0).U8(0).U8(3).I32(0).I32(0).FileSpec2("D:\\s.bmp").bytes, 1, 0, 0, 0,
         "D:\\s.bmp", 0, 0, 0, 0x18},
        {"v6 alpha 1,0 and skipped bytes",
         Record().I16(6).I16(0).I16(0).U8(1).U8(0).U8(0).I32(0).I32(0).U8(3).Zeros(3).bytes, 3, 1, 0, 0, "", 0, 0,
         0, 0x18},
        {"v6 alpha 1,1 and a kind the record does not name",
         Record().I16(6).I16(0).I16(0).U8(1).U8(1).U8(6).I32(0).I32(0).U8(0).bytes, 3, 2, 1, 0, "", 0, 0, 0, 0x18},
        {"v7 hidden solid colour with own tracks",
         Record().I16(7).I16(0).I16(0).U8(0).U8(5).U8(0).I16(0x0102).U8(2).I32(0).I32(0).EmptyTrackList().I32(
             0x40102030).bytes,
         2, 0, 0, 0x40102030u, "", 0, 0, 0x0102, 0x08},
        {"v7 type byte 4 is host input 1",
         Record().I16(7).I16(0).I16(0).U8(1).U8(0).U8(1).I16(3).U8(4).I32(0).I32(0).EmptyTrackList().bytes, 3, 1, 1,
         0, "", 0, 0, 3, 0x18},
        {"v8 media record",
         Record().I16(8).I16(0).I16(0).U8(0).I16(2).U8(2).I16(1).U8(0).I16(1).I32(0xFF010203).EmptyTrackList().bytes,
         2, 0, 0, 0xFF010203u, "", 0, 0, 2, 0x08},
        {"v9 media node",
         Record().I16(9).I16(4).I16(1).Flags(0x10).U8(3).I16(1).U8(2).I16(1).I16(0).EmptyTrackList().Flags(0x19)
             .EmptyMask()
             .bytes,
         3, 2, 0, 0, "", 0, 0, 4, 0x19},
    };
    // The cases expect host inputs 0 and 1, so the host offers two sources.
    host.sourceCount = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.record;
        Record tail;
        tail.I32(kSentinel);
        bytes.insert(bytes.end(), tail.bytes.begin(), tail.bytes.end());
        OSErr error;
        int32_t next;
        std::unique_ptr<Channel> channel = ReadChannel(bytes, &error, &next);
        EXPECT_EQ(error, noErr);
        EXPECT_EQ(next, kSentinel);
        BaseMedia* media = channel->GetMedia();
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(media->GetTypeByte(), c.type);
        EXPECT_EQ(media->GetAlphaMode(), c.alphaMode);
        EXPECT_EQ(channel->GetOrientation(), c.orientation);
        EXPECT_EQ(channel->GetFlags(), c.flags);
        if (c.type == BaseMedia::kHostInput) {
            // The checked cast stops the test on a wrong class before the static_cast below would
            // use it.
            ASSERT_NE(dynamic_cast<HostMedia*>(media), nullptr);
            EXPECT_EQ(static_cast<HostMedia*>(media)->GetInput(), c.input);
        } else if (c.type == BaseMedia::kSolidColor) {
            ASSERT_NE(dynamic_cast<SolidColorMedia*>(media), nullptr);
            EXPECT_EQ(static_cast<SolidColorMedia*>(media)->GetColor(), c.color == 0 ? black : c.color);
        } else {
            EXPECT_EQ(PathOf(media), c.path);
            MovieFileMedia* movie = dynamic_cast<MovieFileMedia*>(media);
            // Still pictures and movies both have a path, so the class has to be compared with the
            // type byte in both directions.
            EXPECT_EQ(movie != nullptr, c.type == BaseMedia::kMovieFile);
            if (movie != nullptr) {
                EXPECT_EQ(movie->GetStartFrame(), c.start);
                EXPECT_EQ(movie->GetFirstMovieFrame(), c.first);
            }
        }
    }
}

// The record holds just the version, one past the newest that the cases above read, and one more
// word. Error 5 in place of eofErr shows that the version stopped the reading and not the missing
// bytes.
TEST_F(ChannelTest, NewerRecordVersionIsRefusedAndTheChannelStillShowsMedia)
{
    host.callKind = TestHost::kSetupCall;
    OSErr error;
    int32_t next;
    std::unique_ptr<Channel> channel = ReadChannel(Record().I16(10).I16(0).bytes, &error, &next);
    EXPECT_EQ(error, 5);
    EXPECT_EQ(host.shownAlerts.size(), 1u);
    EXPECT_NE(channel->GetMedia(), nullptr);
}

// The bytes end after the media node's flags, just where the type byte would follow. The channel
// must report eofErr and still own a media, because callers use GetMedia without a null check, as
// the tests here do.
TEST_F(ChannelTest, RecordCutInsideTheMediaGetsTheDefaultMedia)
{
    OSErr error;
    int32_t next;
    std::unique_ptr<Channel> channel = ReadChannel(Record().I16(9).I16(0).I16(1).Flags(0x18).bytes, &error, &next);
    EXPECT_EQ(error, eofErr);
    ASSERT_NE(dynamic_cast<HostMedia*>(channel->GetMedia()), nullptr);
}

TEST_F(ChannelTest, ChannelRecordWritesAndReadsBack)
{
    Channel channel(context, 1, nullptr, nullptr);
    channel.SetOrientation(0x0103);
    channel.SetFlags(0x0B);
    channel.GetMediaNode()->SetFlags(0x12);
    // The node takes the movie over and the test never deletes it. Its lifetime follows the use
    // count checked at the end.
    channel.GetMediaNode()->SetMedia(new MovieFileMedia(context, FileSpec("C:\\clip.zmv"), 3, 4));
    channel.GetMaskChannel()->SetFlags(0x08);

    Handle data = nullptr;
    {
        // The inner scope destroys the writer before the handle is read and disposed of.
        StreamOutHandle<BigEndian> out(data, 64);
        channel.WriteStream(out);
        ASSERT_EQ(out.GetError(), noErr);
    }
    StreamInHandle<BigEndian> in(data);
    Channel read(context, 1, nullptr, &in);
    EXPECT_EQ(in.GetError(), noErr);
    EXPECT_EQ(in.GetBytesLeft(), 0);
    // The handle goes before the comparisons, so the read channel must by now hold its own copy of
    // every value.
    DisposeMemHandle(data);
    EXPECT_EQ(read.GetOrientation(), 0x0103);
    EXPECT_EQ(read.GetFlags(), 0x0B);
    EXPECT_EQ(read.GetMediaNode()->GetFlags(), 0x12);
    EXPECT_EQ(read.GetMaskChannel()->GetFlags(), 0x08);
    // Equal media are shared: the read channel shows the very same movie.
    EXPECT_EQ(read.GetMedia(), channel.GetMedia());
    // One use for each of the two channels; the pointers that GetMedia hands out are not counted.
    EXPECT_EQ(channel.GetMedia()->GetUseCount(), 2);
}

// A version 1 list carries six records whatever its count says. The reader has to pass over the
// four surplus ones, or the sentinel would not be the next value.
TEST_F(ChannelTest, VersionOneListKeepsOnlyCountOfItsSixChannels)
{
    Record r;
    r.I16(1).I16(2).I16(0);
    for (int i = 0; i < 6; ++i)
        r.Raw(SolidChannel9(0xFF000000u + uint32_t(i)).bytes);
    r.I32(kSentinel);
    StreamInPointer<BigEndian> in(r.bytes.data(), int32_t(r.bytes.size()));
    ChannelList list(context, nullptr);
    list.ReadStream(in);
    int32_t next = 0;
    in.ReadInt32(next);
    EXPECT_EQ(in.GetError(), noErr);
    EXPECT_EQ(next, kSentinel);
    ASSERT_EQ(list.CountChannels(), 2);
    // Channels count from 1 and the loop above from 0, so channel 2 has the colour made with i =
    // 1. Asking past the count gives null.
    EXPECT_EQ(static_cast<SolidColorMedia*>(list.GetChannel(2)->GetMedia())->GetColor(), 0xFF000001u);
    EXPECT_EQ(list.GetChannel(2)->GetIndex(), 2);
    EXPECT_EQ(list.GetChannel(3), nullptr);
}

// The two paramErr cases have counts that must be turned down as such. A count of 40 is accepted
// at first, but a single record follows, so reading runs into the end of the stream.
TEST_F(ChannelTest, ListThatLiesAboutItsCountIsRefused)
{
    const struct {
        const char* what;
        int version;
        int count;
        OSErr error;
    } cases[] = {
        {"more channels than any shape has", 3, 30000, paramErr},
        {"negative count", 3, -1, paramErr},
        {"more records than the stream holds", 3, 40, eofErr},
        {"version 2 the same", 2, 40, eofErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Record r;
        r.I16(c.version).I16(c.count);
        // Version 2 has one more word between the count and the first record; without it the
        // record would be read two bytes off.
        if (c.version == 2)
            r.I16(0);
        r.Raw(SolidChannel9(0xFF000000u).bytes);
        ChannelList list(context, nullptr);
        // The list starts with a channel of its own, so the last check shows that a failed read
        // leaves the old contents in place, even after one record could be read.
        list.SetCount(1);
        StreamInPointer<BigEndian> in(r.bytes.data(), int32_t(r.bytes.size()));
        list.ReadStream(in);
        EXPECT_EQ(in.GetError(), c.error);
        EXPECT_EQ(list.CountChannels(), 1);  // unchanged
    }
}

TEST_F(ChannelTest, ListWritesAndReadsBack)
{
    ChannelList list(context, nullptr);
    list.SetCount(2);
    // Channel 1 keeps its default host media while channel 2 gets a colour, so the sharing of
    // equal media is checked for two media classes.
    list.GetChannel(2)->GetMediaNode()->SetMedia(new SolidColorMedia(context, 0xFF112233u));
    Handle data = nullptr;
    {
        StreamOutHandle<BigEndian> out(data, 64);
        list.WriteStream(out);
    }
    StreamInHandle<BigEndian> in(data);
    ChannelList read(context, nullptr);
    read.ReadStream(in);
    EXPECT_EQ(in.GetError(), noErr);
    EXPECT_EQ(in.GetBytesLeft(), 0);
    DisposeMemHandle(data);
    ASSERT_EQ(read.CountChannels(), 2);
    EXPECT_EQ(read.GetChannel(2)->GetMedia(), list.GetChannel(2)->GetMedia());
    EXPECT_EQ(read.GetChannel(1)->GetMedia(), list.GetChannel(1)->GetMedia());
}

TEST_F(ChannelTest, NewChannelShowsTheInputOfItsTracksPosition)
{
    EffectTrackList& tracks = *context->GetTrackList();
    // No track in the list yet: input 0.
    Channel first(context, 1, nullptr, nullptr);
    EXPECT_EQ(static_cast<HostMedia*>(first.GetMedia())->GetInput(), 0);
    BaseTrack* track = tracks.CreateTrack('filt', 0, 1);
    ASSERT_NE(track, nullptr);
    Channel second(context, 1, track, nullptr);
    EXPECT_EQ(static_cast<HostMedia*>(second.GetMedia())->GetInput(), 1);
    // With a single source there is no input 1, so a channel for the same track falls back to
    // input 0.
    host.sourceCount = 1;
    Channel single(context, 1, track, nullptr);
    EXPECT_EQ(static_cast<HostMedia*>(single.GetMedia())->GetInput(), 0);
}

// New channels share the last channel's media instead of copying it: growing from 1 to 3 takes the
// use count to 3. Shrinking must give those uses back, which brings it down to 1 again.
TEST_F(ChannelTest, GrowingAListRepeatsTheLastFacesMedia)
{
    ChannelList list(context, nullptr);
    list.SetCount(1);
    list.GetChannel(1)->GetMediaNode()->SetMedia(new SolidColorMedia(context, 0xFF445566u));
    list.SetCount(3);
    ASSERT_EQ(list.CountChannels(), 3);
    EXPECT_EQ(list.GetChannel(3)->GetIndex(), 3);
    EXPECT_EQ(list.GetChannel(2)->GetMedia(), list.GetChannel(1)->GetMedia());
    EXPECT_EQ(list.GetChannel(3)->GetMedia(), list.GetChannel(1)->GetMedia());
    EXPECT_EQ(list.GetChannel(1)->GetMedia()->GetUseCount(), 3);
    list.SetCount(1);
    EXPECT_EQ(list.CountChannels(), 1);
    EXPECT_EQ(list.GetChannel(1)->GetMedia()->GetUseCount(), 1);
}

TEST_F(ChannelTest, TransparencyFollowsMediaCropAndMask)
{
    // For a solid colour, alpha 0 counts as transparency while 0x80 does not. Hidden media counts
    // even when opaque, because rendering it clears the alpha.
    const struct {
        const char* what;
        std::function<BaseMedia*()> media;
        bool shown;
        bool expected;
    } cases[] = {
        {"solid with alpha 0", [this] { return new SolidColorMedia(context, 0x00FFFFFFu); }, true, true},
        {"solid with alpha 0x80", [this] { return new SolidColorMedia(context, 0x80FFFFFFu); }, true, false},
        {"host media using alpha", [this] { return new HostMedia(context, 0, BaseMedia::kUseAlpha); }, true, true},
        {"opaque host media", [this] { return new HostMedia(context, 0, BaseMedia::kNoAlpha); }, true, false},
        {"hidden media", [this] { return new HostMedia(context, 0, BaseMedia::kNoAlpha); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Channel channel(context, 1, nullptr, nullptr);
        // Each case makes its media only here, since the channel's node takes it over.
        channel.GetMediaNode()->SetMedia(c.media());
        channel.GetMediaNode()->SetFlag(RenderTreeNode::kSwitchedOn, c.shown);
        EXPECT_EQ(channel.HasTransparency(), c.expected);
    }
}

TEST_F(ChannelTest, RenderCopiesTheMediaOrClearsAlphaWhenHidden)
{
    // The host keeps a plain pointer to this image, so it has to outlive the renders below.
    PixWorld source(&host.GetFrameWorld()->bounds);
    source.FillRect(source.bounds, 0x20405060u);
    host.sources[0] = &source;
    Channel channel(context, 1, nullptr, nullptr);
    channel.RenderTracks();
    PixWorld* image = channel.GetPixWorld();
    ASSERT_TRUE(image->HasPixels());
    EXPECT_EQ(image->Width(), 8);
    // Row 5, column 7 is the last pixel of the 8 x 6 frame, so a copy that stops short would be
    // noticed.
    EXPECT_EQ(image->PixelRow(5)[7], 0xFF405060u);  // alpha mode 0 makes it opaque

    channel.GetMediaNode()->SetFlag(RenderTreeNode::kSwitchedOn, false);
    channel.RenderTracks();
    // Hiding the media clears the alpha byte alone; the colour stays 0x405060.
    EXPECT_EQ(image->PixelRow(5)[7], 0x00405060u);

    // Wireframe previews leave the image as it was.
    channel.GetMediaNode()->SetFlag(RenderTreeNode::kSwitchedOn, true);
    // A real render would bring the alpha back to 0xFF, so the unchanged 0x00405060 proves that
    // nothing was drawn.
    host.GetUserPrefs().previewQuality = 0;
    channel.RenderTracks();
    EXPECT_EQ(image->PixelRow(5)[7], 0x00405060u);
}

// A media whose first update brings a picture yet leaves it marked changed, and whose later updates
// lose it: the channel keeps the picture the first update brought. The frame is large enough for
// kept blocks, and one holding other pixels waits to be taken.
TEST_F(ChannelTest, RenderKeepsTheMediaPictureOfTheFirstUpdateWhenALaterOneLosesIt)
{
    class FadingMedia : public BaseMedia {
    public:
        explicit FadingMedia(const ContextDependent& owner) : BaseMedia(owner, kStillPicture, kNoAlpha) {}
        BaseMedia* Clone() override { return nullptr; }
        void GetName(StringPtr out) override { out[0] = 0; }
        void Update(bool) override
        {
            // The counter goes up in the first condition, so the second branch is reached from
            // update 2 on. If the bounds cannot be set in update 1, nothing is drawn and nothing
            // is disposed of.
            if (++updates == 1 && SetImageBounds(kBounds, true))
                mImage.FillRect(kBounds, 0xFF306090u);
            else if (updates > 1)
                mImage.DisposePixels();
        }
        int updates = 0;
    };
    {
        // At the end of this scope the block goes back with its pixels still in it. A channel that
        // took it without filling it would show 0x11223344.
        KeptPixWorld other(kBounds);
        ASSERT_TRUE(other.HasPixels());
        other.FillRect(kBounds, 0x11223344u);
    }
    Channel channel(context, 1, nullptr, nullptr);
    // The node owns the media; the plain pointer is kept to read the update counter.
    FadingMedia* media = new FadingMedia(*context);
    channel.GetMediaNode()->SetMedia(media);
    channel.RenderTracks();
    // With fewer than two updates the picture would never have been lost, and the pixel checks
    // below would prove nothing.
    EXPECT_GE(media->updates, 2);
    const PixWorld& image = channel.GetImage();
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(image.Width(), 512);
    // The samples are the first, an inner and the last row and column of the 512 x 256 image.
    for (int row : {0, 100, 255})
        for (int column : {0, 300, 511})
            EXPECT_EQ(image.PixelRow(row)[column], 0xFF306090u) << row << ", " << column;
}

// Children count from 1. The mask is listed only while showMaskTracks is set, so with no tracks
// the media moves from place 2 to place 1 when it is cleared. Indexes 0 and past the end give
// null.
TEST_F(ChannelTest, ChildrenAreTracksThenMaskThenMedia)
{
    Channel channel(context, 1, nullptr, nullptr);
    host.GetUserPrefs().showMaskTracks = 1;
    EXPECT_EQ(channel.CountChildren(), 2);
    EXPECT_EQ(channel.GetChild(1), static_cast<RenderTreeNode*>(channel.GetMaskChannel()));
    EXPECT_EQ(channel.GetChild(2), static_cast<RenderTreeNode*>(channel.GetMediaNode()));
    EXPECT_EQ(channel.GetChild(3), nullptr);
    host.GetUserPrefs().showMaskTracks = 0;
    EXPECT_EQ(channel.CountChildren(), 1);
    EXPECT_EQ(channel.GetChild(1), static_cast<RenderTreeNode*>(channel.GetMediaNode()));
    EXPECT_EQ(channel.GetChild(0), nullptr);
}

TEST_F(ChannelTest, MediaQuadPlacesTheCroppedMediaInTheFrame)
{
    BaseTrack* track = context->GetTrackList()->CreateTrack('filt', 0, 1);
    ASSERT_NE(track, nullptr);
    Channel channel(context, 1, track, nullptr);
    channel.GetMediaNode()->SetMedia(new SolidColorMedia(context, 0xFF000000u));
    MetaFrame* values = context->GetTrackList()->GetListFrame();
    // Large crop sides, no softness: the image is not cut, the quad is.
    values->PutFloatValue(24, 0.25f);
    // Values 24 and 26 take a quarter off the left and right, 25 takes half off the top and 27
    // nothing off the bottom.
    values->PutFloatValue(25, 0.5f);
    values->PutFloatValue(26, 0.25f);
    values->PutFloatValue(27, 0.0f);
    for (int id = 28; id <= 31; ++id)
        values->PutFloatValue(id, 0.0f);

    channel.RenderTracks();
    PixWorld* image = channel.GetPixWorld();
    EXPECT_FALSE(image->HasVaryingAlpha());

    FloatPoint quad[4];
    channel.ScaleToHostFrame(quad);
    // 8 x 6 media in an 8 x 6 frame: left 0.25 x 8, right 0.75 x 8, top 0.5 x 6, bottom 6.
    EXPECT_FLOAT_EQ(quad[0].v, 3.0f);
    EXPECT_FLOAT_EQ(quad[0].h, 2.0f);
    EXPECT_FLOAT_EQ(quad[1].h, 6.0f);
    EXPECT_FLOAT_EQ(quad[2].v, 6.0f);
    EXPECT_FLOAT_EQ(quad[3].h, 2.0f);

    // Field renders count heights double: a 12-row frame of which the quad starts half way.
    host.fieldRendering = true;
    // The height passed in is still 6; the doubling happens inside, giving a top of 0.5 * 12 = 6
    // and a bottom of 12.
    channel.GetMediaQuad(quad, 8.0f, 6.0f);
    EXPECT_FLOAT_EQ(quad[0].v, 6.0f);
    EXPECT_FLOAT_EQ(quad[2].v, 12.0f);
}

}  // namespace

namespace {

// One channel goes through three renders with the mask empty, filled and switched off. The alpha
// is 0xFF, 0x00 and 0xFF again, so a mask's effect must not linger in the channel image.
TEST_F(ChannelTest, MaskAppliesOnlyWhileSwitchedOnAndHoldingTracks)
{
    PixWorld source(&host.GetFrameWorld()->bounds);
    source.FillRect(source.bounds, 0xFF405060u);
    host.sources[0] = &source;
    Channel channel(context, 1, nullptr, nullptr);
    MaskChannel* mask = channel.GetMaskChannel();

    // Switched on but empty: not applied, no mask pixels kept.
    channel.RenderTracks();
    EXPECT_EQ(channel.GetPixWorld()->PixelRow(0)[0], 0xFF405060u);
    EXPECT_FALSE(mask->GetImage().HasPixels());

    // A track in it: the mask image (cleared, nothing drawn) takes the channel's alpha away.
    ASSERT_NE(mask->GetTrackList()->CreateTrack('filt', 0, 1), nullptr);
    channel.RenderTracks();
    EXPECT_EQ(channel.GetPixWorld()->PixelRow(3)[4], 0x00405060u);
    EXPECT_TRUE(mask->GetImage().HasPixels());

    // Switched off: the media shows again and the mask's pixels are freed.
    mask->SetFlag(RenderTreeNode::kSwitchedOn, false);
    channel.RenderTracks();
    EXPECT_EQ(channel.GetPixWorld()->PixelRow(3)[4], 0xFF405060u);
    EXPECT_FALSE(mask->GetImage().HasPixels());
    EXPECT_TRUE(channel.HasTransparency());  // a mask with tracks may cut the image
}

// Every pixel of `world` is `colour`; the first one that is not, else -1.
int64_t FirstPixelNot(const PixWorld& world, uint32_t colour)
{
    // Scans row by row and gives the place as one number: row 2, column 5 of a 512 wide image is
    // 1029. An image without rows or columns also gives -1, which is why the caller checks the
    // size first.
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x)
            if (world.PixelRow(y)[x] != colour)
                return int64_t(y) * world.Width() + x;
    return -1;
}

// Takes `count` blocks of `bounds` at once (every kept one among them) and gives them back holding
// other pixels, for the next takes.
void LeaveDirtyKeptBlocks(const Rect& bounds, int count)
{
    // The vector holds all the blocks together until the function returns. Released one at a time,
    // the same block could be handed out again on each turn and the others would keep their old
    // pixels.
    std::vector<std::unique_ptr<KeptPixWorld>> worlds;
    for (int i = 0; i < count; ++i) {
        worlds.emplace_back(new KeptPixWorld(bounds));
        worlds.back()->FillRect(bounds, 0x11223344u + uint32_t(i));
    }
}

// A solid colour fills the channel image along with its own, and fills its own only when it does
// not hold the colour already, so both must hold the colour in every pixel, however the rows are
// cut into bands: over kept blocks left holding other pixels (the media's own block among them),
// after new frame sizes and colours, and over a channel image held from the last render and
// written since.
TEST(SolidColourChannel, BothImagesHoldTheColourInEveryPixel)
{
    SetProcessorCountOverride(4);
    const Rect grown = {0, 0, 300, 520};
    const Rect smaller = {0, 0, 200, 400};
    // With 4 processors the host has a worker pool and with 1 it has none, so the fill is checked
    // both pooled and inline.
    for (int processors : {4, 1}) {
        for (int bandRows : {1, 0}) {
            SCOPED_TRACE(testing::Message() << processors << " processors, bands of " << bandRows << " rows");
            SetPixWorldBandRowsForTest(bandRows);
            // Drops the blocks kept from the previous pass, so that each combination starts from
            // the same state.
            FreeKeptPixels();
            TestHost host(processors);
            ASSERT_EQ(host.GetWorkerPool() != nullptr, processors > 1);
            host.GetFrameWorld()->SetBounds(kBounds);
            host.SetFrameSize(512, 256);
            // The context is deleted by hand after the inner scope, because the channel refers to
            // it and has to be destroyed first.
            EffectContext* context = new EffectContext(host, false);
            {
                Channel channel(context, 1, nullptr, nullptr);
                SolidColorMedia* media = new SolidColorMedia(context, 0xFF336699u);
                channel.GetMediaNode()->SetMedia(media);
                // The steps depend on their order: each one starts from the images, frame and
                // colour that the step before left behind.
                const struct Step {
                    const char* what;
                    Rect frame;
                    uint32_t colour;
                    bool givenBack;      // the images were given back after the last render
                    bool dirtied;        // and every kept block of the size written meanwhile
                    bool channelWritten; // the channel image held was written since
                } steps[] = {
                    {"first render", kBounds, 0xFF336699u, true, true, false},
                    {"same frame and colour, blocks given back", kBounds, 0xFF336699u, true, true, false},
                    {"same frame and colour, blocks given back untouched", kBounds, 0xFF336699u, true, false, false},
                    {"same frame, new colour, blocks given back untouched", kBounds, 0xFF102030u, true, false, false},
                    {"grown frame, new colour", grown, 0x80C04020u, true, true, false},
                    {"smaller frame and new colour, images held", smaller, 0x00FFFFFFu, false, false, false},
                    {"same frame and colour, channel image written", smaller, 0x00FFFFFFu, false, false, true},
                    {"grown frame, same colour, blocks given back untouched", grown, 0x00FFFFFFu, true, false, false},
                };
                for (const Step& step : steps) {
                    SCOPED_TRACE(step.what);
                    if (step.givenBack) {
                        channel.ReleasePixelsUnlessKept();
                        // The images go back before the dirty blocks are made, so their own blocks
                        // are among those overwritten. In the untouched steps the media's block
                        // may come back still holding the old colour, which is the case where its
                        // fill can be skipped.
                        channel.PurgeImages(false);
                        if (step.dirtied)
                            LeaveDirtyKeptBlocks(step.frame, 12);
                    }
                    // Only the channel image is spoilt; the media's own still has the right
                    // colour. A render that skipped both fills because of that would leave
                    // 0x55555555 here.
                    if (step.channelWritten)
                        channel.GetImage().FillRect(channel.GetImage().bounds, 0x55555555u);
                    // The frame world and the frame size are changed together so that they agree.
                    // The frames start at 0, so right and bottom are the width and height.
                    host.GetFrameWorld()->SetBounds(step.frame);
                    host.SetFrameSize(step.frame.right, step.frame.bottom);
                    media->SetColor(step.colour);
                    channel.RenderTracks();
                    const PixWorld& image = channel.GetImage();
                    const PixWorld& own = media->GetImage();
                    ASSERT_TRUE(image.HasPixels());
                    ASSERT_TRUE(own.HasPixels());
                    // Two images sharing one buffer would make the checks below look at the same
                    // pixels twice.
                    EXPECT_NE(image.pixels, own.pixels);
                    for (const PixWorld* world : {&image, &own}) {
                        EXPECT_EQ(world->Width(), step.frame.right);
                        EXPECT_EQ(world->Height(), step.frame.bottom);
                        EXPECT_EQ(FirstPixelNot(*world, step.colour), -1);
                    }
                }
            }
            delete context;
            // Comes after the channel and context are gone, when the blocks they held have been
            // released.
            FreeKeptPixels();
        }
    }
    // Both overrides apply beyond this test, so they are set back to 0 for the tests that run
    // after it.
    SetPixWorldBandRowsForTest(0);
    SetProcessorCountOverride(0);
}

}  // namespace
