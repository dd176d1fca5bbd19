// Preference and control files of the compositing effect, in this process, in a scratch folder:
// what they hold, what a short or random file does to the record, and the slider conversions.
#include "keying/composite/CompositeEffect.h"
#include "keying/composite/CompositeRecord.h"
#include "keying/shell/SettingsFiles.h"
#include "keying/shell/SliderConverter.h"
#include "tests/keying/KeyingTestSupport.h"
#include "testhosts/MessageBoxWatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace keying;
using namespace keying::composite;
using keying_test::ScratchDirectory;

namespace {

CntrlRecord Defaults()
{
    CntrlRecord r;
    // Zeroing first gives the bytes that CompositeSetDefaults does not set the same value in every
    // record made here, which the byte-by-byte comparisons below depend on.
    std::memset(&r, 0, sizeof r);
    CompositeSetDefaults(r);
    return r;
}

std::vector<uint8_t> BytesOf(const CntrlRecord& r)
{
    // The whole object is copied as raw bytes, so a change shows even in a field that no test
    // names.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
}

}  // namespace

// With no preference file in the folder, a read has two effects: it puts the defaults into the
// record and writes that record out. File and record must therefore agree in all 312 bytes.
TEST(SettingsFiles, FirstReadCreatesThePreferenceFileWithTheDefaults)
{
    ScratchDirectory scratch;
    InstallCompositeEffect();
    CntrlRecord r;
    std::memset(&r, 0xAB, sizeof r);  // as a host's new handle might hold it
    ReadPreferenceFile(&r);

    const std::vector<uint8_t> file = ScratchDirectory::Read(scratch.PathOf("Preference.vkc"));
    ASSERT_EQ(file.size(), 312u);
    EXPECT_EQ(file, BytesOf(r));
    CntrlRecord expected;
    // The same fill as r had, with the defaults laid over it. Bytes that the defaults leave alone
    // must still be 0xAB afterwards, in the record and so in the file.
    std::memset(&expected, 0xAB, sizeof expected);
    CompositeSetDefaults(expected);
    EXPECT_EQ(BytesOf(r), BytesOf(expected));

    // Read back: every byte, the untouched ones included.
    CntrlRecord again;
    // A fill other than 0xAB, so that bytes the second read did not take from the file cannot
    // match by being left over from the first.
    std::memset(&again, 0, sizeof again);
    ReadPreferenceFile(&again);
    EXPECT_EQ(BytesOf(again), file);
}

// A file shorter than the record is no error as long as its header is good: its bytes go over the
// start of the record and the rest stays. Here 100 bytes are replaced and 212 are kept.
TEST(SettingsFiles, ShortControlFileOverwritesOnlyItsBytes)
{
    ScratchDirectory scratch;
    InstallCompositeEffect();
    CntrlRecord source = Defaults();
    source.matteDensity = 1.5f;   // byte 8
    source.cleanUp = 0.25f;       // byte 28
    source.bgLevel[0] = 0.5f;     // byte 128: beyond the file
    ScratchDirectory::Write(scratch.PathOf("short.vkc"), &source, 100);

    CntrlRecord r = Defaults();
    const std::vector<uint8_t> before = BytesOf(r);
    ASSERT_TRUE(LoadControlFileFrom(nullptr, scratch.PathOf("short.vkc").c_str(), &r));
    const std::vector<uint8_t> after = BytesOf(r);
    const std::vector<uint8_t> wanted = BytesOf(source);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 100, wanted.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 100, after.end(), before.begin() + 100));
    // The source held 0.5 here, so 1.0 shows that the tail is the record's own and was neither
    // read nor zeroed.
    EXPECT_EQ(r.bgLevel[0], 1.0f);
}

TEST(SettingsFiles, RandomBytesAfterTheHeaderLoadIntoRange)
{
    ScratchDirectory scratch;
    InstallCompositeEffect();
    // The fixed seed gives the same bytes on each run, so a failing trial can be repeated.
    std::mt19937 random(1234);
    const float header = 200.0f;
    for (int trial = 0; trial < 20; ++trial) {
        // Lengths run from 312 down to 179 bytes, so the first trial loads a full record and the
        // others load short ones.
        std::vector<uint8_t> junk(312 - trial * 7);
        for (uint8_t& b : junk)
            b = uint8_t(random());
        // The header has to be valid, or the load would be refused and no random field would reach
        // the record.
        std::memcpy(junk.data(), &header, sizeof header);
        ScratchDirectory::Write(scratch.PathOf("junk.vkc"), junk.data(), junk.size());
        CntrlRecord r = Defaults();
        ASSERT_TRUE(LoadControlFileFrom(nullptr, scratch.PathOf("junk.vkc").c_str(), &r));
        for (int i = 0; i < kSliderCount; ++i) {
            const float v = *SliderField(r, i);
            // Random bits can form a NaN or an infinity, so finiteness is checked for each slider
            // field before the ranges of a few.
            EXPECT_TRUE(std::isfinite(v)) << "field " << i;
        }
        // Written as "inside the range" on purpose: comparisons with NaN are false, so a NaN fails
        // here too.
        EXPECT_TRUE(r.matteDensity >= 0 && r.matteDensity <= 2);
        EXPECT_TRUE(r.shadowNoise >= 0.9f && r.shadowNoise <= 1.0f);
        EXPECT_TRUE(r.fgBlack[2] >= -50 && r.fgBlack[2] <= 50);
        EXPECT_TRUE(r.bgTestBlue >= 0 && r.bgTestBlue <= 255);
        EXPECT_TRUE(r.backingType >= 0 && r.backingType <= 2);
        EXPECT_TRUE(r.backingRed >= 0 && r.backingRed <= 255);
        EXPECT_TRUE(r.fgMatteSource >= 0 && r.fgMatteSource <= 2);
        EXPECT_TRUE(r.matteOnly == 0 || r.matteOnly == 1);
        // And it renders.
        CompositeKeyer keyer;
        keyer.PrePass(r, false, 720);
    }
}

// Whatever is not a record this effect wrote is refused, the record untouched.
TEST(SettingsFiles, WhatIsNotAControlFileIsRefused)
{
    ScratchDirectory scratch;
    InstallCompositeEffect();
    const CntrlRecord good = Defaults();
    std::vector<uint8_t> record = BytesOf(good);
    std::vector<uint8_t> noHeader = record;
    noHeader[3] = 0x44;  // 512.0 in place of 200.0
    std::vector<uint8_t> tooLong = record;
    tooLong.push_back(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // In settings.txt and noextension the bytes are a good record, so the name alone must cause
    // the refusal. The .vkc cases have the right name and must fail on content or length:
    // tiny.vkc, at 3 bytes, cannot hold even the 4-byte header, and toolong.vkc has one byte more
    // than a record.
    const Case cases[] = {
        {"settings.txt", record},           // another extension
        {"grain.spk", std::vector<uint8_t>(record.begin(), record.begin() + 136)},  // another effect's
        {"noheader.vkc", noHeader},
        {"toolong.vkc", tooLong},
        {"tiny.vkc", std::vector<uint8_t>(record.begin(), record.begin() + 3)},
        {"empty.vkc", std::vector<uint8_t>()},
        {"noextension", record},
    };
    for (const Case& c : cases) {
        ScratchDirectory::Write(scratch.PathOf(c.name), c.bytes.data(), c.bytes.size());
        CntrlRecord r = Defaults();
        // The files are made from the default record, so the target gets a value of its own that a
        // load would overwrite.
        r.matteDensity = 1.25f;
        const std::vector<uint8_t> before = BytesOf(r);
        // A new watcher for each file, so that the count below is for this load alone.
        MessageBoxWatcher boxes("PROBLEM", IDOK);
        EXPECT_FALSE(LoadControlFileFrom(nullptr, scratch.PathOf(c.name).c_str(), &r)) << c.name;
        EXPECT_EQ(boxes.Count(), 1) << c.name;
        // The message names the file without its folder, although the load was given the full
        // path.
        EXPECT_EQ(boxes.LastText(), std::string("\"") + c.name +
                                        "\" is not a control file of this effect (*.vkc).\nThe settings were not changed.");
        EXPECT_EQ(BytesOf(r), before) << c.name;
    }
    // The same bytes under the effect's extension, any case, load.
    ScratchDirectory::Write(scratch.PathOf("GOOD.VKC"), record.data(), record.size());
    CntrlRecord r = Defaults();
    r.matteDensity = 1.25f;
    EXPECT_TRUE(LoadControlFileFrom(nullptr, scratch.PathOf("GOOD.VKC").c_str(), &r));
    // A full-length file replaces the whole record, so the 1.25 set above is gone.
    EXPECT_EQ(BytesOf(r), record);
}

TEST(SettingsFiles, SavingReplacesAWholeFileOrLeavesItAsItWas)
{
    ScratchDirectory scratch;
    InstallCompositeEffect();
    const char old[] = "old contents";
    // sizeof counts the terminating zero, so the old file is 13 bytes long, and the same 13 are
    // expected back from locked.vkc.
    const std::vector<uint8_t> oldBytes(old, old + sizeof old);
    ScratchDirectory::Write(scratch.PathOf("taken.vkc"), old, sizeof old);
    CntrlRecord r = Defaults();
    r.matteDensity = 1.5f;
    // One watcher serves the whole test: the count must still be 0 after the two good saves, and
    // LastText then follows each failure in turn.
    MessageBoxWatcher boxes("PROBLEM", IDOK);
    EXPECT_TRUE(SaveControlFileTo(nullptr, scratch.PathOf("taken.vkc").c_str(), &r));
    EXPECT_EQ(ScratchDirectory::Read(scratch.PathOf("taken.vkc")), BytesOf(r));
    EXPECT_TRUE(SaveControlFileTo(nullptr, scratch.PathOf("new.vkc").c_str(), &r));
    EXPECT_EQ(ScratchDirectory::Read(scratch.PathOf("new.vkc")), BytesOf(r));
    EXPECT_EQ(boxes.Count(), 0);

    // A file that cannot be replaced stays whole, and nothing of the attempt is left beside it.
    ScratchDirectory::Write(scratch.PathOf("locked.vkc"), old, sizeof old);
    // Share mode 0 keeps others from opening or replacing the file while this handle is open,
    // which makes the save fail at its last step.
    HANDLE held = CreateFileA(scratch.PathOf("locked.vkc").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(SaveControlFileTo(nullptr, scratch.PathOf("locked.vkc").c_str(), &r));
    // The handle must be closed before the file is read back, since it would shut out that read as
    // well.
    CloseHandle(held);
    EXPECT_EQ(boxes.LastText(), "Unable to replace file!");
    EXPECT_EQ(ScratchDirectory::Read(scratch.PathOf("locked.vkc")), oldBytes);
    WIN32_FIND_DATAA found;
    // Only plain files are counted, which leaves out the "." and ".." entries. A temporary file
    // left by the failed save would make the count 4.
    int files = 0;
    HANDLE search = FindFirstFileA(scratch.PathOf("*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
        files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
    FindClose(search);
    EXPECT_EQ(files, 3);  // taken, new, locked

    // A folder that is not there: nothing can be made.
    EXPECT_FALSE(SaveControlFileTo(nullptr, scratch.PathOf("gone\\x.vkc").c_str(), &r));
    EXPECT_EQ(boxes.LastText(), "Unable to create file!");
    EXPECT_FALSE(LoadControlFileFrom(nullptr, scratch.PathOf("missing.vkc").c_str(), &r));
    EXPECT_EQ(boxes.LastText(), "Unable to OPEN file!");
}

TEST(SettingsFiles, FactoryResetWritesTheDefaultsAndKeepsTheRecord)
{
    ScratchDirectory scratch;
    InstallCompositeEffect();
    CntrlRecord r = Defaults();
    r.matteDensity = 1.5f;
    r.backingType = 0;
    const std::vector<uint8_t> before = BytesOf(r);
    // The record passed in is not reset: the defaults go to the preference file only, and the
    // caller keeps its 1.5.
    ResetControlsToDefaults(&r);
    EXPECT_EQ(BytesOf(r), before);
    // Starting from a copy of r matters, because bytes that the defaults do not set are written to
    // the file as r holds them.
    CntrlRecord expected = r;
    CompositeSetDefaults(expected);
    EXPECT_EQ(ScratchDirectory::Read(scratch.PathOf("Preference.vkc")), BytesOf(expected));
}

TEST(SliderConverters, PositionsAndFieldsOfTheDialog)
{
    struct Case {
        const SliderConverter* converter;
        float field;   // shown as position
        int position;
        int written;   // position written back
        float back;    // gives this field
    };
    // The two halves of a row are separate checks and need not be a round trip. For kWhiteBalance
    // 1.001 shows at 50 but 50 writes 1.0; for kGamma 0.5 shows at 50 but 50 writes 0.0.
    const Case cases[] = {
        {&sliders::kLevelBalance, 1.0f, 50, 50, 1.0f},
        {&sliders::kLevelBalance, 0.75f, 0, 0, 0.75f},
        {&sliders::kWhiteBalance, 1.001f, 50, 50, 1.0f},  // the default lies between steps
        {&sliders::kGamma, 0.5f, 50, 50, 0.0f},
        {&sliders::kShadowNoise, 0.95f, 50, 100, 1.0f},
        {&sliders::kMatteDensity, 1.0f, 50, 100, 2.0f},
        {&sliders::kOffset, -50.0f, 0, 100, 50.0f},
        {&sliders::kLevel, 1.25f, 100, 80, 1.0f},
        {&sliders::kTestColour, 255.0f, 100, 100, 255.0f},
        {&sliders::kGloss, 50.0f, 100, 1, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SliderPosition(*c.converter, c.field), c.position) << c.field;
        // Positions are whole numbers and must match exactly; written values may differ by float
        // rounding.
        EXPECT_FLOAT_EQ(c.converter->write(c.written), c.back) << c.written;
    }
}
