// The composite preview's bottom bar as the mouse reaches it: a scale chosen from the ratio popup
// keeps the middle of the picture in the middle of the pane.
#include "port/Menus.h"
#include "tests/editor/CompositePreviewFixture.h"
#include "tests/support/PostedClick.h"
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<int32_t> gMenusShown;  // the first command of each menu shown
int32_t gChoose = 0;

int32_t RecordMenu(HMENU items, int32_t, int32_t, HWND)
{
    gMenusShown.push_back(int32_t(GetMenuItemID(items, 0)));
    return gChoose;
}

void PumpWhile(const std::function<bool()>& waiting)
{
    for (int wait = 0; wait < 25 && waiting(); ++wait) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

class PreviewBarClicksTest : public CompositePreviewFixture {
protected:
    void SetUp() override
    {
        CompositePreviewFixture::SetUp();
        gMenusShown.clear();
        gChoose = 0;
        mSavedTracker = SetPopupMenuTracker(RecordMenu);
        SetWindowPos(window->GetNativeWindow(), HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
        window->Show();
        window->Select();
    }
    void TearDown() override
    {
        SetPopupMenuTracker(mSavedTracker);
        CompositePreviewFixture::TearDown();
    }
    // A posted click at (dh, dv) from a pane's top left corner, and the messages it brings.
    void ClickPane(PaneIDT id, int dh, int dv)
    {
        Rect frame;
        window->FindPaneByID(id)->CalcPortFrameRect(frame);
        const size_t before = gMenusShown.size();
        PostClickAt(window->GetNativeWindow(), POINT{frame.left + dh, frame.top + dv});
        PumpWhile([&] { return gMenusShown.size() == before; });
    }

private:
    PopupMenuTracker mSavedTracker = nullptr;
};

}  // namespace

TEST_F(PreviewBarClicksTest, TwoToOneFromTheRatioPopupShowsTheMiddleOfThePicture)
{
    // The window grown so that the 720 x 486 frame at 1:2 fits its pane, as the user sees the whole
    // picture; at 2:1 it is 1440 x 972, middle (720, 486).
    SetWindowPos(window->GetNativeWindow(), nullptr, 0, 0, 600, 450, SWP_NOMOVE | SWP_NOZORDER);
    PumpWhile([] { return false; });
    SDimension16 before;
    Gray().GetFrameSize(before);
    ASSERT_GE(before.width, 360);
    ASSERT_GE(before.height, 243);
    gChoose = 4005;
    ClickPane('Rtio', 8, 6);
    ASSERT_EQ(gMenusShown.size(), 1u);
    ASSERT_EQ(CurrentCommand('Rtio'), 4005);
    SDimension16 pane;
    Gray().GetFrameSize(pane);
    const SPoint32 scroll = ScrollOf(Gray());
    // Within one pixel of the 1:2 picture, four at 2:1.
    EXPECT_LE(std::abs(scroll.h + pane.width / 2 - 720), 4) << scroll.h;
    EXPECT_LE(std::abs(scroll.v + pane.height / 2 - 486), 4) << scroll.v;
}

