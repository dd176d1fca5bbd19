// The renderer's saved parameters: the chunks Save writes, what Load makes of a part of them, and
// clones.
#include "vector3d/max/VectorRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Chunk {
    USHORT id;
    std::vector<BYTE> data;
};

// Keeps what Save writes in memory, one entry per BeginChunk. Several writes inside a chunk are
// joined, and a write needs a chunk begun before it.
class RecordingSave : public ISave {
public:
    void BeginChunk(USHORT id) override { chunks.push_back(Chunk{id, {}}); }
    void EndChunk() override {}
    IOResult Write(const void* buf, ULONG bytes, ULONG* written) override
    {
        const BYTE* p = static_cast<const BYTE*>(buf);
        chunks.back().data.insert(chunks.back().data.end(), p, p + bytes);
        *written = bytes;
        return IO_OK;
    }
    std::vector<Chunk> chunks;
};

// Plays a list of chunks back to Load in the given order. OpenChunk moves to the next one, and
// Read hands out its bytes from the front.
class ChunkLoad : public ILoad {
public:
    explicit ChunkLoad(std::vector<Chunk> c) : chunks(std::move(c)) {}
    IOResult OpenChunk() override
    {
        // IO_END tells the reader that no chunk is left, which is how a load normally finishes.
        if (next >= chunks.size())
            return IO_END;
        current = next++;
        offset = 0;
        return IO_OK;
    }
    USHORT CurChunkID() override { return chunks[current].id; }
    ULONG CurChunkLength() override { return ULONG(chunks[current].data.size()); }
    IOResult Read(void* buf, ULONG bytes, ULONG* read) override
    {
        const std::vector<BYTE>& d = chunks[current].data;
        // Never reads past the chunk: asked for 4 bytes with 2 left, it copies 2, reports 2 and
        // returns IO_ERROR.
        const ULONG n = std::min<ULONG>(bytes, ULONG(d.size() - offset));
        std::memcpy(buf, d.data() + offset, n);
        offset += n;
        *read = n;
        return n == bytes ? IO_OK : IO_ERROR;
    }
    // Nothing to do for unread bytes: the next OpenChunk starts at offset 0 of the following
    // chunk, so an unknown chunk is skipped whole.
    IOResult CloseChunk() override { return IO_OK; }

private:
    std::vector<Chunk> chunks;
    size_t next = 0;
    size_t current = 0;
    size_t offset = 0;
};

std::vector<BYTE> Word(int32_t v)
{
    std::vector<BYTE> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// Needs at least 4 bytes, so the caller asserts the chunk's size first.
int32_t WordOf(const std::vector<BYTE>& b)
{
    int32_t v = 0;
    std::memcpy(&v, b.data(), 4);
    return v;
}

}  // namespace

TEST(VectorRendererParamsTest, SaveWritesTheSevenChunksInOrderWithTheirSizes)
{
    VectorRenderer renderer;
    renderer.fills = 0;
    renderer.outlines = 1;
    renderer.highlights = 0;
    renderer.intersections = 1;
    renderer.reservedFlag = 0;
    std::strcpy(renderer.outputFileName, "C:\\out\\cube.swf");
    renderer.outputMode = 1;
    RecordingSave save;
    EXPECT_EQ(renderer.Save(&save), IO_OK);

    const USHORT ids[] = {0x0120, 0x0130, 0x0140, 0x0150, 0x0160, 0x0170, 0x0180};
    // Runs parallel to ids. The -1 only fills the place of the name chunk, which is compared as
    // text.
    const int32_t words[] = {0, 1, 0, 1, 0, -1, 1};
    ASSERT_EQ(save.chunks.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(save.chunks[i].id, ids[i]);
        if (ids[i] == 0x0170) {
            // The name chunk has the full size of the field however short the name is.
            ASSERT_EQ(save.chunks[i].data.size(), 260u);
            EXPECT_STREQ(reinterpret_cast<const char*>(save.chunks[i].data.data()), "C:\\out\\cube.swf");
        } else {
            ASSERT_EQ(save.chunks[i].data.size(), 4u);
            EXPECT_EQ(WordOf(save.chunks[i].data), words[i]);
        }
    }
}

TEST(VectorRendererParamsTest, LoadOfSomeChunksKeepsTheDefaultsForTheRest)
{
    VectorRenderer renderer;
    // An unknown chunk between them is skipped.
    ChunkLoad load({{0x0130, Word(0)}, {0x0999, Word(7)}, {0x0180, Word(1)}, {0x0150, Word(0)}});
    EXPECT_EQ(renderer.Load(&load), IO_OK);
    EXPECT_EQ(renderer.outlines, 0);
    EXPECT_EQ(renderer.outputMode, 1);
    EXPECT_EQ(renderer.intersections, 0);
    // The fields without a chunk keep what the constructor gave them.
    EXPECT_EQ(renderer.fills, 1);
    EXPECT_EQ(renderer.highlights, 1);
    EXPECT_EQ(renderer.reservedFlag, 1);
    EXPECT_STREQ(renderer.outputFileName, "");
}

TEST(VectorRendererParamsTest, ANameWithoutItsEndStaysInsideTheField)
{
    VectorRenderer renderer;
    // Fills the field with 260 letters and no ending zero; Load must give up the last one to end
    // the string, which leaves 259.
    ChunkLoad load({{0x0170, std::vector<BYTE>(260, 'a')}});
    EXPECT_EQ(renderer.Load(&load), IO_OK);
    EXPECT_EQ(std::strlen(renderer.outputFileName), 259u);
    // It was longer than the field: refused at the run, and still so after a save and a load.
    EXPECT_TRUE(renderer.outputNameTooLong);
    // The second renderer knows only the saved chunks, so the mark for a name that is too long has
    // to be recoverable from them.
    RecordingSave save;
    renderer.Save(&save);
    VectorRenderer reloaded;
    ChunkLoad again(save.chunks);
    EXPECT_EQ(reloaded.Load(&again), IO_OK);
    EXPECT_TRUE(reloaded.outputNameTooLong);
}

// Compares the two renderers through their saved chunks, which covers each saved field without
// naming it. The values set differ from the defaults, so a clone that is merely a new renderer
// would fail.
TEST(VectorRendererParamsTest, CloneSavesTheSameChunks)
{
    VectorRenderer renderer;
    renderer.fills = 0;
    renderer.highlights = 0;
    std::strcpy(renderer.outputFileName, "Z:\\tmp\\a.swf");
    renderer.outputMode = 2;
    RemapDir remap;
    ReferenceTarget* copy = renderer.Clone(remap);
    ASSERT_NE(copy, nullptr);
    RecordingSave a, b;
    renderer.Save(&a);
    copy->Save(&b);
    ASSERT_EQ(a.chunks.size(), b.chunks.size());
    for (size_t i = 0; i < a.chunks.size(); ++i) {
        EXPECT_EQ(a.chunks[i].id, b.chunks[i].id);
        EXPECT_EQ(a.chunks[i].data, b.chunks[i].data);
    }
    EXPECT_EQ(copy->ClassID(), renderer.ClassID());
    // The clone belongs to the caller and is released through its own DeleteThis.
    copy->DeleteThis();
}
