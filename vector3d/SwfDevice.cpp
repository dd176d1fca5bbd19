/*
 * Writes drawings as an SWF movie. DrawStroke and FillPolygon only queue copies of their points;
 * WriteFrame turns the queue into shape and placement tags, ends the frame and empties the queue.
 * The header goes out first with zeros for the sizes and counts, and Close overwrites it in place
 * once they are known. Character ids rise through the whole file and double as depths, which is
 * how a frame knows what to remove of the one before.
 */
#include "vector3d/SwfDevice.h"

namespace {

enum : uint32_t {
    kTagEnd = 0,
    kTagShowFrame = 1,
    kTagSetBackgroundColor = 9,
    kTagDefineShape2 = 22,
    kTagProtect = 24,
    kTagPlaceObject2 = 26,
    kTagRemoveObject2 = 28,
};

// Ids, depths and the frame count are all written as 16-bit fields.
const int32_t kLastId = 65535;
// One STRAIGHTEDGERECORD holds deltas of at most 17 signed bits.
const int64_t kLargestDelta = 65535;
// Twips are held inside +-(2^30 - 1) so that every field fits its 31 bits.
const int64_t kLargestTwips = 1073741823;

int32_t ClampTwips(int64_t v)
{
    return int32_t(v > kLargestTwips ? kLargestTwips : (v < -kLargestTwips ? -kLargestTwips : v));
}

int32_t MaxOf(int32_t a, int32_t b) { return a > b ? a : b; }

void WriteRgb(BitBuffer& out, const RgbColor& c)
{
    out.WriteU8(c.red);
    out.WriteU8(c.green);
    out.WriteU8(c.blue);
}

void WriteStraightEdge(BitBuffer& out, int32_t dx, int32_t dy)
{
    // The 4-bit field stores the width less 2, hence the minimum of 2 and the maximum of 17. A
    // delta of 100 needs 8 bits with its sign, so the field holds 6.
    const int bits = MaxOf(MaxOf(SignedBitCount(dx), SignedBitCount(dy)), 2);
    out.WriteBit(1);  // TypeFlag
    out.WriteBit(1);  // StraightFlag
    out.WriteBits(uint32_t(bits - 2), 4);
    out.WriteBit(1);  // GeneralLineFlag, also for horizontal, vertical and empty edges
    out.WriteBits(uint32_t(dx), bits);
    out.WriteBits(uint32_t(dy), bits);
}

// The first 29 bytes: signature, version, FileLength (0 until Close patches it), the frame RECT
// with Nbits forced to 31 so that its size never changes, the frame rate and the frame count.
void WriteHeader(BitBuffer& b, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, uint32_t frames)
{
    b.WriteU8('F');
    b.WriteU8('W');
    b.WriteU8('S');
    b.WriteU8(3);
    b.WriteU32(0);
    WriteRect(b, xmin, xmax, ymin, ymax, true);
    b.WriteU16(0x0C00);  // 12 frames per second, 8.8 fixed point
    b.WriteU16(frames);
}

}  // namespace

void WriteRect(BitBuffer& out, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, bool forced)
{
    // Forced, the record takes 5 + 4 * 31 = 129 bits, 17 bytes once padded, whatever the values
    // are. Close relies on this to write the header again over the first one.
    int bits = 31;
    if (!forced)
        bits = MaxOf(MaxOf(SignedBitCount(xmin), SignedBitCount(xmax)), MaxOf(SignedBitCount(ymin), SignedBitCount(ymax)));
    out.WriteBits(uint32_t(bits), 5);
    out.WriteBits(uint32_t(xmin), bits);
    out.WriteBits(uint32_t(xmax), bits);
    out.WriteBits(uint32_t(ymin), bits);
    out.WriteBits(uint32_t(ymax), bits);
}

void WriteTagHeader(BitBuffer& out, uint32_t code, uint32_t length, bool forceLong)
{
    out.Align();
    // The low 6 bits of the short form hold the length, and 63 there announces a 32-bit length
    // after it. A background colour tag of 3 bytes is 9 * 64 + 3 = 579.
    if (length <= 62 && !forceLong) {
        out.WriteU16(code * 64 + length);
    } else {
        out.WriteU16(code * 64 + 63);
        out.WriteU32(length);
    }
}

SwfDevice::SwfDevice(const char* path, float, int32_t, int32_t, int32_t, int32_t)
{
    stream = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (stream == nullptr)
        return;
    open = true;
    WritePrologue(0, 0, 0, 0, 0);
}

// The device takes the stream over: Close seeks to its start to patch the header and then closes
// it, so it must be seekable and handed over at position 0.
SwfDevice::SwfDevice(std::FILE* existing) : stream(existing)
{
    if (stream == nullptr)
        return;
    open = true;
    WritePrologue(0, 0, 0, 0, 0);
}

SwfDevice::~SwfDevice()
{
    // Finishes a file that was not closed explicitly. The result is lost here, so a caller who
    // needs to know whether the file is complete calls Close itself.
    if (stream != nullptr)
        Close();
    for (SwfShape* shape : queue)
        delete shape;
}

void SwfDevice::WritePrologue(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, uint32_t frames)
{
    BitBuffer b;
    WriteHeader(b, xmin, xmax, ymin, ymax, frames);
    WriteTagHeader(b, kTagProtect, 0, false);
    WriteTagHeader(b, kTagSetBackgroundColor, 3, false);
    WriteRgb(b, RgbColor{255, 255, 255});
    b.FlushToFile(stream);
}

void SwfDevice::SetFrameSize(int32_t width, int32_t height)
{
    // At 2^24 pixels the frame is 335544320 twips across, still inside the 31-bit fields of the
    // header.
    const int32_t largest = 1 << 24;
    frameWidth = width < 0 ? 0 : (width > largest ? largest : width);
    frameHeight = height < 0 ? 0 : (height > largest ? largest : height);
}

void SwfDevice::DrawStroke(const Stroke& stroke)
{
    if (stroke.count < 2 || stroke.width == 0.0f)
        return;
    SwfShape* shape = new SwfShape();
    shape->isStroke = 1;
    // A negative width, the hairline, becomes 0 here, after a true 0 has already been turned away
    // above.
    shape->lineWidth = stroke.width < 0.0f ? 0.0f : stroke.width;
    shape->fillColour = stroke.colour;
    shape->lineColour = stroke.colour;
    shape->points.reserve(size_t(stroke.count));
    for (int32_t i = 0; i < stroke.count; ++i)
        shape->points.push_back(Vec2{stroke.points[i].x, stroke.points[i].y});
    queue.push_back(shape);
}

void SwfDevice::FillPolygon(const MapCell& region, RgbColor colour)
{
    const CellVertexList& v = region.vertices;
    // Fewer than three vertices enclose no area. WriteShape also counts on a point being there,
    // since it reads the last vertex of a fill.
    if (v.count < 3)
        return;
    SwfShape* shape = new SwfShape();
    shape->isFill = 1;
    shape->lineWidth = 0.05f;
    shape->fillColour = colour;
    shape->points.reserve(size_t(v.count));
    for (int32_t i = 0; i < v.count; ++i)
        shape->points.push_back(Vec2{v[i].x, v[i].y});
    queue.push_back(shape);
}

void SwfDevice::WriteShape(const SwfShape& shape, BitBuffer& frame)
{
    // Once the ids run out the shape is dropped, and Close reports the loss by returning false.
    if (lastCharacterId >= kLastId) {
        exhausted = true;
        return;
    }
    const int32_t id = ++lastCharacterId;
    boundsValid = false;

    // Output points become twips relative to the image centre, y down.
    std::vector<int32_t> xs, ys;
    xs.reserve(shape.points.size());
    ys.reserve(shape.points.size());
    const float factor = 20.0f * scale;
    for (const Vec2& p : shape.points) {
        xs.push_back(TruncateToInt(factor * p.x));
        ys.push_back(-TruncateToInt(factor * p.y));
    }

    // The shape's body is built apart because its bounds, which come before it in the tag, are
    // known only after all points have been walked.
    BitBuffer s;
    s.Align();
    s.WriteU8(1);  // FillStyleCount
    s.WriteU8(0);  // solid
    WriteRgb(s, shape.fillColour);
    s.Align();
    s.WriteU8(1);  // LineStyleCount
    const float twips = shape.lineWidth * 20.0f;
    // Line widths are 16-bit twips: wider lines are held at 65535, and a NaN width fails both
    // tests and gives 0.
    s.WriteU16(twips >= 65535.0f ? 65535u : (twips > 0.0f ? uint32_t(twips) : 0u));
    WriteRgb(s, shape.lineColour);
    s.WriteBits(1, 4);  // NumFillBits
    s.WriteBits(1, 4);  // NumLineBits

    // Selects the styles: fills 0, 1, 0 (filled, no outline); strokes 0, 0, 1 (outline only).
    s.WriteBits(0x0E, 6);  // TypeFlag 0, NewStyles 0, LineStyle 1, FillStyle1 1, FillStyle0 1, MoveTo 0
    s.WriteBit(0);
    s.WriteBit(shape.isFill ? 1 : 0);
    s.WriteBit(shape.isFill ? 0 : 1);

    const size_t n = xs.size();
    // Fills start at the last vertex and close the outline; strokes start at their first point.
    const size_t first = shape.isFill ? n - 1 : 0;
    penX = xs[first];
    penY = ys[first];
    boundsXMin = boundsXMax = penX;
    boundsYMin = boundsYMax = penY;
    boundsValid = true;
    s.WriteBits(0x01, 6);  // MoveTo only
    const int moveBits = MaxOf(SignedBitCount(penX), SignedBitCount(penY));
    s.WriteBits(uint32_t(moveBits), 5);
    s.WriteBits(uint32_t(penX), moveBits);
    s.WriteBits(uint32_t(penY), moveBits);

    // A triangle A, B, C moves to C and draws to A, B and C, three edges; a stroke of three points
    // draws two.
    for (size_t k = shape.isFill ? 0 : 1; k < n; ++k) {
        const int32_t x = xs[k];
        const int32_t y = ys[k];
        if (x < boundsXMin) boundsXMin = x;
        if (x > boundsXMax) boundsXMax = x;
        if (y < boundsYMin) boundsYMin = y;
        if (y > boundsYMax) boundsYMax = y;
        // An edge longer than one record can hold is written as several shorter ones along it.
        const int64_t dx = int64_t(x) - penX;
        const int64_t dy = int64_t(y) - penY;
        const int64_t longest = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy) ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
        const int64_t pieces = longest <= kLargestDelta ? 1 : (longest + kLargestDelta - 1) / kLargestDelta;
        int64_t doneX = 0, doneY = 0;
        for (int64_t i = 1; i <= pieces; ++i) {
            // Each end is worked out from the whole edge, so rounding does not add up and the last
            // piece lands exactly on the point. For dx 200000 and dy 3 there are 4 pieces: x steps
            // of 50000 and y steps of 0, 1, 1, 1.
            const int64_t toX = dx * i / pieces;
            const int64_t toY = dy * i / pieces;
            WriteStraightEdge(s, int32_t(toX - doneX), int32_t(toY - doneY));
            doneX = toX;
            doneY = toY;
        }
        penX = x;
        penY = y;
    }
    s.WriteBits(0, 6);  // ENDSHAPERECORD

    BitBuffer t;
    t.WriteU16(uint32_t(id));
    WriteRect(t, boundsXMin, boundsXMax, boundsYMin, boundsYMax, false);
    t.Align();
    t.AppendBits(s);
    frame.Align();
    frame.WriteU16(kTagDefineShape2 * 64 + 63);  // always the long form
    frame.WriteU32(uint32_t(t.ByteLength()));
    frame.AppendBits(t);

    // PlaceObject2 moves the shape to the centre of the frame.
    BitBuffer p;
    p.WriteU8(0x06);  // PlaceFlagHasMatrix, PlaceFlagHasCharacter
    p.WriteU16(uint32_t(id));  // Depth
    p.WriteU16(uint32_t(id));  // CharacterId
    p.WriteBit(0);  // HasScale
    p.WriteBit(0);  // HasRotate
    // Halved in whole pixels: a frame 101 wide moves the shape by 50 * 20 = 1000 twips.
    const int32_t tx = ClampTwips(int64_t(frameWidth >> 1) * 20);
    const int32_t ty = ClampTwips(int64_t(frameHeight >> 1) * 20);
    if (tx != 0 || ty != 0) {
        const int bits = MaxOf(SignedBitCount(tx), SignedBitCount(ty));
        p.WriteBits(uint32_t(bits), 5);
        p.WriteBits(uint32_t(tx), bits);
        p.WriteBits(uint32_t(ty), bits);
    } else {
        p.WriteBits(0, 5);
    }
    WriteTagHeader(frame, kTagPlaceObject2, uint32_t(p.ByteLength()), false);
    frame.AppendBits(p);
}

void SwfDevice::WriteFrame()
{
    if (stream == nullptr) {
        // With no stream the shapes are still freed, so the queue does not grow from frame to
        // frame.
        for (SwfShape* shape : queue)
            delete shape;
        queue.clear();
        return;
    }
    BitBuffer frame;
    // Runs before the range is replaced below, while it still names the depths of the previous
    // frame.
    for (int32_t d = previousFirstDepth; d < previousEndDepth; ++d) {
        WriteTagHeader(frame, kTagRemoveObject2, 2, false);
        frame.WriteU16(uint32_t(d));
    }
    // The range is half open: if the last id was 3 and this frame writes two shapes, it becomes 4
    // to 6 and the next frame removes depths 4 and 5.
    previousFirstDepth = lastCharacterId + 1;
    // Fills go first and so get the lower depths, which puts every stroke above every fill; within
    // each group the queue's order holds.
    for (const SwfShape* shape : queue)
        if (shape->isFill)
            WriteShape(*shape, frame);
    for (const SwfShape* shape : queue)
        if (!shape->isFill)
            WriteShape(*shape, frame);
    previousEndDepth = lastCharacterId + 1;
    WriteTagHeader(frame, kTagShowFrame, 0, false);
    for (SwfShape* shape : queue)
        delete shape;
    queue.clear();
    frame.FlushToFile(stream);
    // The count stays at 65535, the most its header field can hold, and Close then returns false.
    if (frameCount >= kLastId)
        exhausted = true;
    else
        ++frameCount;
}

bool SwfDevice::Close()
{
    if (stream == nullptr)
        return false;
    // Shapes drawn since the last WriteFrame get a closing frame of their own.
    if (!queue.empty())
        WriteFrame();
    BitBuffer end;
    end.WriteU16(kTagEnd);
    end.FlushToFile(stream);

    const int64_t width = int64_t(frameWidth) * 20;
    const int64_t height = int64_t(frameHeight) * 20;
    int64_t xmin = 0, xmax = width, ymin = 0, ymax = height;
    // The stage is at least 1000 twips wide and high, the picture centred in it.
    if (width < 1000) {
        // A frame 30 pixels wide is 600 twips, so the pad is 200 and the stage runs from -200 to
        // 800.
        const int64_t pad = (1000 - width) / 2;
        xmin = -pad;
        xmax = width + pad;
    }
    if (height < 1000) {
        const int64_t pad = (1000 - height) / 2;
        ymin = -pad;
        ymax = height + pad;
    }

    // Read while the position is still at the end of the file, before the seek back to the header.
    const long length = std::ftell(stream);
    bool ok = length >= 0 && std::fseek(stream, 0, SEEK_SET) == 0 && !std::ferror(stream);
    if (ok) {
        BitBuffer header;
        WriteHeader(header, ClampTwips(xmin), ClampTwips(xmax), ClampTwips(ymin), ClampTwips(ymax),
                    uint32_t(frameCount));
        ok = header.FlushToFile(stream);
        BitBuffer fileLength;
        fileLength.WriteU32(uint32_t(length));
        // FileLength sits at byte 4, after the three signature bytes and the version; the header
        // just written left 0 there.
        ok = ok && std::fseek(stream, 4, SEEK_SET) == 0 && fileLength.FlushToFile(stream) && !std::ferror(stream);
    }
    // The file is closed whatever happened before.
    if (std::fclose(stream) != 0)
        ok = false;
    stream = nullptr;
    return ok && !exhausted;
}
