// The composite preview's marks in a real editor run, as the user sees them over the picture.
#include "editor/preview/CPicturePreview.h"
#include "editor/preview/CPreviewWindow.h"
#include "framework/LControl.h"
#include "tests/editor/EditorRunFixture.h"
#include <windows.h>

// "&Title-Safe Area" draws its frame white with a dark line beside it, so that it shows on a
// white picture too. The frame lies (w - 1.06 h) / 2 in from the sides and h / 10
// from the top of a w x h picture.
TEST_F(EditorRunTest, TheTitleSafeAreaShowsOnALightPicture)
{
    COLORREF line = 0, beside = 0, leftLine = 0, leftBeside = 0;
    uint8_t mark = 0;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) { app.GetPreviewWindow()->Select(); },
        [&](CZFXApp& app) { PostMessageA(app.GetPreviewWindow()->GetNativeWindow(), WM_COMMAND, 1064, 0); },
        [&](CZFXApp& app) {
            auto* preview = dynamic_cast<CPreviewWindow*>(app.GetPreviewWindow());
            ASSERT_NE(preview, nullptr);
            CPicturePreview* picture = preview->GetPicture();
            mark = picture->GetMark();
            // A white picture, as a light frame would show.
            auto& image = const_cast<PixWorld&>(picture->GetImage());
            for (int y = 0; y < image.Height(); ++y)
                for (int x = 0; x < image.Width(); ++x)
                    image.PixelRow(y)[x] = 0xFFFFFFFFu;
            HWND hwnd = preview->GetNativeWindow();
            InvalidateRect(hwnd, nullptr, FALSE);
            UpdateWindow(hwnd);
            Rect frame;
            picture->CalcPortFrameRect(frame);
            const int w = frame.right - frame.left, h = frame.bottom - frame.top;
            const int insetH = (w - h * 106 / 100) / 2, insetV = h / 10;
            HDC dc = GetDC(hwnd);
            line = GetPixel(dc, frame.left + insetH + 20, frame.top + insetV);
            beside = GetPixel(dc, frame.left + insetH + 20, frame.top + insetV + 1);
            leftLine = GetPixel(dc, frame.left + insetH, frame.top + h / 3);
            leftBeside = GetPixel(dc, frame.left + insetH + 1, frame.top + h / 3);
            ReleaseDC(hwnd, dc);
        },
        [&](CZFXApp& app) {
            if (auto* cancel = dynamic_cast<LControl*>(app.GetTimelineWindow()->FindPaneByID('Cncl')))
                cancel->SimulateHotSpotClick(1);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(mark, CPicturePreview::kMarkTitleSafe);
    EXPECT_EQ(line, RGB(255, 255, 255));
    EXPECT_EQ(leftLine, RGB(255, 255, 255));
    for (COLORREF dark : {beside, leftBeside})
        EXPECT_LT(GetRValue(dark) + GetGValue(dark) + GetBValue(dark), 3 * 0x40) << std::hex << dark;
}
