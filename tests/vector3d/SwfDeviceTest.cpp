// The SWF writer, checked by the tests' own SWF reader; every movie kept in the output folder is
// also read by an independent parser (check_swf_files.py).
#include "SwfReader.h"
#include "vector3d/BitBuffer.h"
#include "vector3d/SwfDevice.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Returns the full path of a movie in the output folder, creating the folder first.
// CreateDirectoryA fails when the folder is already there, which is the usual case after the first
// test, so its result is ignored. It makes one level only: the parent folder has to exist.
std::string SwfPath(const std::string& name)
{
    CreateDirectoryA(VECTOR3D_SWF_DIR, nullptr);
    return std::string(VECTOR3D_SWF_DIR) + "\\" + name + ".swf";
}

// Parses a finished movie and writes its tag listing beside it for the independent parser.
swf_test::File Keep(const std::string& path)
{
    // The device must have been closed before this reads the file back. The checks are EXPECT
    // rather than ASSERT because a fatal assertion can only be used in a function returning void.
    swf_test::File file = swf_test::Parse(swf_test::ReadBytes(path));
    EXPECT_EQ("", file.error) << path;
    EXPECT_TRUE(file.endSeen);
    // Binary mode keeps the listing's line ends as they are; text mode on Windows would turn each
    // \n into \r\n.
    std::FILE* f = std::fopen((path + ".tags").c_str(), "wb");
    if (f != nullptr) {
        const std::string listing = swf_test::Listing(file);
        std::fwrite(listing.data(), 1, listing.size(), f);
        std::fclose(f);
    }
    return file;
}

// Appends one heap-allocated vertex per point and hands it to the cell's list; nothing here
// deletes it. The ring is left open: a triangle is given as three points and the writer adds the
// closing edge. Existing vertices are kept, so start from a new cell.
void SetRegion(MapCell& cell, const std::vector<Vec2>& points)
{
    for (const Vec2& p : points) {
        CellVertex* v = new CellVertex();
        v->x = p.x;
        v->y = p.y;
        cell.vertices.Adopt(v);
    }
}

// Appends the points in the z = 0 plane, then sets the style. Points already in the stroke stay.
void SetStroke(Stroke& s, const std::vector<Vec2>& points, float width, RgbColor colour)
{
    for (const Vec2& p : points)
        s.AppendPoint(Vec3{p.x, p.y, 0});
    s.width = width;
    s.colour = colour;
}

// Tag codes in file order. The reader keeps the End tag out of this list and reports it through
// endSeen, so an empty frame ends in 1 (ShowFrame), not 0.
std::vector<uint32_t> Codes(const swf_test::File& file)
{
    std::vector<uint32_t> codes;
    for (const swf_test::Tag& t : file.tags)
        codes.push_back(t.code);
    return codes;
}

// Decodes the DefineShape2 tags (code 22) in file order, which is also the order in which the
// writer gave out ids.
std::vector<swf_test::Shape> Shapes(const swf_test::File& file)
{
    std::vector<swf_test::Shape> shapes;
    for (const swf_test::Tag& t : file.tags)
        if (t.code == 22)
            shapes.push_back(swf_test::ReadShape(file, t));
    return shapes;
}

// A signed field needs one bit more than the magnitude, for the sign: 5 is 101, so 3 bits unsigned
// and 4 signed. Zero still takes one bit, and -1 is given two although one would hold it. Negative
// values cast to unsigned have the top bit set, hence 32. At the 17-bit limit, 65535 and -65536
// both just fit.
TEST(BitCounts, SignedAndUnsignedFieldWidths)
{
    const struct {
        int32_t v;
        int unsignedBits, signedBits;
    } cases[] = {{0, 1, 1}, {1, 1, 2}, {-1, 32, 2}, {-2, 32, 2}, {5, 3, 4}, {-200, 32, 9}, {6400, 13, 14}, {65535, 16, 17}, {-65536, 32, 17}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.unsignedBits, UnsignedBitCount(uint32_t(c.v))) << c.v;
        EXPECT_EQ(c.signedBits, SignedBitCount(c.v)) << c.v;
    }
}

TEST(BitBufferTest, BitsAlignAndLittleEndianWords)
{
    BitBuffer b;
    b.WriteBits(5, 3);  // 101
    EXPECT_EQ(1u, b.ByteLength());
    // The three bits 101 are padded to 10100000 (0xA0), then the word goes out low byte first:
    // 0x34, 0x12.
    b.WriteU16(0x1234);  // aligns first
    b.WriteBit(1);
    BitBuffer c;
    c.WriteBits(0x3, 2);
    // Appending does not align: the two bits follow directly after the single bit at index 24,
    // giving 111 and, once padded, 0xE0.
    b.AppendBits(c);
    ASSERT_EQ(4u, b.ByteLength());
    // Bit indexes count from the start of the buffer, highest bit of each byte first, so 25 and 26
    // are the appended bits in byte 3.
    EXPECT_EQ(1u, b.ReadBit(25));
    EXPECT_EQ(1u, b.ReadBit(26));
    b.Align();
    const std::vector<uint8_t> expected = {0xA0, 0x34, 0x12, 0xE0};
    EXPECT_EQ(expected, b.bytes);
}

TEST(SwfDeviceTest, OpenThenCloseWritesTheThirtyEightByteFile)
{
    const std::string path = SwfPath("open_close");
    {
        SwfDevice device(path.c_str(), 1.0f, 0, 0, 0, 0);
        ASSERT_TRUE(device.IsOpen());
        EXPECT_TRUE(device.Close());
    }
    const swf_test::File file = Keep(path);
    // 8 bytes of signature, version and length, 17 of frame rectangle, 4 of frame rate and count,
    // then 2 for Protect, 5 for the background colour and 2 for End.
    ASSERT_EQ(38u, file.bytes.size());
    const std::vector<uint8_t> start = {'F', 'W', 'S', 3, 38, 0, 0, 0};
    EXPECT_EQ(start, std::vector<uint8_t>(file.bytes.begin(), file.bytes.begin() + 8));
    // Frame rate, frame count, Protect, SetBackgroundColor white, End.
    const std::vector<uint8_t> tail = {0x00, 0x0C, 0, 0, 0x00, 0x06, 0x43, 0x02, 0xFF, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(tail, std::vector<uint8_t>(file.bytes.begin() + 25, file.bytes.end()));
    // No frame size was ever stored: the stage is the smallest one, 1000 twips, centred.
    EXPECT_EQ(31, file.frame.nbits);
    EXPECT_EQ(-500, file.frame.xmin);
    EXPECT_EQ(500, file.frame.xmax);
    EXPECT_EQ(-500, file.frame.ymin);
    EXPECT_EQ(500, file.frame.ymax);
    // The rectangle takes 5 + 4 x 31 = 129 bits, that is 16 bytes and one bit, so the low seven
    // bits of its last byte are padding and must be zero.
    EXPECT_EQ(0, file.bytes[24] & 0x7F);
    // WriteFrame was never called, so the header counts no frames.
    EXPECT_EQ(0u, file.frameCount);
}

// One pixel is 20 twips and y is turned down, so (0, 10) becomes (0, -200). The outline starts at
// the last vertex and runs through the others in order back to it, which gives three edges for
// three vertices.
TEST(SwfDeviceTest, RedTriangleRecords)
{
    const std::string path = SwfPath("red_triangle");
    {
        SwfDevice device(path.c_str(), 1.0f, 0, 0, 0, 0);
        MapCell region;
        SetRegion(region, {{0, 0}, {10, 0}, {0, 10}});
        device.FillPolygon(region, RgbColor{255, 0, 0});
        device.WriteFrame();
        EXPECT_TRUE(device.Close());
    }
    const swf_test::File file = Keep(path);
    ASSERT_EQ(5u, file.tags.size());
    // Protect and the background colour come first, so the shape is the third tag, followed by its
    // placement and ShowFrame.
    const swf_test::Tag& tag = file.tags[2];
    ASSERT_EQ(22u, tag.code);
    // Shapes use the long tag header even when, as here, the body would fit the short form's 62
    // bytes.
    EXPECT_TRUE(tag.longForm);
    const swf_test::Shape s = swf_test::ReadShape(file, tag);
    // The reader used up exactly the declared length, so the records neither stop short nor
    // overrun into the next tag.
    EXPECT_EQ(tag.length, s.used);
    EXPECT_EQ(1u, s.id);
    EXPECT_EQ(0, s.bounds.xmin);
    EXPECT_EQ(200, s.bounds.xmax);
    EXPECT_EQ(-200, s.bounds.ymin);
    EXPECT_EQ(0, s.bounds.ymax);
    EXPECT_EQ(1u, s.fillStyleCount);
    EXPECT_EQ(0u, s.fillType);
    EXPECT_EQ(255u, s.fillR);
    EXPECT_EQ(0u, s.fillG);
    EXPECT_EQ(0u, s.fillB);
    // A one-twip grey line style that the records never select.
    EXPECT_EQ(1u, s.lineWidth);
    EXPECT_EQ(128u, s.lineR);
    EXPECT_EQ(0u, s.fillStyle0);
    EXPECT_EQ(1u, s.fillStyle1);
    EXPECT_EQ(0u, s.lineStyle);
    // -200 needs 9 signed bits (-256 to 255), and both move coordinates share that width.
    EXPECT_EQ(9, s.moveBits);
    EXPECT_EQ(0, s.moveX);
    EXPECT_EQ(-200, s.moveY);
    ASSERT_EQ(3u, s.edges.size());
    EXPECT_EQ(0, s.edges[0].dx);
    EXPECT_EQ(200, s.edges[0].dy);
    EXPECT_EQ(200, s.edges[1].dx);
    EXPECT_EQ(0, s.edges[1].dy);
    EXPECT_EQ(-200, s.edges[2].dx);
    EXPECT_EQ(-200, s.edges[2].dy);
    EXPECT_TRUE(s.ended);
}

// Ids and depths go on counting across frames, and each shape's depth equals its id. A new frame
// first removes the depths of the one before, then defines and places its own shapes; otherwise
// the old picture would stay on the stage beneath the new one.
TEST(SwfDeviceTest, ThreeFramesOfTwoShapesRemoveThePreviousFrame)
{
    const std::string path = SwfPath("three_frames");
    {
        SwfDevice device(path.c_str(), 1.0f, 0, 0, 0, 0);
        for (int frame = 0; frame < 3; ++frame) {
            MapCell a;
        SetRegion(a, {{0, 0}, {10, 0}, {0, 10}});
            MapCell b;
        SetRegion(b, {{0, 0}, {-10, 0}, {0, -10}});
            device.FillPolygon(a, RgbColor{0, 0, 255});
            device.FillPolygon(b, RgbColor{0, 255, 0});
            device.WriteFrame();
        }
        EXPECT_EQ(3, device.FrameCount());
        EXPECT_TRUE(device.Close());
    }
    const swf_test::File file = Keep(path);
    EXPECT_EQ(3u, file.frameCount);
    std::vector<std::string> seen;
    for (const swf_test::Tag& t : file.tags) {
        char text[64];
        // 22 defines a shape, 26 places it, 28 removes what is at a depth and 1 shows the frame.
        // Other tags, such as Protect, are skipped.
        if (t.code == 22)
            std::snprintf(text, sizeof text, "S%u", unsigned(swf_test::ReadShape(file, t).id));
        else if (t.code == 26)
            std::snprintf(text, sizeof text, "P%u@%u", unsigned(swf_test::ReadPlace(file, t).id),
                          unsigned(swf_test::ReadPlace(file, t).depth));
        else if (t.code == 28)
            std::snprintf(text, sizeof text, "R%u", unsigned(swf_test::ReadRemoveDepth(file, t)));
        else if (t.code == 1)
            std::snprintf(text, sizeof text, "F");
        else
            continue;
        seen.push_back(text);
    }
    // The last frame's shapes are never removed, as no frame follows to do it.
    const std::vector<std::string> expected = {"S1", "P1@1", "S2", "P2@2", "F",
                                               "R1", "R2", "S3", "P3@3", "S4", "P4@4", "F",
                                               "R3", "R4", "S5", "P5@5", "S6", "P6@6", "F"};
    EXPECT_EQ(expected, seen);
}

// Shapes are moved by half the frame size: 640 x 20 / 2 = 6400 twips. A 30 x 20 frame would be 600
// x 400 twips, below the 1000 minimum, so each side is widened about the same centre: 300 - 500 =
// -200 to 300 + 500 = 800, and 200 - 500 = -300 to 700.
TEST(SwfDeviceTest, FrameSizePlacesShapesAtTheCentreAndSizesTheStage)
{
    const struct {
        const char* name;
        int32_t width, height;
        int translateBits;
        int32_t tx, ty;
        uint32_t placeLength;
        int32_t xmin, xmax, ymin, ymax;
    } cases[] = {
        {"frame_640x480", 640, 480, 14, 6400, 4800, 10, 0, 12800, 0, 9600},
        {"frame_30x20", 30, 20, 10, 300, 200, 9, -200, 800, -300, 700},
    };
    for (const auto& c : cases) {
        const std::string path = SwfPath(c.name);
        {
            SwfDevice device(path.c_str(), 1.0f, 0, 0, 0, 0);
            device.SetFrameSize(c.width, c.height);
            MapCell region;
        SetRegion(region, {{0, 0}, {10, 0}, {0, 10}});
            device.FillPolygon(region, RgbColor{1, 2, 3});
            device.WriteFrame();
            EXPECT_TRUE(device.Close());
        }
        const swf_test::File file = Keep(path);
        EXPECT_EQ(c.xmin, file.frame.xmin) << c.name;
        EXPECT_EQ(c.xmax, file.frame.xmax) << c.name;
        EXPECT_EQ(c.ymin, file.frame.ymin) << c.name;
        EXPECT_EQ(c.ymax, file.frame.ymax) << c.name;
        ASSERT_EQ(26u, file.tags[3].code);
        const swf_test::Tag& tag = file.tags[3];
        EXPECT_FALSE(tag.longForm);
        // Flags, depth and id take 5 bytes. The matrix takes 7 bits plus two translations: 7 + 2 x
        // 14 = 35 bits, rounded up to 5 bytes, makes 10; 7 + 2 x 10 = 27 bits, rounded up to 4,
        // makes 9.
        EXPECT_EQ(c.placeLength, tag.length) << c.name;
        const swf_test::Place p = swf_test::ReadPlace(file, tag);
        // Character id and matrix are present; the move flag is clear, so this is a new object at
        // its depth.
        EXPECT_EQ(0x06u, p.flags);
        EXPECT_EQ(1u, p.depth);
        EXPECT_EQ(1u, p.id);
        EXPECT_EQ(0u, p.hasScale);
        EXPECT_EQ(0u, p.hasRotate);
        EXPECT_EQ(c.translateBits, p.translateBits) << c.name;
        EXPECT_EQ(c.tx, p.tx);
        EXPECT_EQ(c.ty, p.ty);
        EXPECT_EQ(tag.length, p.used);
    }
}

// Ids and depths are given out when the frame is written, fills before strokes, so a fill queued
// after a stroke still lies under it. The two strokes keep their own order.
TEST(SwfDeviceTest, FillsGoBelowStrokesAndStrokesCarryTheirStyle)
{
    const std::string path = SwfPath("stroke_then_fill");
    {
        SwfDevice device(path.c_str(), 1.0f, 0, 0, 0, 0);
        Stroke stroke;
        SetStroke(stroke, {{10.37f, 5.5f}, {-10.37f, 0.0f}}, 1.5f, RgbColor{10, 20, 30});
        device.DrawStroke(stroke);
        MapCell region;
        SetRegion(region, {{0, 0}, {10, 0}, {0, 10}});
        device.FillPolygon(region, RgbColor{200, 100, 50});
        Stroke negative;
        SetStroke(negative, {{0, 0}, {1, 1}}, -3.0f, RgbColor{0, 0, 0});
        device.DrawStroke(negative);
        device.WriteFrame();
        EXPECT_TRUE(device.Close());
    }
    const swf_test::File file = Keep(path);
    const std::vector<swf_test::Shape> shapes = Shapes(file);
    ASSERT_EQ(3u, shapes.size());
    EXPECT_EQ(1u, shapes[0].id);
    EXPECT_EQ(200u, shapes[0].fillR);  // the fill, queued second, comes first
    const swf_test::Shape& s = shapes[1];
    EXPECT_EQ(2u, s.id);
    EXPECT_EQ(30u, s.lineWidth);
    EXPECT_EQ(10u, s.lineR);
    EXPECT_EQ(30u, s.lineB);
    EXPECT_EQ(10u, s.fillR);  // a stroke's fill style carries its colour too
    // With neither fill side selected only the line is drawn, whatever colour the fill style
    // holds.
    EXPECT_EQ(0u, s.fillStyle0);
    EXPECT_EQ(0u, s.fillStyle1);
    EXPECT_EQ(1u, s.lineStyle);
    // 20 x 10.37 = 207.4 and 20 x 5.5 = 110, truncated toward zero, y turned down.
    EXPECT_EQ(207, s.moveX);
    EXPECT_EQ(-110, s.moveY);
    ASSERT_EQ(1u, s.edges.size());
    // Edges are differences of truncated end points: -207 - 207 = -414 and 0 - (-110) = 110.
    EXPECT_EQ(-414, s.edges[0].dx);
    EXPECT_EQ(110, s.edges[0].dy);
    // Only a width of exactly zero drops a stroke, as the next test shows; a negative one is still
    // written.
    EXPECT_EQ(0u, shapes[2].lineWidth);  // width -3 is written as 0
}

TEST(SwfDeviceTest, DegenerateShapesQueueNothing)
{
    const std::string path = SwfPath("nothing_queued");
    {
        SwfDevice device(path.c_str(), 1.0f, 0, 0, 0, 0);
        Stroke zeroWidth, onePoint;
        SetStroke(zeroWidth, {{0, 0}, {5, 5}}, 0.0f, RgbColor{0, 0, 0});
        SetStroke(onePoint, {{0, 0}}, 1.0f, RgbColor{0, 0, 0});
        MapCell twoVertices;
        SetRegion(twoVertices, {{0, 0}, {5, 5}});
        device.DrawStroke(zeroWidth);
        device.DrawStroke(onePoint);
        device.FillPolygon(twoVertices, RgbColor{0, 0, 0});
        device.WriteFrame();
        EXPECT_TRUE(device.Close());
    }
    const swf_test::File file = Keep(path);
    // The frame itself is still written: Protect, background colour and ShowFrame, with no shape
    // or placement between them.
    const std::vector<uint32_t> codes = {24, 9, 1};
    EXPECT_EQ(codes, Codes(file));
}

// The first edge is 100000 twips and becomes two of 50000; the second is 3500 x 20 = 70000, also
// over 65535, and becomes two of 35000. Both stay in one shape.
TEST(SwfDeviceTest, AnEdgeTooLongForOneRecordIsSplitAlongItself)
{
    const std::string path = SwfPath("long_edge");
    {
        SwfDevice device(path.c_str(), 1.0f, 0, 0, 0, 0);
        Stroke stroke;
        // 5000 pixels is 100000 twips; one record holds at most 17 signed bits (65535).
        SetStroke(stroke, {{-2500, 0}, {2500, 0}, {2500, -3500}}, 1.0f, RgbColor{0, 0, 0});
        device.DrawStroke(stroke);
        device.WriteFrame();
        EXPECT_TRUE(device.Close());
    }
    const swf_test::File file = Keep(path);
    const std::vector<swf_test::Shape> shapes = Shapes(file);
    ASSERT_EQ(1u, shapes.size());
    const swf_test::Shape& s = shapes[0];
    EXPECT_EQ(-50000, s.moveX);
    ASSERT_EQ(4u, s.edges.size());
    // Adding up the pieces must land exactly on the true end point, so that splitting loses no
    // twip to rounding.
    int32_t x = s.moveX, y = s.moveY;
    for (const swf_test::Edge& e : s.edges) {
        EXPECT_LE(e.numBits, 17);
        x += e.dx;
        y += e.dy;
    }
    EXPECT_EQ(50000, s.edges[0].dx);
    EXPECT_EQ(50000, s.edges[1].dx);
    EXPECT_EQ(35000, s.edges[2].dy);
    EXPECT_EQ(35000, s.edges[3].dy);
    EXPECT_EQ(50000, x);
    EXPECT_EQ(70000, y);
    EXPECT_EQ(70000, s.bounds.ymax);
}

TEST(SwfDeviceTest, AfterAWriteErrorTheFileIsClosedAndCloseFails)
{
    const std::string path = std::string(VECTOR3D_SWF_DIR) + "\\write_error.bin";
    CreateDirectoryA(VECTOR3D_SWF_DIR, nullptr);
    std::FILE* create = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, create);
    // The file has to exist before it can be opened for reading, so it is created empty and closed
    // first.
    std::fclose(create);
    // A stream opened for reading refuses every write.
    std::FILE* readOnly = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, readOnly);
    // The device takes the stream over and closes it; the test must not call fclose on it.
    SwfDevice device(readOnly);
    MapCell region;
        SetRegion(region, {{0, 0}, {10, 0}, {0, 10}});
    device.FillPolygon(region, RgbColor{255, 0, 0});
    device.WriteFrame();
    EXPECT_FALSE(device.Close());
    // Closed: the file can be deleted, and a second Close has nothing to close.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(device.Close());
}

// Opening a file does not create missing folders, so this path fails as long as "no such folder"
// is absent. Close on a device that never opened reports failure too.
TEST(SwfDeviceTest, AFileThatCannotBeCreatedLeavesTheDeviceClosed)
{
    SwfDevice device((std::string(VECTOR3D_SWF_DIR) + "\\no such folder\\x.swf").c_str(), 1.0f, 0, 0, 0, 0);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(device.Close());
}

TEST(SwfDeviceTest, RunningOutOfSixteenBitIdsIsReportedAsAFailure)
{
    const std::string path = SwfPath("ids_exhausted");
    {
        SwfDevice device(path.c_str(), 1.0f, 0, 0, 0, 0);
        MapCell region;
        SetRegion(region, {{0, 0}, {1, 0}, {0, 1}});
        // These take ids 1 to 65534, leaving a single id for the second frame.
        for (int i = 0; i < 65534; ++i)
            device.FillPolygon(region, RgbColor{0, 0, 0});
        device.WriteFrame();
        // Ids 65535 and one past it.
        device.FillPolygon(region, RgbColor{0, 0, 0});
        device.FillPolygon(region, RgbColor{0, 0, 0});
        device.WriteFrame();
        // The shape past the limit gets no id: the last one stays at 65535 instead of wrapping to
        // 0. Close then returns false, yet the file is finished and still parses.
        EXPECT_EQ(65535, device.LastCharacterId());
        EXPECT_FALSE(device.Close());
    }
    const swf_test::File file = Keep(path);
    EXPECT_EQ(2u, file.frameCount);
    // The last tag is ShowFrame, so the one before it is the final placement, at the highest depth
    // 16 bits can hold.
    const swf_test::Tag& last = file.tags[file.tags.size() - 2];
    ASSERT_EQ(26u, last.code);
    EXPECT_EQ(65535u, swf_test::ReadPlace(file, last).depth);
}

}  // namespace
