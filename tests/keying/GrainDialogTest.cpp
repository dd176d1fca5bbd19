// The grain removal set-up dialog (a filter: one source): the eyedropper only on the views of
// the source, and slider thumbs that move only the number until let go.
#include "keying/grain/GrainRecord.h"
#include "testhosts/keying/StandInKeyingHost.h"
#include "tests/keying/KeyingTestSupport.h"
#include "tests/support/BoundedRun.h"
#include "testhosts/MessageBoxWatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace keying_test;
using keying::grain::CntrlRecord;

namespace {

// The record is cleared before the defaults go in, so padding and any field the defaults leave
// alone are zero when its bytes are handed to the host.
CntrlRecord Defaults()
{
    CntrlRecord r;
    std::memset(&r, 0, sizeof r);
    keying::grain::GrainSetDefaults(r);
    return r;
}

// Copies the host's settings out by value. If the host gives back another number of bytes than a
// record has, the result is all zeros, not a partly filled record.
CntrlRecord RecordOf(const StandInKeyingHost& host)
{
    CntrlRecord r;
    std::memset(&r, 0, sizeof r);
    const std::vector<uint8_t> bytes = host.SettingsBytes(int32_t(sizeof r));
    if (bytes.size() == sizeof r)
        std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// The set-up call blocks while its dialog is open, so the driver has to be waiting before the call
// is made. The script runs on the driver's thread; the driver is joined as this function returns,
// so a test may then read the locals its script wrote by reference. A result of -1 means the call
// never delivered one.
int32_t RunSetup(StandInKeyingHost& host, std::function<void(HWND)> script)
{
    int32_t result = -1;
    DialogDriver driver("VOSKAR", std::move(script));
    EXPECT_TRUE(bounded_run::FinishesWithin(30000, [&] { result = host.Call(1); }));
    EXPECT_TRUE(driver.Ran());
    return result;
}

// A grainy blue screen with a grey block.
void PaintGrainyScreen(KeyingFrame& f)
{
    std::mt19937 random(31);
    for (int32_t y = 0; y < f.Height(); ++y)
        for (int32_t x = 0; x < f.Width(); ++x) {
            // n runs from -12 to 12, which keeps red in 38 to 62, green in 94 to 106 and blue in
            // 188 to 212: no byte wraps, and blue stays dominant.
            const int n = int(random() % 25) - 12;
            // At width 64 the block covers columns 22 to 31.
            if (x > f.Width() / 3 && x < f.Width() / 2)
                f.Set(x, y, 150, 140, 130);
            else
                f.Set(x, y, uint8_t(50 + n), uint8_t(100 + n / 2), uint8_t(200 - n));
        }
}

// What the preview shows, on a grid of points. The dialog paints on its own thread: let it finish
// the message in hand and any pending paint first, or a half-drawn preview is read.
std::vector<COLORREF> PreviewPixels(HWND dialog)
{
    SendMessageA(dialog, WM_NULL, 0, 0);
    UpdateWindow(dialog);
    SendMessageA(dialog, WM_NULL, 0, 0);
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(dialog);
    // Ten rows of 19 points, in a fixed order, so two results can be compared as whole vectors.
    for (int y = 10; y < 240; y += 23)
        for (int x = 10; x < 320; x += 17) {
            const POINT p = PreviewPoint(dialog, x, y);
            pixels.push_back(GetPixel(dc, p.x, p.y));
        }
    ReleaseDC(dialog, dc);
    return pixels;
}

}  // namespace

TEST(GrainDialog, EyedropperRefusesTheFilteredView)
{
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FL_SPKLR), 64, 48);
    CntrlRecord start = Defaults();
    host.SetSettings(&start, int32_t(sizeof start));
    PaintGrainyScreen(host.Source1());
    // Has to be watching before the click, because a modal box would keep the SendMessage inside
    // Click from returning.
    MessageBoxWatcher boxes("Eye Dropper", IDOK);
    std::string view;
    // Starts as the opposite of what is expected, so the check passes only if the script got as
    // far as reading control 15.
    bool sampled = true;
    const int32_t result = RunSetup(host, [&](HWND d) {
        view = ItemText(d, 14);
        Click(d, PreviewPoint(d, 30, 30));
        sampled = IsWindowEnabled(GetDlgItem(d, 15)) != FALSE;
        Command(d, 20);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(view, "Filtered Foreground");
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.LastText(), "Pixel selection must be\nfrom the Foreground or\nthe generated Matte.");
    EXPECT_FALSE(sampled);
}

TEST(GrainDialog, DraggedThumbMovesOnlyTheNumber)
{
    ScratchDirectory scratch;
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FL_SPKLR), 64, 48);
    CntrlRecord start = Defaults();
    host.SetSettings(&start, int32_t(sizeof start));
    PaintGrainyScreen(host.Source1());
    std::string dragged, released;
    float offsetWhileDragged = -1;
    bool sameWhileDragged = false, changedWhenReleased = false, undoWhileDragged = true;
    const int32_t result = RunSetup(host, [&](HWND d) {
        ChooseComboItem(d, 12, 1);  // "Filter Area"
        ChooseComboItem(d, 14, 2);  // the "Filter Area" view
        // Taken after both combo choices, so that only the slider can account for a later
        // difference.
        const std::vector<COLORREF> before = PreviewPixels(d);
        HWND bar = GetDlgItem(d, 109);  // Master Offset
        // The high word carries the thumb position, 100, and the bar's handle tells the dialog
        // which slider moved. SendMessage returns once the dialog has handled it, so the reads
        // below see its effect.
        SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), reinterpret_cast<LPARAM>(bar));
        dragged = ItemText(d, 103);
        // Read from the host while the set-up call is still open.
        offsetWhileDragged = RecordOf(host).masterOffset;
        undoWhileDragged = IsWindowEnabled(GetDlgItem(d, 18)) != FALSE;
        sameWhileDragged = PreviewPixels(d) == before;
        SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100), reinterpret_cast<LPARAM>(bar));
        SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar));
        released = ItemText(d, 103);
        changedWhenReleased = PreviewPixels(d) != before;
        Command(d, 20);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dragged, "100");
    EXPECT_EQ(offsetWhileDragged, 0.0f);
    EXPECT_FALSE(undoWhileDragged);
    EXPECT_TRUE(sameWhileDragged);
    EXPECT_EQ(released, "100");
    EXPECT_TRUE(changedWhenReleased);
    EXPECT_EQ(RecordOf(host).masterOffset, 100.0f);
}
