// What the composite preview shows in a real editor run: the whole frame as the host renders it,
// scaled to the resolution the user picks from the preview's resolution popup.
#include "editor/controls/CBevelButton.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/preview/CPicturePreview.h"
#include "editor/preview/CPreviewGrayPane.h"
#include "editor/preview/CPreviewWindow.h"
#include "engine/TrackShape.h"
#include "hosts/EngineServices.h"
#include "port/Menus.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/DibSurface.h"
#include "tests/support/PostedClick.h"

#include <cstdlib>
#include <map>

namespace {

const int16_t kWidth = 640, kHeight = 480;

// 4 x 4 blocks of 160 x 120, each of its own opaque colour: a picture cut, shifted or enlarged
// shows other colours at the blocks' centres.
uint32_t BlockColour(int x, int y)
{
    const int column = x / 160, row = y / 120;
    return 0xFF000000u | uint32_t(30 + column * 60) << 16 | uint32_t(30 + row * 60) << 8 |
           uint32_t(220 - (column + row) * 25);
}

std::vector<uint32_t> BlockPixels()
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[size_t(y) * kWidth + x] = BlockColour(x, y);
    return pixels;
}

int32_t gChosenCommand = 0;
int32_t ChooseCommand(HMENU, int32_t, int32_t, HWND) { return gChosenCommand; }

// The picture as the screen shows it: the pane's frame read from the window, 0xRRGGBB per pixel.
struct Shown {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Shown ShownPicture(CPreviewWindow& window)
{
    Shown shown;
    Rect frame;
    window.GetPicture()->CalcPortFrameRect(frame);
    // Only what the grey pane leaves visible.
    Rect visible;
    window.GetGrayPane()->CalcPortFrameRect(visible);
    frame.right = std::min(frame.right, visible.right);
    frame.bottom = std::min(frame.bottom, visible.bottom);
    shown.width = frame.right - frame.left;
    shown.height = frame.bottom - frame.top;
    if (shown.width <= 0 || shown.height <= 0)
        return shown;
    DibSurface surface(shown.width, shown.height);
    HWND hwnd = window.GetNativeWindow();
    HDC dc = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, surface.Bitmap());
    BitBlt(memory, 0, 0, shown.width, shown.height, dc, frame.left, frame.top, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(hwnd, dc);
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const COLORREF c = surface.Pixel(x, y);
            shown.pixels.push_back(uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
        }
    return shown;
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

using CompositePreviewFrameTest = EditorRunTest;

TEST_F(CompositePreviewFrameTest, EveryResolutionShowsTheWholeFrameTheHostRenders)
{
    InstallEngineServices();  // what the engine library runs when it loads
    std::vector<uint32_t> pixels = BlockPixels();
    PixWorld source(kWidth, kHeight, pixels.data(), 0);
    // Both inputs show the blocks, whichever one a track takes.
    host.sources[0] = &source;
    host.sources[1] = &source;
    host.SetFrameSize(kWidth, kHeight);
    const PopupMenuTracker savedTracker = SetPopupMenuTracker(ChooseCommand);

    std::map<int, Shown> shown;
    std::map<int, int16_t> chosen;
    Bytes effect;
    auto wait = [](CZFXApp&) {};
    std::vector<Step> steps = {
        [](CZFXApp& app) {
            app.GetRenderTree()->GetArchitect().CreateTrack(NodePath(), 0, 'shap', kShapeFlat);
            app.GetRenderTree()->DeselectAll(true);  // no overlay over the picture
        },
    };
    for (int divisor : {1, 2, 4}) {
        // The user picks the resolution from the popup; the player renders on idle.
        steps.push_back([divisor](CZFXApp& app) {
            auto* window = dynamic_cast<CPreviewWindow*>(app.GetPreviewWindow());
            ASSERT_NE(window, nullptr);
            auto* popup = dynamic_cast<CBevelButton*>(window->FindPaneByID('Resl'));
            ASSERT_NE(popup, nullptr);
            Rect frame;
            popup->CalcPortFrameRect(frame);
            gChosenCommand = 3800 + divisor;
            window->Select();  // in front, the click goes to the popup
            PostClickAt(window->GetNativeWindow(), POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
        });
        for (int i = 0; i < 8; ++i)
            steps.push_back(wait);
        steps.push_back([divisor, &shown, &chosen](CZFXApp& app) {
            auto* window = dynamic_cast<CPreviewWindow*>(app.GetPreviewWindow());
            ASSERT_NE(window, nullptr);
            chosen[divisor] = app.GetRenderTree()->GetHost()->GetUserPrefs().previewResolution;
            window->UpdatePort();
            shown[divisor] = ShownPicture(*window);
        });
    }
    steps.push_back([&effect](CZFXApp& app) {
        effect = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
        app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
    });
    RunSetup(steps);
    SetPopupMenuTracker(savedTracker);
    EXPECT_FALSE(sTimedOut);
    ASSERT_FALSE(effect.empty());

    // The host's render of the same effect and frame, at the full size.
    TestHost renderer;
    renderer.callKind = TestHost::kRenderCall;
    renderer.SetSettingsBytes(effect.data(), int32_t(effect.size()));
    renderer.sources[0] = &source;
    renderer.sources[1] = &source;
    std::vector<uint32_t> rendered(size_t(kWidth) * kHeight, 0);
    PixWorld output(kWidth, kHeight, rendered.data(), 0);
    renderer.output = &output;
    ASSERT_EQ(RunHostEffect(renderer), 0);
    auto renderAt = [&rendered](int x, int y) { return rendered[size_t(y) * kWidth + x] & 0xFFFFFF; };

    // The picture is shown at 1:2 whatever the resolution: a shown pixel is 2 x 2 render pixels.
    // Pixels near a change of colour in the render may differ by the scaling's rounding.
    for (int divisor : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << "divisor " << divisor);
        EXPECT_EQ(chosen[divisor], divisor);
        const Shown& picture = shown[divisor];
        ASSERT_GE(picture.width, 200);
        ASSERT_GE(picture.height, 150);
        const int margin = 2 * divisor + 2;
        int compared = 0, wrong = 0;
        for (int y = 0; y < picture.height; y += 3)
            for (int x = 0; x < picture.width; x += 3) {
                const int rx = 2 * x, ry = 2 * y;
                const uint32_t expected = renderAt(rx, ry);
                bool even = true;
                for (int dy = -margin; dy <= margin && even; dy += margin)
                    for (int dx = -margin; dx <= margin && even; dx += margin) {
                        const int sx = rx + dx, sy = ry + dy;
                        even = sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight || renderAt(sx, sy) == expected;
                    }
                if (!even)
                    continue;
                ++compared;
                if (!Near(picture.At(x, y), expected, 8) && wrong++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << ": shown " << std::hex << picture.At(x, y)
                                  << ", rendered " << expected;
            }
        EXPECT_GT(compared, picture.width * picture.height / 20);
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
