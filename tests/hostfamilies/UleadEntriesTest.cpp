// The MediaStudio entries called in this process: DIB conversions, the settings block in the host's
// buffer, transition renders into the host's DIB, the filter actions and requests, and the records
// and results the entries must refuse.
#include "hosts/UleadDib.h"
#include "hosts/UleadEntries.h"
#include "tests/hostfamilies/HostFamilyTestSupport.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/OwnResourcesTest.h"

#include <cstring>

namespace {

uint32_t Colour(int x, int y)
{
    return uint32_t(x * 7 + 1) << 16 | uint32_t(y * 5 + 2) << 8 | uint32_t((x + y) & 0xFF);
}

class UleadEntriesTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallEngineServices();
        FillFilter::fillColour = 0xFF336699u;
    }

    // A transition render of 320 x 240 24-bit sources into the output DIB.
    int32_t Render(std::vector<uint8_t>& settings, PackedDib& output, float position = 0.5f, int32_t field = 0)
    {
        PackedDib a(320, 240, 24, Colour), b(320, 240, 24, Colour);
        ulead::TransitionRenderRecord r = {};
        r.outputHeader = output.Header();
        r.outputBits = output.Bits();
        r.source0Header = a.Header();
        r.source0Bits = a.Bits();
        r.source1Header = b.Header();
        r.source1Bits = b.Bits();
        r.position = position;
        r.settings = settings.data();
        return vxDLLApplyEffect(ulead::kApplyRender, &r, field);
    }

    // A filter set-up over the settings buffer (as the first of the list's entries).
    int32_t FilterSetup(std::vector<uint8_t>& settings)
    {
        ulead::ParamEntry entry = {0, settings.data()};
        ulead::ParamList list = {0, 0, 1, &entry, 0};
        ulead::FilterActionRecord r = {};
        r.action = ulead::kActionSetup;
        r.frameCount = 25;
        r.params = &list;
        return vfAction(0, &r);
    }

    BlobTestCatalogue catalogue;
};

}  // namespace

TEST_F(UleadEntriesTest, DibsBecomeImagesBottomRowLast)
{
    PackedDib dib(3, 2, 24, Colour);
    EXPECT_EQ(dib.bytes.size(), 40u + 2 * 12);  // rows of 9 bytes padded to 12
    PixWorld* image = UleadNewImageFromDib(nullptr, dib.Header(), dib.Bits());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Width(), 3);
    ASSERT_EQ(image->Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image->PixelRow(y)[x], 0xFF000000u | Colour(x, y)) << x << "," << y;

    // Back into a DIB of the same size, padding zeroed.
    PackedDib out(3, 2, 24);
    std::fill(out.bytes.begin() + 40, out.bytes.end(), 0xEE);
    EXPECT_EQ(UleadImageToDib(image, out.Header(), out.Bits()), noErr);
    EXPECT_EQ(out.bytes, dib.bytes);
    // Another size or depth is left untouched.
    PackedDib wrongSize(4, 2, 24), wrongDepth(3, 2, 32);
    const std::vector<uint8_t> before = wrongDepth.bytes;
    EXPECT_EQ(UleadImageToDib(image, wrongSize.Header(), wrongSize.Bits()), paramErr);
    EXPECT_EQ(UleadImageToDib(image, wrongDepth.Header(), wrongDepth.Bits()), paramErr);
    EXPECT_EQ(wrongDepth.bytes, before);
    delete image;

    // Other depths give opaque black.
    PackedDib eightBit(4, 4, 8, nullptr, 256);
    PixWorld* black = UleadNewImageFromDib(nullptr, eightBit.Header(), UleadPackedDibBits(eightBit.Header()));
    ASSERT_NE(black, nullptr);
    EXPECT_TRUE(AllPixelsAre(*black, 0xFF000000u));
    delete black;

    // Headers that do not describe a DIB are refused.
    struct Bad {
        const char* what;
        std::function<void(BITMAPINFOHEADER&)> spoil;
    } bad[] = {
        {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
        {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"negative height", [](BITMAPINFOHEADER& h) { h.biHeight = -2; }},
        {"width beyond a row", [](BITMAPINFOHEADER& h) { h.biWidth = 9000; }},
        {"huge palette", [](BITMAPINFOHEADER& h) { h.biClrUsed = 0x40000000; }},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        PackedDib spoilt(3, 2, 24, Colour);
        b.spoil(*spoilt.Header());
        EXPECT_EQ(UleadNewImageFromDib(nullptr, spoilt.Header(), UleadPackedDibBits(spoilt.Header())), nullptr);
    }
    EXPECT_EQ(UleadNewImageFromDib(nullptr, nullptr, dib.Bits()), nullptr);
    EXPECT_EQ(UleadNewImageFromDib(nullptr, dib.Header(), nullptr), nullptr);
}

TEST_F(UleadEntriesTest, TransitionRenderFillsTheOutputDib)
{
    std::vector<uint8_t> settings = SettingsBuffer(4096, TestFilterBlob(FillFilter::kNumber));
    const std::vector<uint8_t> settingsBefore = settings;
    PackedDib output(320, 240, 24);
    std::fill(output.bytes.begin() + 40, output.bytes.end(), 0xEE);
    EXPECT_EQ(Render(settings, output), 1);
    EXPECT_TRUE(output.AllPixels(0x336699u));
    EXPECT_EQ(settings, settingsBefore);  // a render writes no settings

    // A 32-bit output DIB receives nothing, and the host is told.
    PackedDib deep(320, 240, 32);
    std::fill(deep.bytes.begin() + 40, deep.bytes.end(), 0xEE);
    const std::vector<uint8_t> deepBefore = deep.bytes;
    EXPECT_EQ(Render(settings, deep), -108);
    EXPECT_EQ(deep.bytes, deepBefore);

    // A render that fails is not reported as done.
    std::vector<uint8_t> refused = SettingsBuffer(4096, RefusedBlob());
    EXPECT_EQ(Render(refused, output), -108);
}

TEST_F(UleadEntriesTest, SettingsAreWrittenToTheHostBufferAndReadBack)
{
    EditorDouble editor;
    editor.look = [](EffectContext& effect, EditorHost&) {
        Str255 name;
        SetPName(name, "Edited");
        effect.SetName(name);
    };
    std::vector<uint8_t> settings = SettingsBuffer(4096, TestFilterBlob(0), 30);
    EXPECT_EQ(FilterSetup(settings), 1);
    EXPECT_EQ(GetBigEndian32(&settings[0]), 4096);
    EXPECT_EQ(GetBigEndian32(&settings[4]), 1);
    EXPECT_EQ(GetBigEndian32(&settings[8]), 25);  // the host's frame count
    const int32_t n = GetBigEndian32(&settings[12]);
    ASSERT_GT(n, 13);
    EXPECT_EQ(settings[16], 0x00);
    EXPECT_EQ(settings[17], 0x0E);
    EXPECT_EQ(std::string(settings.begin() + 22, settings.begin() + 29), "\x06" "Edited");
    EXPECT_EQ(settings.back(), 0xEE);  // nothing past the block

    // The next call reads what was written.
    std::string seen;
    editor.quit = EditorDouble::kDiscard;
    editor.look = [&](EffectContext& effect, EditorHost&) { seen = NameOf(effect); };
    EXPECT_EQ(FilterSetup(settings), 1);
    EXPECT_EQ(seen, "Edited");
}

TEST_F(UleadEntriesTest, BlocksThatDoNotFitOrHaveNoCapacity)
{
    EditorDouble editor;
    int32_t tracks = -1;
    editor.look = [&](EffectContext& effect, EditorHost&) { tracks = effect.GetTrackList()->Count(); };

    // Too small for the edited settings: the block is emptied, with the out-of-memory alert, and
    // the host is told nothing was saved.
    {
        MessageBoxWatcher boxes("", IDOK);
        std::vector<uint8_t> small = SettingsBuffer(24, {});
        EXPECT_EQ(FilterSetup(small), 2);
        EXPECT_EQ(GetBigEndian32(&small[0]), 0);
        EXPECT_EQ(boxes.Count(), 1);
        EXPECT_EQ(tracks, 1);  // an empty block reads as the default effect of one source
    }
    // No capacity ever given for the buffer: nothing may be written into it, and nothing was saved.
    for (int32_t capacity : {0, -8}) {
        SCOPED_TRACE(capacity);
        MessageBoxWatcher boxes("", IDOK);
        std::vector<uint8_t> none(64, 0xEE);
        PutBigEndian32(&none[0], capacity);
        const std::vector<uint8_t> before = none;
        EXPECT_EQ(FilterSetup(none), 2);
        EXPECT_EQ(none, before);
        EXPECT_EQ(boxes.Count(), 1);
        // A transition set-up answers its failure likewise.
        ulead::TransitionSetupRecord r = {nullptr, 0, 30, 0, nullptr, none.data()};
        EXPECT_EQ(vxDLLApplyEffect(ulead::kApplySetup, &r, 0), -108);
        EXPECT_EQ(none, before);
        EXPECT_EQ(boxes.Count(), 2);
    }
    // A newer block is refused with alert 5 and the effect starts from its defaults.
    {
        MessageBoxWatcher boxes("", IDOK);
        std::vector<uint8_t> newer = SettingsBuffer(4096, TestFilterBlob(FillFilter::kNumber), 30, 2);
        editor.quit = EditorDouble::kDiscard;
        EXPECT_EQ(FilterSetup(newer), 1);
        EXPECT_EQ(boxes.Count(), 1);
        EXPECT_NE(boxes.LastText().find("not compatible"), std::string::npos);
        EXPECT_EQ(tracks, 1);
    }
    // A length beyond the capacity is malformed: defaults, no read past the block.
    {
        std::vector<uint8_t> lying = SettingsBuffer(64, TestFilterBlob(0));
        PutBigEndian32(&lying[12], 100000);
        EXPECT_EQ(FilterSetup(lying), 1);
        EXPECT_EQ(tracks, 1);
    }
}

// Request 0 empties the block (capacity word 0); a set-up after it still saves, within the
// capacity the host gave the buffer before.
TEST_F(UleadEntriesTest, AnEmptiedBlockKeepsTheCapacityTheHostGaveIt)
{
    EditorDouble editor;
    editor.look = [](EffectContext& effect, EditorHost&) {
        Str255 name;
        SetPName(name, "Edited");
        effect.SetName(name);
    };
    std::vector<uint8_t> settings = SettingsBuffer(4096, TestFilterBlob(0), 30);
    ulead::ParamEntry entry = {0, settings.data()};
    ulead::ParamList list = {0, 0, 1, &entry, 0};
    for (int reset = 0; reset < 2; ++reset) {  // a second reset finds 0 and forgets nothing
        EXPECT_EQ(vfGetInfo(0, 0, ulead::kInfoEmptySettings, &list), 1);
        EXPECT_EQ(GetBigEndian32(&settings[0]), 0);
    }
    EXPECT_EQ(FilterSetup(settings), 1);
    EXPECT_EQ(GetBigEndian32(&settings[0]), 4096);
    EXPECT_EQ(GetBigEndian32(&settings[4]), 1);
    EXPECT_EQ(GetBigEndian32(&settings[8]), 25);
    std::string seen;
    editor.quit = EditorDouble::kDiscard;
    editor.look = [&](EffectContext& effect, EditorHost&) { seen = NameOf(effect); };
    EXPECT_EQ(FilterSetup(settings), 1);
    EXPECT_EQ(seen, "Edited");

    // Another buffer at the same place is not taken for it once its block has changed.
    vfGetInfo(0, 0, ulead::kInfoEmptySettings, &list);
    PutBigEndian32(&settings[4], 0);
    MessageBoxWatcher boxes("", IDOK);
    editor.quit = EditorDouble::kSave;
    const std::vector<uint8_t> before = settings;
    EXPECT_EQ(FilterSetup(settings), 2);
    EXPECT_EQ(settings, before);
}

// A save that does not fit empties the block, but the buffer keeps the capacity the host gave
// it: a later save that fits is stored, with no box and no "not saved".
TEST_F(UleadEntriesTest, ASaveThatDidNotFitLeavesTheCapacityForASmallerOne)
{
    // The editor leaves an effect of `tracks` filter tracks (and nothing else) named "Edited".
    EditorDouble editor;
    int tracks = 0;
    editor.look = [&](EffectContext& effect, EditorHost&) {
        effect.GetTrackList()->RemoveAll();
        for (int i = 0; i < tracks; ++i)
            effect.GetTrackList()->CreateTrack(RenderTreeNode::kFilterScrap, int8_t(FillFilter::kNumber), 1);
        Str255 text;
        SetPName(text, "Edited");
        effect.SetName(text);
    };
    // The empty effect's length, from a roomy buffer, fixes a capacity with 16 bytes to spare.
    std::vector<uint8_t> roomy = SettingsBuffer(4096, TestFilterBlob(0), 30);
    ASSERT_EQ(FilterSetup(roomy), 1);
    const int32_t capacity = 16 + GetBigEndian32(&roomy[12]) + 16;
    std::vector<uint8_t> settings = SettingsBuffer(capacity, TestFilterBlob(0), 30);
    settings.resize(size_t(capacity) + 8, 0xEE);  // bytes past the buffer, never written

    const struct {
        const char* what;
        int tracks;
        int32_t answer;
        int boxes;
    } saves[] = {{"fits", 0, 1, 0}, {"too large", 3, 2, 1}, {"smaller again", 0, 1, 0}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.what);
        tracks = save.tracks;
        MessageBoxWatcher boxes("", IDOK);
        EXPECT_EQ(FilterSetup(settings), save.answer);
        EXPECT_EQ(boxes.Count(), save.boxes);
        EXPECT_EQ(GetBigEndian32(&settings[0]), save.answer == 1 ? capacity : 0);
        for (size_t i = size_t(capacity); i < settings.size(); ++i)
            ASSERT_EQ(settings[i], 0xEE) << i;
    }
    std::string seen;
    editor.quit = EditorDouble::kDiscard;
    editor.look = [&](EffectContext& effect, EditorHost&) { seen = NameOf(effect); };
    EXPECT_EQ(FilterSetup(settings), 1);
    EXPECT_EQ(seen, "Edited");
}

TEST_F(UleadEntriesTest, FilterRenderAndPreview)
{
    std::vector<uint8_t> settings = SettingsBuffer(4096, TestFilterBlob(FillFilter::kNumber));
    ulead::ParamEntry entry = {0, settings.data()};
    ulead::ParamList list = {0, 0, 1, &entry, 0};
    PackedDib source(80, 60, 24, Colour), output(80, 60, 24);
    ulead::FilterActionRecord r = {};
    r.action = ulead::kActionRender;
    r.frameCount = 10;
    r.currentFrame = 4;
    r.params = &list;
    r.sourceHeader = source.Header();
    r.sourceBits = source.Bits();
    r.outputHeader = output.Header();
    r.outputBits = output.Bits();
    EXPECT_EQ(vfAction(0, &r), 1);
    EXPECT_TRUE(output.AllPixels(0x336699u));

    std::vector<uint8_t> refused = SettingsBuffer(4096, RefusedBlob());
    entry.buffer = refused.data();
    EXPECT_EQ(vfAction(0, &r), -5);  // a render error answers minus its code
    entry.buffer = settings.data();

    // The preview lays out an 80 x 60 DIB of its own and renders into it.
    std::vector<uint8_t> preview(40 + 60 * 240, 0xEE);
    ulead::FilterPreviewRecord p = {source.Header(), reinterpret_cast<BITMAPINFOHEADER*>(preview.data()), &list, 0, 10};
    EXPECT_EQ(vfGetInfo(0, 0, ulead::kInfoPreview, &p), 1);
    const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(preview.data());
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 80);
    EXPECT_EQ(h->biHeight, 60);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_EQ(preview[40], 0x99);
    EXPECT_EQ(preview[41], 0x66);
    EXPECT_EQ(preview[42], 0x33);
}

// Without a source frame the preview shows the engine's own picture (hills under a sun), through
// the default effect, whose card covers the frame at the start.
TEST_F(UleadEntriesTest, PreviewWithoutASourceShowsTheEnginesPicture)
{
    OwnResourceModule resources;
    std::vector<uint8_t> preview(40 + 60 * 240, 0xEE);
    ulead::FilterPreviewRecord p = {nullptr, reinterpret_cast<BITMAPINFOHEADER*>(preview.data()), nullptr, -1, 10};
    EXPECT_EQ(vfGetInfo(0, 0, ulead::kInfoPreview, &p), 1);
    const struct {
        int x, y;
        uint32_t rgb;
    } probes[] = {{40, 10, 0x6FB7E0}, {62, 12, 0xFFD23F}, {10, 40, 0x3E8E41}, {5, 55, 0x2E6B30}, {40, 58, 0xC8A165}};
    for (const auto& probe : probes) {
        const uint8_t* px = &preview[40 + (59 - probe.y) * 240 + 3 * probe.x];
        EXPECT_EQ(uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0], probe.rgb) << probe.x << "," << probe.y;
    }
}

TEST_F(UleadEntriesTest, RequestsWithoutAHostAndMalformedRecords)
{
    MessageBoxWatcher boxes("", IDOK);
    // Unknown modes and missing records: the error sound and -108.
    EXPECT_EQ(vxDLLApplyEffect(2, nullptr, 0), -108);
    ulead::TransitionRenderRecord empty = {};
    EXPECT_EQ(vxDLLApplyEffect(2, &empty, 0), -108);
    EXPECT_EQ(vxDLLApplyEffect(ulead::kApplyRender, nullptr, 0), -108);
    EXPECT_EQ(boxes.Count(), 3);
    // A render record without DIBs or settings renders nothing and says so.
    EXPECT_EQ(vxDLLApplyEffect(ulead::kApplyRender, &empty, 0), -108);

    int32_t word = 7;
    EXPECT_EQ(vxDLLGetDefault(&word), 1);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(vxDLLGetDefault(nullptr), 1);

    ulead::FilterActionRecord r = {};
    for (int32_t action : {1, 3}) {
        r.action = action;
        EXPECT_EQ(vfAction(0, &r), 1);
    }
    for (int32_t action : {4, 9, -1}) {
        r.action = action;
        EXPECT_EQ(vfAction(0, &r), 0);
    }
    EXPECT_EQ(vfAction(0, nullptr), -1);
    // A render without a source DIB delivers no frame.
    r.action = ulead::kActionRender;
    EXPECT_EQ(vfAction(0, &r), -1);

    // Request 0 empties every entry's block; unknown requests answer 0.
    uint32_t buffers[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    ulead::ParamEntry entries[3] = {{0, &buffers[0]}, {0, &buffers[1]}, {0, &buffers[2]}};
    ulead::ParamList list = {0, 0, 3, entries, 0};
    EXPECT_EQ(vfGetInfo(0, 0, ulead::kInfoEmptySettings, &list), 1);
    EXPECT_EQ(buffers[0] | buffers[1] | buffers[2], 0u);
    EXPECT_EQ(vfGetInfo(0, 0, ulead::kInfoEmptySettings, nullptr), 1);
    EXPECT_EQ(vfGetInfo(0, 0, 7, &list), 0);
    EXPECT_EQ(vfGetInfo(0, 0, ulead::kInfoPreview, nullptr), 0);
    char about[64] = {};
    EXPECT_EQ(vfGetInfo(0, 0, ulead::kInfoAbout, about), 1);
    EXPECT_STREQ(about, "3D DVE Plug-ins for Digital Artists");
    EXPECT_EQ(boxes.Count(), 3);
}

TEST_F(UleadEntriesTest, InformationAndDescriptionRecords)
{
    ulead::TransitionInfo info;
    std::memset(&info, 0xAB, sizeof(info));
    EXPECT_EQ(vxDLLGetEffInfo(&info), 1);
    EXPECT_STREQ(info.category, "F/X");
    EXPECT_STREQ(info.name, "Zelko FX(tm)-F/X");
    EXPECT_STREQ(info.description, "Effects Plug-ins for Digital Artists");
    EXPECT_EQ(info.field196, 1);
    EXPECT_EQ(info.field212, 0x300);
    EXPECT_EQ(info.field260, 0x10000);
    EXPECT_EQ(info.field264, 40);
    EXPECT_EQ(info.field200 | info.field204 | info.field208 | info.field216 | info.field220 | info.field248, 0);
    EXPECT_EQ(vxDLLGetEffInfo(nullptr), 1);

    ulead::FilterDescription d;
    std::memset(&d, 0xAB, sizeof(d));
    EXPECT_EQ(vfExpress(&d), 1);
    EXPECT_EQ(d.interfaceVersion, 0x40000);
    EXPECT_STREQ(d.name, "Zelko Filter FX");
    EXPECT_STREQ(d.group, "Zelko FX");
    EXPECT_STREQ(d.groupMenu, "&Zelko FX");
    EXPECT_STREQ(d.category, "Special");
    EXPECT_STREQ(d.categoryMenu, "&Special");
    EXPECT_EQ(d.field276, 0x10000);
    EXPECT_EQ(d.aboutLength, int32_t(sizeof("3D DVE Plug-ins for Digital Artists")));
    EXPECT_EQ(d.field284, 5);
}
