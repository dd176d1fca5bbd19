/*
 * Draws the editor's control implementations onto in-memory surfaces and compares single pixels
 * with expected colours, then checks which actions make an edit text broadcast. The fixture
 * registers the editor's classes, so a pane built from a byte stream comes out with the editor's
 * implementation attached. A drawing test then opens a port on a surface for the length of a
 * scope, calls the drawing method directly and reads pixels once the scope has closed. The bevel
 * tests share one corner comparison, fed with a raised or a sunken table.
 */
#include "ControlsFixture.h"
#include "editor/controls/CBroadcastBevelButton.h"
#include "editor/controls/CBumperPane.h"
#include "editor/controls/CControlImps.h"
#include "editor/controls/CEditText.h"
#include "framework/LButtonControls.h"
#include "framework/LPopupButton.h"
#include "framework/UGAColorRamp.h"
#include "port/QuickDraw.h"
#include "tests/support/DibSurface.h"
#include <memory>
#include <vector>

namespace {

// The colour of ramp entry k as the port draws it (the high byte of each channel).
COLORREF Ramp(int16_t k)
{
    // Red stands for all three channels, which holds because the ramp entries used here are greys.
    const uint8_t grey = uint8_t(UGAColorRamp::GetColor(k).red >> 8);
    return RGB(grey, grey, grey);
}

// The corner blocks of the editor's bevel, worked from the table of grey ramp entries:
// {top-left, top-right, bottom-left, bottom-right}, each {row 1 left, row 1 right, row 2 left,
// row 2 right}.
const int16_t kRaisedCorners[4][4] = {{3, 3, 3, 2}, {4, 5, 5, 6}, {4, 4, 4, 6}, {8, 6, 6, 3}};
const int16_t kSunkenCorners[4][4] = {{4, 6, 6, 8}, {4, 4, 6, 4}, {4, 3, 4, 4}, {2, 3, 3, 4}};

// Compares the four 2 x 2 corner blocks of r on the surface with the table.
void ExpectCorners(const DibSurface& surface, const Rect& r, const int16_t table[4][4], const char* what)
{
    // Right and bottom lie one past the last pixel, so a block starts 2 before them: for {0, 0,
    // 20, 20} the bottom-right block starts at (18, 18) and covers pixels 18 and 19 both ways.
    const int corners[4][2] = {{r.left, r.top}, {r.right - 2, r.top}, {r.left, r.bottom - 2}, {r.right - 2, r.bottom - 2}};
    // The index i walks a block row by row: i % 2 is the column and i / 2 the row, so i = 2 is the
    // left pixel of row 2.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(surface.Pixel(corners[c][0] + i % 2, corners[c][1] + i / 2), Ramp(table[c][i]))
                << what << " corner " << c << " pixel " << i;
}

// Draws on a surface through a port of its own, the current port put back afterwards.
class SurfacePort {
public:
    explicit SurfacePort(DibSurface& surface) : mPort(new XGrafPort)
    {
        // Read before the offscreen DC opens, so that mSaved holds the caller's port whatever
        // opening does to the current one.
        GetPort(&mSaved);
        mPort->OpenOffscreenDC(surface.Bitmap());
    }
    ~SurfacePort()
    {
        // The former port is made current again before mPort is destroyed, which happens after
        // this body, so the current port is not left pointing at a deleted object.
        mPort->CloseOffscreenDC();
        SetPort(mSaved);
    }

private:
    std::unique_ptr<XGrafPort> mPort;
    XGrafPort* mSaved = nullptr;
};

// The bumper pane with its drawing reachable from the test.
class DrawableBumper : public CBumperPane {
public:
    using CBumperPane::CBumperPane;
    using CBumperPane::DrawSelf;
};

// A view whose background is pure red, a colour no grey ramp entry can produce. It leaves fore
// unwritten and accepts a null back.
class ColourSource : public LView {
public:
    ColourSource() : LView(SPaneInfo{}, SViewInfo{}) {}
    void GetForeAndBackColors(RGBColor* fore, RGBColor* back) const override
    {
        if (back != nullptr)
            *back = RGBColor{0xFFFF, 0, 0};
    }
};

class ImpsTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The program's implementations over the framework's.
        URegistrar::Register<CPushButtonImp>();
        URegistrar::Register<CCheckBoxImp>();
        URegistrar::Register<CPopupButtonImp>();
        URegistrar::Register<CBroadcastBevelButton>();
        URegistrar::Register<CBroadcastBevelButtonImp>();
        // Registered under the base class's ID, so a bumper pane built from a stream is the
        // subclass whose DrawSelf the test can call.
        URegistrar::Register<DrawableBumper>(CBumperPane::class_ID);
        URegistrar::Register<CEditText>();
        URegistrar::Register<CEditTextImp>();
        window->Show();  // active panes draw their active look
    }
};

}  // namespace

// Draws one button three times on the same surface: raised, pushed and default. The surface is not
// cleared in between, so each drawing has to cover the bevel pixels that are checked after it.
TEST_F(ImpsTest, PushButtonFaceIsGreyFourWithTheRampBevelsCorners)
{
    ByteWriter data;
    data.Pane(1, 20, 20, 0, 0).Control(1, 0, 0, 1).Imp(0, 0, "").U8(0);
    auto* button = Make<LPushButton>('push', data);
    ASSERT_NE(dynamic_cast<CPushButtonImp*>(button->GetControlImp()), nullptr);
    DibSurface surface(30, 30);
    {
        SurfacePort port(surface);
        button->GetControlImp()->DrawSelf();
    }
    const Rect r = {0, 0, 20, 20};
    ExpectCorners(surface, r, kRaisedCorners, "raised");
    EXPECT_EQ(surface.Pixel(10, 10), Ramp(4));
    // Pins the ramp entry to an absolute colour; the comparison with Ramp(4) alone would still
    // pass if the ramp itself changed.
    EXPECT_EQ(surface.Pixel(10, 10), RGB(0xBB, 0xBB, 0xBB));
    // Raised edges: outer top-left grey 2, inner grey 3; outer bottom-right grey 9, inner 7.
    EXPECT_EQ(surface.Pixel(10, 0), Ramp(2));
    EXPECT_EQ(surface.Pixel(0, 10), Ramp(2));
    EXPECT_EQ(surface.Pixel(10, 1), Ramp(3));
    EXPECT_EQ(surface.Pixel(10, 19), Ramp(9));
    EXPECT_EQ(surface.Pixel(19, 10), Ramp(9));
    EXPECT_EQ(surface.Pixel(10, 18), Ramp(7));
    // Pressed: the sunken bevel.
    button->GetControlImp()->SetPushedState(true);
    {
        SurfacePort port(surface);
        button->GetControlImp()->DrawSelf();
    }
    ExpectCorners(surface, r, kSunkenCorners, "sunken");
    EXPECT_EQ(surface.Pixel(10, 0), Ramp(7));
    EXPECT_EQ(surface.Pixel(10, 19), Ramp(3));
    // A default button keeps three pixels for its ring.
    button->SetDefaultButton(true);
    // The pushed state persists in the implementation, so it is cleared here; otherwise the
    // default button would be drawn with sunken corners.
    button->GetControlImp()->SetPushedState(false);
    {
        SurfacePort port(surface);
        button->GetControlImp()->DrawSelf();
    }
    // The 20 x 20 frame less 3 pixels on each side runs from 3 up to, but not including, 17.
    const Rect inner = {3, 3, 17, 17};
    ExpectCorners(surface, inner, kRaisedCorners, "default");
    delete button;
}

// The value 2 lies within the control's range of 0 to 2, yet it must draw as unchecked: the
// picture depends on the value being exactly 1, not merely nonzero.
TEST_F(ImpsTest, CheckBoxDrawsItsPictureForOnlyTheValueOne)
{
    const struct {
        int32_t value;
        bool checked;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        ByteWriter data;
        data.Pane(1, 60, 12, 0, 0).Control(1, c.value, 0, 2).Imp(0, 0, "");
        auto* box = Make<LCheckBox>('chbx', data);
        ASSERT_NE(dynamic_cast<CCheckBoxImp*>(box->GetControlImp()), nullptr);
        DibSurface surface(70, 20);
        {
            SurfacePort port(surface);
            box->GetControlImp()->DrawSelf();
        }
        // The checked picture has its cross through (2, 2); the unchecked one is white there.
        EXPECT_EQ(surface.Pixel(2, 2), c.checked ? RGB(0, 0, 0) : RGB(0xFF, 0xFF, 0xFF)) << c.value;
        // Black in both pictures, so this confirms that a picture was drawn at the pane's corner
        // whatever the value.
        EXPECT_EQ(surface.Pixel(0, 0), RGB(0, 0, 0));
        delete box;
    }
}

// The pane is 100 wide and 20 high, so its centre row is 10 and the arrow picture covers columns
// 83 to 95 and rows 6 to 12. The pixel checked for the tip is (89, 11), which is column 6, row 5
// of the picture.
TEST_F(ImpsTest, PopupButtonFaceAndArrow)
{
    ByteWriter data;
    data.Pane(1, 100, 20, 0, 0).Control(1, 1, 0, 0).Imp(0, 0, "").I16(0).I16(0);
    auto* popup = Make<LPopupButton>('popb', data);
    ASSERT_NE(dynamic_cast<CPopupButtonImp*>(popup->GetControlImp()), nullptr);
    DibSurface surface(110, 30);
    {
        SurfacePort port(surface);
        popup->GetControlImp()->DrawSelf();
    }
    EXPECT_EQ(surface.Pixel(50, 10), Ramp(4));
    const Rect r = {0, 0, 20, 100};
    ExpectCorners(surface, r, kRaisedCorners, "popup");
    // The arrow picture in {centre - 4, right - 17, centre + 3, right - 4}: its tip row.
    EXPECT_EQ(surface.Pixel(100 - 17 + 6, 10 - 4 + 5), RGB(0, 0, 0));
    delete popup;
}

TEST_F(ImpsTest, BroadcastBevelButtonTakesItsFaceFromItsSourceAndItsBevelFromItsFlag)
{
    ByteWriter data;
    data.Pane('Cent', 16, 16, 0, 0).Control('Cent', 0, 0, 0).Imp(33, 0, "").I16(0).I16(0).I16(0).I16(0).I16(0);
    // The button's own colour is a grey, so a red face can come only from the colour source set
    // below.
    data.U8(0).U8(0).U8(0).Colour(0x9C28, 0x9C28, 0x9C28);
    auto* button = Make<CBroadcastBevelButton>('Bbvb', data);
    auto* imp = dynamic_cast<CBroadcastBevelButtonImp*>(button->GetControlImp());
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->GetBevelWidth(), -1);
    // Sunken straight from the stream, before any SetSunken call, so the first drawing is compared
    // with the sunken table.
    EXPECT_TRUE(button->IsSunken());
    // Lives on the stack and must outlast the drawings that ask it for colours; the button is
    // deleted before it goes out of scope.
    ColourSource source;
    button->SetColorSource(&source);
    DibSurface surface(20, 20);
    {
        SurfacePort port(surface);
        imp->DrawSelf();
    }
    EXPECT_EQ(surface.Pixel(8, 8), RGB(0xFF, 0, 0));
    const Rect r = {0, 0, 16, 16};
    // The corners are still ramp greys although the face is red: the source colours the face and
    // leaves the bevel alone.
    ExpectCorners(surface, r, kSunkenCorners, "sunken");
    button->SetSunken(false);
    {
        SurfacePort port(surface);
        imp->DrawSelf();
    }
    ExpectCorners(surface, r, kRaisedCorners, "raised");
    delete button;
}

TEST_F(ImpsTest, BumperPaneFillsWithEdgesAndTakesNewColours)
{
    ByteWriter data;
    // The stream gives face, lighter edge, darker edge, while SetColors below takes lighter edge,
    // face, darker edge. Keep the two orders apart when changing the values. Shifting right by 8
    // gives the drawn levels 140, 189 and 56.
    data.Pane(1, 40, 10, 0, 0).Colour(36044, 36044, 36044).Colour(48496, 48496, 48496).Colour(14418, 14418, 14418);
    auto* bumper = Make<DrawableBumper>('bmpV', data);
    DibSurface surface(50, 20);
    auto draw = [&] {
        SurfacePort port(surface);
        bumper->DrawSelf();
    };
    draw();
    EXPECT_EQ(surface.Pixel(5, 0), RGB(48496 >> 8, 48496 >> 8, 48496 >> 8));  // lighter top
    EXPECT_EQ(surface.Pixel(5, 5), RGB(36044 >> 8, 36044 >> 8, 36044 >> 8));
    EXPECT_EQ(surface.Pixel(39, 9), RGB(14418 >> 8, 14418 >> 8, 14418 >> 8));  // darker bottom
    // Column 40 is the first one right of the 40-pixel pane and keeps the surface's starting
    // colour, so the fill stops at the frame.
    EXPECT_EQ(surface.Pixel(40, 5), RGB(0x11, 0x22, 0x33));
    bumper->SetColors(RGBColor{0xFFFF, 0, 0}, RGBColor{0, 0xFFFF, 0}, RGBColor{0, 0, 0xFFFF});
    draw();
    EXPECT_EQ(surface.Pixel(5, 0), RGB(0xFF, 0, 0));
    EXPECT_EQ(surface.Pixel(5, 5), RGB(0, 0xFF, 0));
    EXPECT_EQ(surface.Pixel(5, 9), RGB(0, 0, 0xFF));
    delete bumper;
}

// Seven actions give four messages: Return, the plus sign, losing the target and AcceptValue
// broadcast, while the digit, UserChangedText and becoming the target do not. The value stays 25
// throughout.
TEST_F(ImpsTest, EditTextBroadcastsOnCommitsAndWhenItLetsGoButNotPerKey)
{
    ByteWriter data;
    data.Pane('Rate', 60, 20, 10, 10).Control(0, 0, 0, 0).I16(272).I16(0).PStr("25");
    data.I16(10).U8(0).U8(1);  // digits only
    auto* text = Make<CEditText>('BTXT', data);
    ASSERT_NE(text, nullptr);
    // The control's message in the stream is 0, yet the value message is the pane's ID.
    EXPECT_EQ(text->GetValueMessage(), MessageT('Rate'));
    EXPECT_NE(dynamic_cast<CEditTextImp*>(text->GetControlImp()), nullptr);
    HeardMessages heard;
    text->AddListener(&heard);
    auto key = [](char c) {
        EventRecord event = {};
        event.message = WM_CHAR;
        // Going through uint8_t keeps a character above 127 from being sign-extended into a huge
        // WPARAM.
        event.wParam = WPARAM(uint8_t(c));
        return event;
    };
    EXPECT_TRUE(text->HandleKeyPress(key('7')));   // input: nothing
    EXPECT_TRUE(text->HandleKeyPress(key('\r')));  // Return the filter does not take
    EXPECT_TRUE(text->HandleKeyPress(key('+')));
    text->UserChangedText();                       // not on every change
    // The text has to become the target first, or the next call would have nothing to take the
    // target from.
    LCommander::SwitchTarget(text);
    LCommander::SwitchTarget(nullptr);             // lets go
    text->AcceptValue();
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{
                                  {'Rate', 25}, {'Rate', 25}, {'Rate', 25}, {'Rate', 25}}));
    delete text;
}

// With a 40 x 20 pane, the inset of 2 puts the frame's left side in column 2 and its last row at
// 17, so column 1 and row 18 belong to the edges outside it.
TEST_F(ImpsTest, EditTextFrameIsSunkenWhileLiveAndGreyOtherwise)
{
    ByteWriter data;
    data.Pane('Rate', 40, 20, 0, 0).Control(0, 0, 0, 0).I16(272).I16(0).PStr("");
    data.I16(10).U8(0).U8(3);
    auto* text = Make<CEditText>('BTXT', data);
    auto* imp = dynamic_cast<CEditTextImp*>(text->GetControlImp());
    DibSurface surface(50, 30);
    {
        SurfacePort port(surface);
        imp->DrawFrame(32);
    }
    EXPECT_EQ(surface.Pixel(2, 10), RGB(0, 0, 0));       // the frame inset by 2
    EXPECT_EQ(surface.Pixel(1, 10), RGB(0xAA, 0xAA, 0xAA));  // the grey edge outside it
    EXPECT_EQ(surface.Pixel(20, 18), RGB(0xFF, 0xFF, 0xFF)); // the white bottom edge
    text->Disable();
    // A fresh surface, because edges left from the live drawing would hide whether the disabled
    // one draws any; untouched pixels keep the starting colour 0x11, 0x22, 0x33.
    DibSurface dimmed(50, 30);
    {
        SurfacePort port(dimmed);
        imp->DrawFrame(32);
    }
    EXPECT_EQ(dimmed.Pixel(2, 10), RGB(0x55, 0x55, 0x55));
    EXPECT_EQ(dimmed.Pixel(1, 10), RGB(0x11, 0x22, 0x33));  // no edges
    DibSurface ring(50, 30);
    {
        SurfacePort port(ring);
        // The text is still disabled here, and the ring is called for directly rather than by
        // giving it the focus. It reaches the pane's top row, outside the inset frame.
        imp->DrawFocusBorder(true);
    }
    EXPECT_EQ(ring.Pixel(20, 0), RGB(0x77, 0x77, 0x77));
    delete text;
}
