// The backing correction set-up dialog: two sources, the reference frame's own view, and the
// backing colour taken from the foreground.
#include "keying/correction/CorrectionRecord.h"
#include "testhosts/keying/StandInKeyingHost.h"
#include "tests/keying/KeyingTestSupport.h"
#include "tests/support/BoundedRun.h"
#include "testhosts/MessageBoxWatcher.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace keying_test;
using keying::correction::CntrlRecord;

// Drives one set-up dialog from opening to close: a foreground sample, then command 15, then a
// switch of combo box 14 to the reference frame and a second click at the same spot. The view
// names are noted inside the script and checked once the set-up call has returned, along with the
// record left in the host.
TEST(CorrectionDialog, BackingColourShowsTheCorrectedForegroundAndTheReferenceRefusesSamples)
{
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_LVLUX), 64, 48);
    // The two fills differ in every channel, so the record tells which source was sampled: 40, 90,
    // 210 can only be Source1, while the reference would give 60, 110, 230.
    host.Source1().Fill(40, 90, 210);
    host.Source2().Fill(60, 110, 230);
    MessageBoxWatcher boxes("Eye Dropper", IDOK);
    std::string startView, afterBacking;
    int32_t result = -1;
    DialogDriver driver("VOSKAR", [&](HWND d) {
        startView = ItemText(d, 14);
        Click(d, PreviewPoint(d, 50, 50));
        Command(d, 15);
        afterBacking = ItemText(d, 14);
        ChooseComboItem(d, 14, 1);  // "Levelux": the reference frame
        Click(d, PreviewPoint(d, 50, 50));
        Command(d, 20);
    });
    ASSERT_TRUE(bounded_run::FinishesWithin(30000, [&] { result = host.Call(1); }));
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(startView, "Foreground");
    EXPECT_EQ(afterBacking, "Corrected Foreground");
    EXPECT_EQ(boxes.Count(), 1);
    CntrlRecord r;
    const std::vector<uint8_t> bytes = host.SettingsBytes(int32_t(sizeof r));
    ASSERT_EQ(bytes.size(), sizeof r);
    std::memcpy(&r, bytes.data(), sizeof r);
    EXPECT_EQ(r.backingRed, 40);
    EXPECT_EQ(r.backingGreen, 90);
    EXPECT_EQ(r.backingBlue, 210);
    EXPECT_EQ(r.backingType, 2);
}
