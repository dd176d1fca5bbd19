// Shapes, the shape factory and shape tracks: kinds, faces, defaults, records old and new, the
// render frame of a shape track (trails, mask and crop) and the faults around memory and lying
// records.
#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MetaFrame.h"
#include "engine/ShapeTrack.h"
#include "base/Stream.h"
#include "engine/TrackAction.h"
#include "engine/EffectContext.h"
#include "port/StringHelpers.h"
#include "shapes/CubeShape.h"
#include "shapes/CurviShape.h"
#include "shapes/FlatShape.h"
#include "shapes/ShapeFactory.h"
#include "shapes/ShapeObjectLists.h"
#include "shapes/TextShape.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Converts a Pascal string through its length byte p[0], so the text may hold zero bytes and needs
// no terminator; a length of 0 gives an empty string.
std::string Text(ConstStr255Param p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Big-endian record bytes written by hand.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(int v)
    {
        // Only the low eight bits are kept, and i16 and i32 rely on it: i16(0x5A5A) passes 0x5A5A
        // >> 8 = 0x5A and then 0x5A5A, which is cut to 0x5A.
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& i16(int v) { return u8(v >> 8).u8(v); }
    // The 64-bit parameter lets f32 pass all 32 bits of a float as a non-negative number. Negative
    // values come out in two's complement: -5 is written as FF FF FF FB.
    Bytes& i32(int64_t v) { return u8(int(v >> 24)).u8(int(v >> 16)).u8(int(v >> 8)).u8(int(v)); }
    Bytes& f32(float f)
    {
        // Copies the bit pattern instead of converting the number, so 1.0f becomes 3F 80 00 00.
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return i32(bits);
    }
    Bytes& str(const char* s)
    {
        // Length byte first and no terminator. The count is cut to eight bits by u8, so strings
        // must stay within 255 characters.
        u8(int(std::strlen(s)));
        for (const char* p = s; *p; ++p)
            u8(*p);
        return *this;
    }
    Bytes& add(const Bytes& other)
    {
        b.insert(b.end(), other.b.begin(), other.b.end());
        return *this;
    }
};

// Parameter id and value, in the order they are written to the record.
typedef std::vector<std::pair<int32_t, float>> Values;

// Keyframe (version 13): values with linear interpolation, unlocked.
Bytes KeyFrameRecord(float time, const Values& values)
{
    Bytes k;
    // The fixed part takes 10 bytes and each value 12 (id, float and two words). The zero id
    // written last ends the list, so 0 cannot be used as a parameter id; a keyframe with one value
    // is 10 + 12 + 4 = 26 bytes long.
    k.i16(13).u8(0).i16(0).f32(time).u8(0);
    for (const auto& v : values)
        k.i32(v.first).f32(v.second).i16(5).i16(0);
    return k.i32(0);
}

Bytes KeyFrameListRecord(const Values& first, const Values& last)
{
    Bytes l;
    // The second word is the keyframe count and must match the two records appended, one at time 0
    // and one at time 1. Tests tell the two apart by these times.
    return l.i16(3).i16(2).i16(0).add(KeyFrameRecord(0.0f, first)).add(KeyFrameRecord(1.0f, last));
}

// Version-5 channel showing host input 0: two dropped words, alpha, media kind, two timing values.
Bytes OldChannelRecord()
{
    Bytes c;
    return c.i16(5).i16(0).i16(0).u8(0).u8(0).i32(0).i32(0);
}

// Parameter block version 2 with no settings, then the shape record of the given version.
Bytes ShapeBlock(int recordVersion, bool singleFace)
{
    Bytes s;
    // The parameter block takes nine bytes. The single-face byte exists from record version 2 and
    // the filter list from version 3, where three words describe an empty list; singleFace has no
    // effect on a version 1 record.
    s.i16(2).u8(0).i16(1).i32(0);
    s.i16(recordVersion).u8(0).u8(0).u8(0);
    if (recordVersion >= 2)
        s.u8(singleFace ? 1 : 0);
    if (recordVersion >= 3)
        s.i16(2).i16(0).i16(0);
    return s;
}

// Reads bytes from a short prefix, then `run` virtual zero bytes that are never stored, then a
// suffix: a record that claims more bytes than the machine can allocate, read in step.
class VirtualRunStream : public Stream {
public:
    // Copies the prefix and suffix but keeps the run as a number only, so a run near 2 GB costs no
    // memory.
    VirtualRunStream(const Bytes& prefix, int64_t run, const Bytes& suffix)
        : mPrefix(prefix.b), mRun(run), mSuffix(suffix.b)
    {
    }
    OSErr Read(void* buffer, int32_t count) override
    {
        // A negative or too large count fails before any byte is delivered, and the position stays
        // where it was, so a failed read consumes nothing.
        if (count < 0 || count > Left())
            return eofErr;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        for (int32_t i = 0; i < count; ++i, ++mPosition)
            out[i] = ByteAt(mPosition);
        return noErr;
    }
    OSErr Skip(int32_t count) override
    {
        // Follows the same rule as Read but moves the position in one step, which makes passing
        // over a run of two billion bytes immediate.
        if (count < 0 || count > Left())
            return eofErr;
        mPosition += count;
        return noErr;
    }
    Endian& GetEndian() override { return mEndian; }
    // The size is counted in 64 bits, while the interface returns 32. Clamping keeps a very large
    // remainder from turning negative.
    int32_t GetBytesLeft() const override { return int32_t(std::min<int64_t>(Left(), INT32_MAX)); }

private:
    int64_t Size() const { return int64_t(mPrefix.size()) + mRun + int64_t(mSuffix.size()); }
    int64_t Left() const { return Size() - mPosition; }
    // Maps a position to prefix, run or suffix by subtracting the parts already passed. With a
    // 6-byte prefix, position 6 is the first zero of the run and position 6 + run is the first
    // suffix byte. The position must be below Size(), which Read checks beforehand.
    uint8_t ByteAt(int64_t at) const
    {
        if (at < int64_t(mPrefix.size()))
            return mPrefix[size_t(at)];
        at -= int64_t(mPrefix.size());
        if (at < mRun)
            return 0;
        return mSuffix[size_t(at - mRun)];
    }

    std::vector<uint8_t> mPrefix;
    int64_t mRun;
    std::vector<uint8_t> mSuffix;
    int64_t mPosition = 0;
    BigEndian mEndian;
};

// A card that records what each render saw instead of drawing.
struct RenderSeen {
    // The host's current frame during the render, which differs from the requested frame while
    // trails are drawn.
    int32_t frame;
    float opacity;
    float borderWidth;
    float shadowDistance;
    bool masked;
    uint8_t maskAlphaA;
    uint8_t maskAlphaB;
};

class RecordingShape : public FlatShape {
public:
    // Keeps a reference to the caller's vector, so the vector must outlive the shape. The tests
    // declare it before the track that owns the shape, and it is therefore destroyed after it.
    RecordingShape(const ContextDependent& context, EffectTrack* owner, std::vector<RenderSeen>& seen)
        : FlatShape(context, nullptr, owner), mSeen(seen)
    {
    }
    void Render() override
    {
        MetaFrame* frame = GetMetaFrame();
        // The initialisers follow the field order of RenderSeen: parameter 3 is opacity, 11 border
        // width and 15 shadow distance. They are copied during the render because the track gives
        // each trailing frame its own opacity.
        RenderSeen s = {GetHost()->GetCurrentFrame(), frame->GetFloatValue(3), frame->GetFloatValue(11),
                        frame->GetFloatValue(15), false, 0, 0};
        // Without a mask the record keeps masked false and both alphas 0, so the alphas mean
        // something only when masked is true.
        if (PixWorld* mask = GetMaskImage()) {
            s.masked = true;
            // Alpha is the top byte of a pixel. Only row 0 is sampled, and both columns must lie
            // inside the mask's width.
            s.maskAlphaA = uint8_t(mask->PixelRow(0)[alphaColumnA] >> 24);
            s.maskAlphaB = uint8_t(mask->PixelRow(0)[alphaColumnB] >> 24);
        }
        mSeen.push_back(s);
    }
    // The columns to sample, set by the test before rendering; tests without a mask leave them at
    // 0.
    int alphaColumnA = 0;
    int alphaColumnB = 0;

private:
    std::vector<RenderSeen>& mSeen;
};

// A shape track whose shape the test chooses.
class ProbeTrack : public EffectTrack {
public:
    ProbeTrack(const ContextDependent& owner, EffectTrackList* list) : EffectTrack(owner, list, 0, nullptr) {}
    // The track takes ownership: the previous shape is deleted here, so the new one must come from
    // new and must not be deleted by the test.
    void InstallShape(BaseShape* shape)
    {
        delete mShape;
        mShape = shape;
    }
};

// Tracks are reference counted, so the smart pointer gives back one reference instead of deleting.
// A track made with new is handed over with the reference it starts with; one obtained from a list
// needs AddRef first, or the list's own reference would be released twice.
struct TrackDeleter {
    void operator()(BaseTrack* track) const { track->Release(); }
};
typedef std::unique_ptr<EffectTrack, TrackDeleter> TrackPtr;

class ShapeModelTest : public ::testing::Test {
protected:
    ShapeModelTest()
    {
        // Rect runs top, left, bottom, right, so the frame is 40 wide and 30 high.
        host.GetFrameWorld()->SetBounds(Rect{0, 0, 30, 40});
        host.SetFrameCountForTest(100);
        // The counters live outside the fixture. Without the reset, the numbers in default track
        // names would depend on which tests ran earlier in the process.
        ResetTrackNameCounters();
    }

    EffectContext& Context()
    {
        // Built on first use, so a test can still set the host's call kind before the context sees
        // it. Later calls return the same context.
        if (!context)
            context.reset(new EffectContext(host, false));
        return *context;
    }
    EffectTrackList* List() { return Context().GetTrackList(); }

    // The track reads itself in its constructor and cannot return a failure, so the error is
    // fetched from the stream. A track comes back even when reading failed, and callers that care
    // must look at the error.
    TrackPtr ReadTrack(const Bytes& bytes, OSErr* error = nullptr)
    {
        StreamInPointer<BigEndian> in(bytes.b.data(), int32_t(bytes.b.size()));
        TrackPtr track(new EffectTrack(Context(), List(), 0, &in));
        if (error != nullptr)
            *error = in.GetError();
        return track;
    }

    static std::vector<uint8_t> Write(EffectTrack& track)
    {
        Handle h = nullptr;
        {
            // The stream fills the handle through the reference to h. The inner block ends the
            // stream before the handle's size and data are used, and the bytes are copied out
            // before the handle is disposed.
            StreamOutHandle<BigEndian> out(h, 512);
            track.WriteStream(out);
        }
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(h->data), static_cast<uint8_t*>(h->data) + GetMemHandleSize(h));
        DisposeMemHandle(h);
        return bytes;
    }

    // Declared before the context, which is built on it: members are destroyed in reverse order,
    // so the host is still there when the context goes.
    TestHost host;
    std::unique_ptr<EffectContext> context;
};

}  // namespace

TEST_F(ShapeModelTest, FactoryMakesEveryKindWithItsFixedAnswers)
{
    struct Row {
        int32_t kind;
        uint8_t reports;
        const char* typeName;
        int16_t faces;         // as made without a stream
        int16_t severalFaces;  // after SetSingleFace(false)
        int16_t menu;          // in several-face mode
        int16_t pages;
    };
    // Kind 5 is made as a flat shape and reports 0. 0x105 must give the same answers, as its low
    // byte is 5. Kinds 7 and 8 report their own numbers but share the flat type name.
    const Row rows[] = {
        {0, 0, "Flat 3D", 1, 1, 1122, 2000},   {1, 1, "Cube", 6, 6, 1121, 2100},
        {2, 2, "Sphere", 1, 2, 1120, 2200},    {3, 3, "Cylinder", 1, 2, 1120, 2300},
        {4, 4, "PageTurn", 1, 2, 1119, 2400},  {5, 0, "Flat 3D", 1, 1, 1122, 2000},
        {6, 6, "Text", 1, 1, 1122, 2600},      {7, 7, "Flat 3D", 1, 1, 1122, 2800},
        {8, 8, "Flat 3D", 1, 1, 1122, 2900},   {0x105, 0, "Flat 3D", 1, 1, 1122, 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        std::unique_ptr<BaseShape> shape(CreateShape(Context(), row.kind, nullptr, nullptr));
        ASSERT_NE(nullptr, shape);
        EXPECT_EQ(row.reports, shape->GetShapeKind());
        Str255 name = {0};
        shape->GetTypeName(name);
        EXPECT_EQ(row.typeName, Text(name));
        // Checked before SetSingleFace is called, because this is the mode the shape was made in:
        // a cube starts with six faces, while a sphere starts with one and gets its second only
        // after SetSingleFace(false).
        EXPECT_EQ(row.faces, shape->GetFaceCount());
        EXPECT_EQ(row.pages, shape->GetParamPagesID());
        shape->SetSingleFace(false);
        EXPECT_EQ(row.severalFaces, shape->GetFaceCount());
        EXPECT_EQ(row.menu, shape->GetFaceMenuId());
        EXPECT_EQ(row.severalFaces > 1, shape->SupportsSeveralFaces());
        // Back in single-face mode the kinds no longer differ: each has one face and menu 1122,
        // even the cube.
        shape->SetSingleFace(true);
        EXPECT_EQ(1, shape->GetFaceCount());
        EXPECT_EQ(1122, shape->GetFaceMenuId());
    }
    // Numbers just past the last known kind and at the top of the byte range must give null and
    // not fall back to a flat shape.
    for (int32_t kind : {9, 200, 255})
        EXPECT_EQ(nullptr, CreateShape(Context(), kind, nullptr, nullptr)) << kind;
}

TEST_F(ShapeModelTest, FaceNamesFollowTheKindAndTheSingleFaceMode)
{
    std::unique_ptr<BaseShape> cube(CreateShape(Context(), kShapeCube, nullptr, nullptr));
    std::unique_ptr<BaseShape> page(CreateShape(Context(), kShapePageTurn, nullptr, nullptr));
    std::unique_ptr<BaseShape> flat(CreateShape(Context(), kShapeFlat, nullptr, nullptr));
    // A page turn is made with one face, so it must be switched before face 2 has a name of its
    // own. The cube starts with its six.
    page->SetSingleFace(false);
    Str255 name;
    cube->GetFaceName(4, name);
    EXPECT_EQ("Top Face", Text(name));
    cube->GetFaceName(5, name);
    EXPECT_EQ("Right Face", Text(name));
    page->GetFaceName(2, name);
    EXPECT_EQ("Flap Face", Text(name));
    flat->GetFaceName(1, name);
    EXPECT_EQ("Face", Text(name));
    cube->SetSingleFace(true);
    // The numbers 2 to 6 lie beyond the single face that is left, and they must still give the
    // plain name.
    for (int16_t face = 1; face <= 6; ++face) {
        cube->GetFaceName(face, name);
        EXPECT_EQ("Face", Text(name)) << face;
    }
}

TEST_F(ShapeModelTest, DefaultValuesPerKind)
{
    struct Row {
        uint8_t kind;
        // Passed on to SetDefaultParams. The reduced set is not just a shorter list: parameter 103
        // of a sphere is 70 in the full set and 100 in the reduced one.
        bool full;
        Values expected;
        std::vector<int32_t> absent;
    };
    const Row rows[] = {
        {kShapeCube, true, {{20, 1.7578125f}, {49, 0.3296875f}, {7, 22}, {8, 24}, {6, -29}}, {}},
        {kShapeCube, false, {{20, 1.7578125f}}, {49, 7, 8, 6}},
        {kShapeSphere, true, {{103, 70}, {7, 40}, {8, 150}, {6, 10}}, {}},
        {kShapeSphere, false, {{103, 100}, {7, 40}, {8, 150}, {6, 10}}, {}},
        {kShapeCylinder, true, {{98, 80}, {2, 75}, {7, 28}, {8, 95}}, {}},
        {kShapeCylinder, false, {{98, 100}}, {}},
        {kShapePageTurn, true, {{47, 50}, {7, -12}, {8, 8}}, {}},
        {kShapeFlat, true, {}, {20, 7, 8, 6}},
    };
    for (const Row& row : rows) {
        // The cast makes the trace print a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(int(row.kind));
        std::unique_ptr<BaseShape> shape(CreateShape(Context(), row.kind, nullptr, nullptr));
        KeyFrame frame(&host);
        shape->SetDefaultParams(frame, row.full);
        for (const auto& v : row.expected) {
            // Presence is checked apart from the value, so that a parameter which was never stored
            // cannot pass through whatever the getter returns for it.
            EXPECT_TRUE(frame.HasParam(v.first)) << v.first;
            EXPECT_EQ(v.second, frame.GetFloatValue(v.first)) << v.first;
        }
        for (int32_t id : row.absent)
            EXPECT_FALSE(frame.HasParam(id)) << id;
    }
}

TEST_F(ShapeModelTest, ResetToDefaultsClearsTheFrameAndStoresTheFullDefaults)
{
    TrackPtr track(static_cast<EffectTrack*>(List()->CreateTrack('shap', kShapeSphere, 1)));
    // The list holds one reference and the TrackPtr gives one back at the end, so the pointer
    // needs a reference of its own. The other tests that take a track from the list do the same.
    track->AddRef();
    MetaFrame* frame = List()->GetListFrame();
    // Parameter 55 is not among the sphere's defaults, so it can disappear only if the frame is
    // cleared and not merely overwritten.
    frame->PutFloatValue(55, 3.0f);
    track->GetShape()->ResetToDefaults();
    EXPECT_FALSE(frame->HasParam(55));
    // 70 is the value of the full set; the reduced set would have left 100.
    EXPECT_EQ(70.0f, frame->GetFloatValue(103));
}

TEST_F(ShapeModelTest, ShapeRecordsRoundTripByteForByte)
{
    for (uint8_t kind : {kShapeFlat, kShapeCube, kShapeSphere, kShapeText, kShapeFlat2D}) {
        SCOPED_TRACE(int(kind));
        TrackPtr track(static_cast<EffectTrack*>(List()->CreateTrack('shap', int8_t(kind), 1)));
        track->AddRef();
        BaseShape* shape = track->GetShape();
        // Values other than zero, so that a byte lost on the way shows up. Byte 2 is compared
        // directly below, byte 0 through the comparison of the two written records.
        shape->SetOptionByte(0, 7);
        shape->SetOptionByte(2, 9);
        shape->GetParams().Insert(10003, 1);
        shape->SetSingleFace(false);
        if (kind == kShapeText) {
            // The zero and 0xFF bytes catch a reader or writer that treats the text as a C string
            // or as signed characters.
            const uint8_t text[] = {'H', 0, 0xFF, 'i'};
            Handle h = NewMemHandle(4);
            std::memcpy(h->data, text, 4);
            static_cast<TextShape*>(shape)->SetTextHandle(h);
            // Disposing the handle before the track is written is right only as long as the shape
            // keeps its own copy of the bytes.
            DisposeMemHandle(h);
        }
        const std::vector<uint8_t> first = Write(*track);
        Bytes bytes;
        bytes.b = first;
        // Starts as an error, so the check below passes only if the stream really reported noErr.
        OSErr error = -1;
        TrackPtr copy = ReadTrack(bytes, &error);
        EXPECT_EQ(noErr, error);
        ASSERT_NE(nullptr, copy->GetShape());
        EXPECT_EQ(shape->GetShapeKind(), copy->GetShape()->GetShapeKind());
        EXPECT_EQ(9, copy->GetShape()->GetOptionByte(2));
        EXPECT_EQ(shape->GetFaceCount(), copy->GetChannelList().CountChannels());
        // Writing the copy again catches fields that are read in the wrong order or replaced by
        // defaults, without naming each one.
        EXPECT_EQ(first, Write(*copy));
        // Empties the list so that the next kind goes to position 1 again. The track itself lives
        // until the end of the pass through its own reference.
        List()->RemoveAll();
    }
}

TEST_F(ShapeModelTest, OlderShapeRecordsReadTheirFields)
{
    // Version 1: no single-face byte, so even a cube has one face; version 2: no filter list.
    TrackPtr track(static_cast<EffectTrack*>(List()->CreateTrack('shap', kShapeCube, 1)));
    track->AddRef();
    ASSERT_EQ(6, track->GetChannelList().CountChannels());
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        Bytes block = ShapeBlock(version, false);
        // The marker stands right behind the record. It reads back correctly only if the reader
        // consumed exactly the bytes its version has, neither more nor fewer.
        block.i16(0x5A5A);
        StreamInPointer<BigEndian> in(block.b.data(), int32_t(block.b.size()));
        std::unique_ptr<BaseShape> shape(CreateShape(Context(), kShapeCube, track.get(), &in));
        ASSERT_NE(nullptr, shape);
        // The block is written with singleFace false. Version 2 stores that and the cube keeps
        // several faces; version 1 has no such byte and falls back to one.
        EXPECT_EQ(version == 1, shape->IsSingleFace());
        EXPECT_EQ(0, shape->GetTrackList()->Count());
        int16_t marker = 0;
        in.ReadInt16(marker);
        EXPECT_EQ(0x5A5A, marker);
    }
    // A version the reader does not know: error 5 and nothing more read.
    Bytes refused;
    // Nine bytes of parameter block, then version 4 and four more bytes. The reader stops after
    // the version, so 15 - 11 = 4 bytes remain and option byte 0 keeps its 0 although the record
    // holds a 1.
    refused.i16(2).u8(0).i16(1).i32(0).i16(4).u8(1).u8(1).u8(1).u8(0);
    StreamInPointer<BigEndian> in(refused.b.data(), int32_t(refused.b.size()));
    std::unique_ptr<BaseShape> shape(CreateShape(Context(), kShapeCube, nullptr, &in));
    EXPECT_EQ(5, in.GetError());
    EXPECT_EQ(0, shape->GetOptionByte(0));
    EXPECT_EQ(4, in.GetBytesLeft());
}

TEST_F(ShapeModelTest, SwitchingFacesResizesTheTrackChannels)
{
    TrackPtr track(static_cast<EffectTrack*>(List()->CreateTrack('shap', kShapeCube, 1)));
    track->AddRef();
    Channel* first = track->GetChannel(1);
    track->GetShape()->SetSingleFace(true);
    EXPECT_EQ(1, track->GetChannelList().CountChannels());
    // Shrinking must drop channels from the end: the first one stays the same object, along with
    // whatever was set in it.
    EXPECT_EQ(first, track->GetChannel(1));
    track->GetShape()->SetSingleFace(false);
    EXPECT_EQ(6, track->GetChannelList().CountChannels());
}

TEST_F(ShapeModelTest, TextRecordKeepsTheBytesAndRefusesALyingLength)
{
    std::unique_ptr<TextShape> shape(static_cast<TextShape*>(CreateShape(Context(), kShapeText, nullptr, nullptr)));
    struct Row {
        const char* what;
        Bytes record;
        OSErr error;
        // Expected size of the text; -1 where the read yields none.
        int32_t textBytes;
        int32_t bytesLeft;
    };
    // Version and length take six bytes. When the length exceeds what is left, the text bytes stay
    // unread: 1000 announced with two present leaves 2. A refused version stops after its two
    // bytes, which leaves 7 - 2 = 5. A negative length counts as empty and is no error.
    Row rows[] = {
        {"three bytes", Bytes().i16(1).i32(3).u8('a').u8(0).u8('c').i16(0x5A5A), noErr, 3, 2},
        {"empty", Bytes().i16(1).i32(0).i16(0x5A5A), noErr, -1, 2},
        {"negative", Bytes().i16(1).i32(-5).i16(0x5A5A), noErr, -1, 2},
        {"longer than the record", Bytes().i16(1).i32(1000).u8('a').u8('b'), eofErr, -1, 2},
        {"length past 2 GB", Bytes().i16(1).i32(0x7FFFFFFF).u8('a'), eofErr, -1, 1},
        {"refused version", Bytes().i16(2).i32(1).u8('a'), 5, -1, 5},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Gives the shape one byte of old text before each row, so a null handle afterwards shows
        // that the empty record cleared it and not that it was never set.
        Handle old = NewMemHandle(1);
        shape->SetTextHandle(old);
        DisposeMemHandle(old);
        StreamInPointer<BigEndian> in(row.record.b.data(), int32_t(row.record.b.size()));
        shape->ReadTextRecord(in);
        EXPECT_EQ(row.error, in.GetError());
        EXPECT_EQ(row.bytesLeft, in.GetBytesLeft());
        Handle text = shape->GetTextHandle();
        if (row.textBytes < 0 && row.error == noErr) {
            EXPECT_EQ(nullptr, text);
        } else if (row.textBytes >= 0) {
            ASSERT_NE(nullptr, text);
            ASSERT_EQ(row.textBytes, GetMemHandleSize(text));
            // The text starts at offset 6, behind the version word and the 32-bit length. memcmp
            // also compares the zero byte in the middle.
            EXPECT_EQ(0, std::memcmp(text->data, row.record.b.data() + 6, size_t(row.textBytes)));
        }
    }
}

// A text shape owns its layout record: replacing it, or destroying the shape, clears the old one
// (its name is released with it).
TEST_F(ShapeModelTest, TextShapeClearsTheLayoutItHolds)
{
    std::unique_ptr<TextShape> shape(static_cast<TextShape*>(CreateShape(Context(), kShapeText, nullptr, nullptr)));
    EXPECT_EQ(nullptr, shape->GetTextLayout());
    // The use counts show when a layout is freed: a layout that holds the name adds one to the
    // test's own reference, and its destruction takes that one away.
    auto first = std::make_shared<const std::string>("first");
    auto second = std::make_shared<const std::string>("second");
    ShapeObjectLists* layout = new ShapeObjectLists;
    layout->name = first;
    // Puts a node into one of the chains, so clearing the layout has more to release than the
    // name.
    ASSERT_TRUE(NodeChainAppend(layout->chains[1], NewPtrClear(16)));
    shape->SetTextLayout(layout);
    shape->SetTextLayout(layout);  // the same layout again is kept, not freed
    // One reference is the test's and one the layout's. Had setting the same pointer again freed
    // the layout, the count would be 1 and the shape would hold a dangling pointer.
    EXPECT_EQ(2, first.use_count());

    layout = new ShapeObjectLists;
    layout->name = second;
    shape->SetTextLayout(layout);
    EXPECT_EQ(1, first.use_count());
    EXPECT_EQ(layout, shape->GetTextLayout());
    shape.reset();
    EXPECT_EQ(1, second.use_count());
}

TEST_F(ShapeModelTest, TextBytesThatCannotBeAllocatedAreSkippedInStep)
{
    // The test needs an allocation that fails. Where a block of this size can be had, the text
    // would be read normally and the null check below would not hold.
    SKIP_WHERE_HUGE_BLOCKS_FIT();
    host.callKind = TestHost::kSetupCall;
    std::unique_ptr<TextShape> shape(static_cast<TextShape*>(CreateShape(Context(), kShapeText, nullptr, nullptr)));
    // Still positive as a 32-bit length, so it is not taken for an empty text. After the six
    // header bytes 0x7FFFFFF2 bytes remain, which is enough, so the record is honest and only the
    // allocation can fail.
    const int64_t run = 0x7FFFFFF0;  // no 32-bit process can hold this
    Bytes prefix;
    prefix.i16(1).i32(run);
    Bytes suffix;
    suffix.i16(0x5A5A);
    VirtualRunStream in(prefix, run, suffix);
    shape->ReadTextRecord(in);
    EXPECT_EQ(nullptr, shape->GetTextHandle());
    int16_t marker = 0;
    // The marker follows the run, so reading it proves that all the announced bytes were skipped
    // although none could be stored.
    EXPECT_EQ(noErr, in.ReadInt16(marker));
    EXPECT_EQ(0x5A5A, marker);
    ASSERT_FALSE(host.askedAlerts.empty());
    EXPECT_EQ(3, host.askedAlerts.back());
}

// Older shape-track records: one row per version, each a record made by hand as that version
// stored it, and the values it must read as.
TEST_F(ShapeModelTest, OlderShapeTrackRecordsConvert)
{
    struct Row {
        const char* what;
        int version;
        int kindByte;  // -1: the version has none
        Values first;
        Values last;
        int maskMode;
        int switchedOn;
        // Expected.
        int8_t state;
        // What the keyframe at time 0 must hold after reading; lastAfter is the same for the one
        // at time 1.
        Values firstAfter;
        Values lastAfter;
        int16_t channels;
        bool on;
        int32_t maskSetting;  // -1: not stored
    };
    // The expected values show the conversions. Version 5 turns depth 19 from 10 into 1000, and a
    // depth other than 0 makes a cube. Parameters 26, 34 and 35 become one minus the stored value
    // (0.75 to 0.25), and 54 and 55 a quarter of it (40 to 10); version 9 keeps them. A version 9
    // sphere copies 102 over 1, and a version 7 cylinder copies 96 to 1 and 100 to 2, which
    // version 8 no longer does.
    const Row rows[] = {
        {"v3 no name, no kind: flat", 3, -1, {{26, 0.75f}}, {}, 0, 0, 0, {{26, 0.25f}}, {}, 1, true, -1},
        {"v5 depth makes a cube", 5, -1, {{19, 10}, {26, 0.8f}, {35, 0.1f}}, {{19, 0}}, 0, 0, 1,
         {{19, 1000}, {26, 0.2f}, {35, 0.9f}}, {{19, 0}}, 6, true, -1},
        {"v5 depth 0 stays flat", 5, -1, {{19, 0}, {54, 40}}, {}, 0, 0, 0, {{19, 0}, {54, 10}}, {}, 1, true, -1},
        {"v6 kind byte overrides depth", 6, 0, {{19, 10}}, {}, 1, 0, 0, {{19, 1000}}, {}, 1, false, 1},
        {"v8 flat light", 8, 0, {{54, 40}, {55, 20}, {34, 0.25f}}, {}, 2, 1, 0,
         {{54, 10}, {55, 5}, {34, 0.75f}}, {}, 1, true, 2},
        {"v6 cube record has one face", 6, 1, {{54, 40}}, {}, 0, 1, 1, {{54, 10}}, {}, 1, true, 0},
        {"v9 cube keeps light", 9, 1, {{54, 40}, {27, 0.5f}}, {}, 0, 1, 1, {{54, 40}, {27, 0.5f}}, {}, 6, true, 0},
        {"v9 sphere scale", 9, 2, {{102, 150}, {1, 100}}, {{102, 60}}, 0, 1, 2, {{1, 150}, {102, 150}},
         {{1, 60}, {102, 60}}, 2, true, 0},
        {"v7 cylinder scales", 7, 3, {{96, 2}, {100, 3}}, {}, 0, 1, 3, {{1, 2}, {2, 3}, {96, 2}, {100, 3}}, {}, 1, true, 0},
        {"v8 cylinder keeps scales", 8, 3, {{96, 2}, {1, 50}}, {}, 0, 1, 3, {{1, 50}, {96, 2}}, {}, 1, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int v = row.version;
        Bytes r;
        r.i16(v).i16(0);
        if (v >= 3)
            r.u8(0);
        if (v >= 4)
            r.str("Old");
        // Mask mode and switch exist from version 6. Earlier records must read as switched on,
        // with no setting 10004 stored.
        if (v >= 6)
            r.u8(row.maskMode).u8(row.switchedOn);
        r.add(KeyFrameListRecord(row.first, row.last));
        // Up to version 6 the six channels follow each other without a header. From version 7 a
        // list header gives the count, here one, yet the version 9 cube ends with six channels:
        // the shape's face count decides, not the stored number.
        if (v <= 6) {
            for (int i = 0; i < 6; ++i)
                r.add(OldChannelRecord());
        } else {
            r.i16(3).i16(1).add(OldChannelRecord());
        }
        // Track versions 6 to 8 carry shape record version 1, which has no single-face byte. That
        // is why the version 6 cube ends with one face, while the version 9 cube, with record
        // version 2, has six.
        if (v >= 6)
            r.u8(row.kindByte).add(ShapeBlock(v >= 9 ? 2 : 1, false));
        r.i16(0x5A5A);

        StreamInPointer<BigEndian> in(r.b.data(), int32_t(r.b.size()));
        // Built here and not through ReadTrack, because the stream is needed afterwards to read
        // the marker.
        TrackPtr track(new EffectTrack(Context(), List(), 0, &in));
        int16_t marker = 0;
        in.ReadInt16(marker);
        EXPECT_EQ(0x5A5A, marker);
        EXPECT_EQ(row.state, track->GetState());
        ASSERT_NE(nullptr, track->GetShape());
        EXPECT_EQ(row.channels, track->GetChannelList().CountChannels());
        EXPECT_EQ(row.on, track->IsSwitchedOn());
        if (row.maskSetting >= 0)
            EXPECT_EQ(row.maskSetting, track->GetShape()->GetParams().Find(10004));
        else
            EXPECT_FALSE(track->GetShape()->GetParams().Contains(10004));
        Str255 name;
        track->GetName(name);
        EXPECT_EQ(v >= 4 ? "Old" : "", Text(name));
        KeyFrameList* keys = track->GetKeyFrameList();
        ASSERT_EQ(2, keys->Count());
        for (int index : {1, 2}) {
            KeyFrame* key = keys->GetKeyFrame(index);
            // The keyframe is identified by its time, so the check does not depend on the order in
            // which the list keeps the two.
            const Values& expected = key->GetTime() == 0.0f ? row.firstAfter : row.lastAfter;
            std::map<int32_t, float> want(expected.begin(), expected.end());
            for (const auto& value : want) {
                EXPECT_TRUE(key->HasParam(value.first)) << value.first;
                // The conversions calculate in floating point: 1 - 0.8f is not exactly 0.2f, so a
                // small tolerance is allowed.
                EXPECT_NEAR(value.second, key->GetFloatValue(value.first), 1e-6) << value.first;
            }
            // The upgrades change only what the record held (a new target may bring its lock ring).
            for (int32_t id : {26, 27, 34, 35, 54, 55, 96, 100, 102}) {
                if (want.count(id) == 0) {
                    EXPECT_FALSE(key->HasParam(id)) << id << " at " << key->GetTime();
                }
            }
        }
    }
}

TEST_F(ShapeModelTest, RefusedOrCutShortTrackRecordsLeaveNoShapeAndStillSave)
{
    host.callKind = TestHost::kSetupCall;
    Bytes refused;
    refused.i16(11).i16(0);
    Bytes cut;
    // The list header announces one keyframe and the record ends there, so the failure comes in
    // the middle of the track, after the name has been read.
    cut.i16(10).str("Cut").i16(3).i16(1).i16(0);  // a keyframe list promising one keyframe
    for (const Bytes* record : {&refused, &cut}) {
        OSErr error = noErr;
        TrackPtr track = ReadTrack(*record, &error);
        EXPECT_NE(noErr, error);
        EXPECT_EQ(nullptr, track->GetShape());
        EXPECT_EQ(nullptr, track->GetTrackAction());
        // Must return without touching the shape or the action, which are both null after a failed
        // read.
        track->RenderFrame();  // nothing to draw, nothing used

        Bytes saved;
        // A track without a shape must still write a complete record: reading it back gives no
        // error and a track that has a shape again.
        saved.b = Write(*track);
        OSErr again = -1;
        TrackPtr copy = ReadTrack(saved, &again);
        EXPECT_EQ(noErr, again);
        EXPECT_NE(nullptr, copy->GetShape());
    }
    // The refused record is read first, so the oldest alert belongs to it.
    EXPECT_EQ(5, host.askedAlerts.front());
}

TEST_F(ShapeModelTest, ChangingTheKindKeepsTheFilterChainAndResetsTheShape)
{
    TrackPtr track(static_cast<EffectTrack*>(List()->CreateTrack('shap', kShapeCube, 1)));
    track->AddRef();
    EffectTrackList* filters = track->GetShape()->GetTrackList();
    filters->CreateTrack('filt', 5, 1);
    filters->CreateTrack('filt', 5, 2);
    // One keyframe value and one action setting, both on the second filter, show that the whole
    // chain is carried over and not just the number of filters or the first of them.
    filters->GetTrack(2)->GetKeyFrameList()->GetKeyFrame(1)->PutFloatValue(60, 0.5f);
    filters->GetTrack(2)->GetTrackAction()->GetParams().Insert(10002, 9);
    track->GetShape()->GetParams().Insert(10003, 4);

    track->SetState(kShapeSphere);
    BaseShape* sphere = track->GetShape();
    EXPECT_EQ(kShapeSphere, sphere->GetShapeKind());
    EXPECT_FALSE(sphere->GetParams().Contains(10003));
    EXPECT_EQ(sphere->GetFaceCount(), track->GetChannelList().CountChannels());
    EffectTrackList* kept = sphere->GetTrackList();
    ASSERT_EQ(2, kept->Count());
    // From here on the old list serves only as an address to compare with, since it belonged to
    // the replaced shape.
    EXPECT_NE(filters, kept);
    EXPECT_EQ(0.5f, kept->GetTrack(2)->GetKeyFrameList()->GetKeyFrame(1)->GetFloatValue(60));
    EXPECT_EQ(9, kept->GetTrack(2)->GetTrackAction()->GetParams().Find(10002));
    // The filters must now name the sphere as the owner of their image; otherwise they would still
    // refer to the cube they were made for.
    EXPECT_EQ(sphere, kept->GetImageOwner());
}

TEST_F(ShapeModelTest, DefaultTracksOfASetupCallAreNamedInTurn)
{
    host.callKind = TestHost::kSetupCall;
    List()->CreateTrack('shap', 0, 1);
    List()->CreateTrack('shap', 0, 2);
    List()->CreateTrack('shap', 0, 3);
    Str255 name;
    List()->GetTrack(3)->GetName(name);
    EXPECT_EQ("Track 3", Text(name));
    EXPECT_EQ(1, static_cast<EffectTrack*>(List()->GetTrack(1))->GetChannelList().CountChannels());
    ResetTrackNameCounters();
    // The counter holds the last number given out, so 0 means that the next default track is
    // number 1.
    EXPECT_EQ(0, CurrentTrackNumber(TrackNameCounter::kShapeTrack));

    // Outside a setup call a new track gets no default name.
    host.callKind = TestHost::kRenderCall;
    List()->CreateTrack('shap', 0, 4);
    List()->GetTrack(4)->GetName(name);
    EXPECT_EQ("", Text(name));
}

// Trails: one render per trailing frame, oldest first, each at an opacity scaled by its distance.
TEST_F(ShapeModelTest, TrailsRenderEarlierFramesFainterAndReturnToTheCurrentFrame)
{
    struct Row {
        float trails;
        int32_t frame;
        float firstKeyTime;
        std::vector<int32_t> frames;
    };
    // A fraction of a trail adds no render: 2.5 still starts two frames back. The start is also
    // limited to frame 0 and to the first keyframe: with 100 frames a first key at 0.5 is frame
    // 50, so three trails at frame 52 begin at 50 and not at 49.
    const Row rows[] = {
        {0.0f, 10, 0.0f, {10}},
        {2.0f, 10, 0.0f, {8, 9, 10}},
        {2.5f, 10, 0.0f, {8, 9, 10}},
        {2.0f, 1, 0.0f, {0, 1}},
        {3.0f, 52, 0.5f, {50, 51, 52}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.trails << " at " << row.frame);
        std::vector<RenderSeen> seen;
        TrackPtr track(new ProbeTrack(Context(), List()));
        static_cast<ProbeTrack*>(track.get())->InstallShape(new RecordingShape(Context(), track.get(), seen));
        KeyFrameList* keys = track->GetKeyFrameList();
        keys->ResetToDefault();
        for (int i = 1; i <= 2; ++i) {
            KeyFrame* key = keys->GetKeyFrame(i);
            // Moves only the keyframe at time 0; the other one keeps its time and the list its two
            // keys.
            if (key->GetTime() == 0.0f)
                key->SetTime(row.firstKeyTime);
            // Both keyframes get the same values, so interpolation between them changes nothing
            // and the opacity seen comes from the trails alone.
            key->PutFloatValue(21, row.trails);
            key->PutFloatValue(3, 80.0f);
        }
        host.SetCurrentFrameForTest(row.frame);
        track->RenderFrame();
        // The host's frame is moved back for each trail and must be restored, or whatever renders
        // next would work at the wrong time.
        EXPECT_EQ(row.frame, host.GetCurrentFrame());
        ASSERT_EQ(row.frames.size(), seen.size());
        const double f = double(row.trails) + 1.0;
        for (size_t i = 0; i < seen.size(); ++i) {
            const int32_t k = row.frame - row.frames[i];
            EXPECT_EQ(row.frames[i], seen[i].frame);
            // With two trails f is 3, so the opacities are 80 x 1/3 = 26.67, 80 x 2/3 = 53.33 and
            // 80. The fraction counts here: 2.5 trails give f = 3.5 and 80 x 1.5/3.5 = 34.29 for
            // the oldest.
            const double expected = row.trails > 0.0f ? 80.0 * (f - k) / f : 80.0;
            EXPECT_NEAR(expected, seen[i].opacity, 1e-4) << "k " << k;
        }
    }
}

TEST_F(ShapeModelTest, CropParametersMaskTheShapeAndDropItsBorderAndShadow)
{
    host.callKind = TestHost::kSetupCall;
    host.GetFrameWorld()->SetBounds(Rect{0, 0, 10, 400});
    struct Row {
        float cropLeft;
        bool masked;
    };
    for (const Row& row : {Row{0.25f, true}, Row{0.0f, false}}) {
        SCOPED_TRACE(row.cropLeft);
        std::vector<RenderSeen> seen;
        TrackPtr track(new ProbeTrack(Context(), List()));
        RecordingShape* shape = new RecordingShape(Context(), track.get(), seen);
        // A left crop of 0.25 in a frame 400 wide removes columns 0 to 99, so 99 is the last
        // transparent column and 100 the first opaque one.
        shape->alphaColumnA = 99;
        shape->alphaColumnB = 100;
        static_cast<ProbeTrack*>(track.get())->InstallShape(shape);
        KeyFrameList* keys = track->GetKeyFrameList();
        keys->ResetToDefault();
        for (int i = 1; i <= 2; ++i) {
            KeyFrame* key = keys->GetKeyFrame(i);
            key->PutFloatValue(32, row.cropLeft);
            // Border and shadow are set to values other than zero, so the zeros seen under a mask
            // must come from the crop. The row without a crop shows them passing through
            // unchanged.
            key->PutFloatValue(11, 0.1f);
            key->PutFloatValue(15, 0.2f);
        }
        host.SetCurrentFrameForTest(10);
        track->RenderFrame();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(row.masked, seen[0].masked);
        if (row.masked) {
            EXPECT_EQ(0, seen[0].maskAlphaA);
            EXPECT_EQ(255, seen[0].maskAlphaB);
            EXPECT_EQ(0.0f, seen[0].borderWidth);
            EXPECT_EQ(0.0f, seen[0].shadowDistance);
        } else {
            EXPECT_EQ(nullptr, track->GetMaskImage());
            EXPECT_NEAR(0.1f, seen[0].borderWidth, 1e-7);
            EXPECT_NEAR(0.2f, seen[0].shadowDistance, 1e-7);
        }
    }
}

// A shape whose image cannot be allocated is skipped: nothing may be drawn straight into the
// host's frame, which would bypass the track's mask and any enclosing container.
TEST_F(ShapeModelTest, AShapeWithoutImageMemoryIsSkipped)
{
    uint32_t pixels[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    const int wide = XGWorld::kMaxWidth + 1;  // no shape image can be made this wide
    // The host frame claims the excessive width, although its buffer holds just four pixels. The
    // shape image takes its size from the frame, so its allocation must fail.
    host.GetFrameWorld()->SetPixels(wide, 1, 16, pixels);
    TrackPtr track(static_cast<EffectTrack*>(List()->CreateTrack('shap', kShapeCube, 1)));
    track->AddRef();
    BaseShape* shape = track->GetShape();
    shape->ClearShapeWorld();
    EXPECT_FALSE(shape->GetImage().HasPixels());
    EXPECT_EQ(nullptr, shape->GetTargetWorld());
    track->RenderFrame();
    // Called directly as well, because RenderFrame may give up earlier and then would not show
    // that compositing leaves the frame alone.
    shape->CompositeIntoParent();
    EXPECT_EQ(0x11111111u, pixels[0]);
    EXPECT_EQ(0x44444444u, pixels[3]);
}

TEST_F(ShapeModelTest, TheShapeImageFollowsTheFrameAndKeepsItsBufferAtTheSameSize)
{
    std::unique_ptr<BaseShape> shape(CreateShape(Context(), kShapeFlat, nullptr, nullptr));
    PixWorld* image = shape->GetPixWorld();
    ASSERT_TRUE(image->HasPixels());
    EXPECT_EQ(40, image->Width());
    EXPECT_EQ(30, image->Height());
    const uint8_t* buffer = image->pixels;
    // Asking again at the same size must return the same buffer; a pointer taken before stays
    // usable as long as the frame keeps its size.
    EXPECT_EQ(buffer, shape->GetPixWorld()->pixels);
    host.GetFrameWorld()->SetBounds(Rect{0, 0, 20, 40});
    EXPECT_EQ(20, shape->GetPixWorld()->Height());
}

TEST_F(ShapeModelTest, TheDefaultEffectOfASetupCallHasTwoFlatShapeTracks)
{
    host.callKind = TestHost::kSetupCall;
    // The second argument asks for the default effect. The call kind is set beforehand because the
    // tracks are created in this constructor.
    EffectContext effect(host, true);
    Str255 name;
    effect.GetName(name);
    EXPECT_EQ("Untitled", Text(name));
    EffectTrackList* list = effect.GetTrackList();
    ASSERT_EQ(2, list->Count());
    for (int32_t i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        // The list returns its tracks by their base type, and the cast also checks that each one
        // really is an effect track.
        EffectTrack* track = dynamic_cast<EffectTrack*>(list->GetTrack(i));
        ASSERT_NE(nullptr, track);
        ASSERT_NE(nullptr, track->GetShape());
        EXPECT_EQ(kShapeFlat, track->GetShape()->GetShapeKind());
        EXPECT_EQ(1, track->GetChannelList().CountChannels());
        track->GetName(name);
        // The numbers start at 1 because the fixture resets the counters and no other track is
        // created in this test.
        EXPECT_EQ("Track " + std::to_string(i), Text(name));
    }
}
