// The control window's page of a hosted plug-in filter, built through the real plug-in handler
// from the stand-in plug-in's own parameters: one row per parameter, titled with the plug-in's
// names, and a pop-up that offers the plug-in's choices and edits the filter's setting when the
// user picks one with the mouse in the open menu.
#include "aehost/AEPluginHandler.h"
#include "aehost/AEPluginHostInstall.h"
#include "aehost/HostedParamDescriptions.h"
#include "aehost/PluginRegistry.h"
#include "editor/app/EditorClassRegistry.h"
#include "editor/params/CControlWindow.h"
#include "editor/params/CGasketTable.h"
#include "editor/params/COptionView.h"
#include "editor/params/CParamColorView.h"
#include "editor/params/CParamSliderView.h"
#include "base/StreamInPointer.h"
#include "engine/FilterCatalogue.h"
#include "filters/framework/AEPluginFilter.h"
#include "filters/framework/PluginFilterHandler.h"
#include "framework/LButtonControls.h"
#include "framework/LMultiPanelView.h"
#include "framework/LPopupButton.h"
#include "sdk/aefx/AEPluginInterface.h"
#include "tests/editor/TestWindows.h"
#include "tests/editor/UndoFixture.h"
#include "tests/support/PostedClick.h"
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kModule = 42;
// The plug-in's parameters after the input layer (index 0): the ids the handler gives them.
constexpr int32_t kPopupId = 10001;
constexpr int32_t kSliderId = kModule * 65536 + 2;
constexpr int32_t kColourId = kModule * 65536 + 3;
constexpr int32_t kCheckBoxId = 10004;
const char kChoices[] = "All|Red only|Green only|Blue only";

BaseFilter* MakeSlot(Host* host, Stream* stream, BaseTrack* owner, uint8_t number)
{
    return new AEPluginFilter(host, stream, owner, number);
}

const FilterCatalogue kCatalogue(nullptr, 0, MakeSlot);

std::string Text(ConstStr255Param p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

PF_ParamDef Def(int32_t type, const char* name)
{
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = type;
    std::strncpy(def.name, name, sizeof def.name - 1);
    return def;
}

// The item of the open menu that the timer clicks with the mouse: the pointer put on it, a press
// and a release, as a hand does it.
HMENU gMenuItems = nullptr;
int gItemToClick = 0;
bool gMenuWasOpen = false;

void CALLBACK ClickMenuItem(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND menu = FindWindowA("#32768", nullptr);
    RECT r = {};
    gMenuWasOpen = menu != nullptr && IsWindowVisible(menu);
    if (!gMenuWasOpen || !GetMenuItemRect(nullptr, gMenuItems, UINT(gItemToClick), &r)) {
        EndMenu();
        return;
    }
    // The menu's loop takes a mouse message's place from its lParam, in screen coordinates.
    POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SetCursorPos(at.x, at.y);
    PostMessageA(menu, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    PostMessageA(menu, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(menu, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// A menu still open long after: the click was lost.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    EndMenu();
}

class HostedPluginPageTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        mSavedCatalogue = FilterCatalogue::Install(&kCatalogue);
        InstallAEPluginHost();
        // The plug-in is told its parameters before the handler asks it for them.
        mModule = LoadLibraryA(PluginPath().c_str());
        ASSERT_NE(mModule, nullptr);
        Fn<void(PF_CALL*)()>("FakeReset")();
        PF_ParamDef popup = Def(PF_Param_POPUP, "Channels");
        popup.u.pd.num_choices = 4;
        popup.u.pd.dephault = 1;
        popup.u.pd.choices = kChoices;
        PF_ParamDef slider = Def(PF_Param_SLIDER, "Lift");
        slider.u.sd.valid_min = slider.u.sd.slider_min = -100;
        slider.u.sd.valid_max = slider.u.sd.slider_max = 100;
        PF_ParamDef colour = Def(PF_Param_COLOR, "Tint");
        PF_ParamDef check = Def(PF_Param_CHECKBOX, "Invert");
        check.u.bd.dephault = 1;
        for (const PF_ParamDef* def : {&popup, &slider, &colour, &check})
            Fn<void(PF_CALL*)(const PF_ParamDef*)>("FakeAddParam")(def);
        const std::string path = PluginPath();
        HostedPluginRegistration r{kModule, path.c_str(), "Fake Page", "ZF Page", "EntryPointFunc", 0x1234u};
        ASSERT_TRUE(RegisterHostedPlugin(r));
        mSavedInstance = RegisterForTestWindows();
        RegisterEditorClasses();
        Tracks().CreateTrack('filt', kModule, 1);
        // As a host hands the editor an effect it has rendered: the plug-in's parameters known
        // and the effect read back from its bytes, its keyframes holding their defaults.
        auto* handler = dynamic_cast<AEPluginHandler*>(&Architect().GetPluginFilter({1})->GetHandler());
        ASSERT_NE(handler, nullptr);
        ASSERT_EQ(handler->GetParamCount(), 5u);
        const Bytes saved = EffectBytes();
        StreamInPointer<BigEndian> in(saved.data(), int32_t(saved.size()));
        EffectContext::Read(in, *context);
        ASSERT_EQ(in.GetError(), noErr);
        Doc().DeselectAll(false);
        Node({1})->SetFlag(RenderTreeNode::kExpanded, false);
        LWindow* made = LWindow::CreateWindow(1, application.get());
        window.reset(dynamic_cast<CControlWindow*>(made));
        ASSERT_NE(window, nullptr);
        window->SetRenderTree(document.get());
        Doc().SelectNode({1}, true, false);
        Doc().BroadcastMessage(msg_NodeSelectionChanged);
        window->Show();
        PumpPostedMessages();
    }
    void TearDown() override
    {
        window.reset();
        SetModuleInstance(mSavedInstance);
        UndoFixture::TearDown();
        UnloadHostedPlugins();
        ClearHostedParamDescriptions();
        InstallPluginFilterHandlerMaker(nullptr);
        FilterCatalogue::Install(mSavedCatalogue);
        if (mModule != nullptr)
            FreeLibrary(mModule);
    }

    static std::string PluginPath()
    {
        std::string p(ZFX_FAKE_AE_PLUGIN);
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }
    template <typename F>
    F Fn(const char* name) const
    {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(mModule, name)));
    }
    // The first pane of the class bound to the id on the shown page.
    template <typename T>
    T* ViewOf(int32_t id, LView* in = nullptr)
    {
        LView* view = in != nullptr ? in : window->GetMultiPanelView()->GetCurrentPanel();
        for (int32_t i = 1; view != nullptr && i <= view->CountSubPanes(); ++i) {
            LPane* pane = view->GetSubPaneAt(i);
            if (auto* typed = dynamic_cast<T*>(pane); typed != nullptr && pane->GetUserCon() == id)
                return typed;
            if (auto* inner = dynamic_cast<LView*>(pane))
                if (T* found = ViewOf<T>(id, inner))
                    return found;
        }
        return nullptr;
    }
    // The pop-up's menu opened by a press on it, and the item clicked with the mouse in the open
    // menu; then the release.
    void ChooseWithTheMouse(LPopupButton* popup, int item)
    {
        Rect frame;
        popup->CalcPortFrameRect(frame);
        const POINT at = {(frame.left + popup->GetTitleWidth() + frame.right) / 2, (frame.top + frame.bottom) / 2};
        gMenuItems = GetSubMenu(popup->GetMacMenuH(), 0);
        gItemToClick = item - 1;
        gMenuWasOpen = false;
        SetTimer(nullptr, 0, 300, ClickMenuItem);
        const UINT_PTR safety = SetTimer(nullptr, 0, 8000, CloseMenu);
        HWND native = window->GetNativeWindow();
        PostMouseAndPump(native, WM_LBUTTONDOWN, at);
        KillTimer(nullptr, safety);
        PostMouseAndPump(native, WM_LBUTTONUP, at);
        EXPECT_TRUE(gMenuWasOpen);
    }

    std::unique_ptr<CControlWindow> window;

private:
    HMODULE mModule = nullptr;
    HINSTANCE mSavedInstance = nullptr;
    const FilterCatalogue* mSavedCatalogue = nullptr;
};

}  // namespace

// One row a parameter, in the plug-in's order, each titled with the plug-in's name for it; the
// pop-up holds the plug-in's choices and shows its default.
TEST_F(HostedPluginPageTest, EveryParameterHasItsRowTitledByThePlugin)
{
    ASSERT_EQ(window->GetCurrentTabSet(), 3600);
    auto* table = dynamic_cast<CGasketTable*>(window->GetMultiPanelView()->GetCurrentPanel()->FindPaneByID('GkTb'));
    ASSERT_NE(table, nullptr);
    TableIndexT rows = 0, columns = 0;
    table->GetTableSize(rows, columns);
    EXPECT_EQ(rows, 4u);  // the input layer has no row

    Str255 title;
    auto* popupView = ViewOf<COptionPopupView>(kPopupId);
    auto* slider = ViewOf<CParamSliderView>(kSliderId);
    auto* colour = ViewOf<CParamColorView>(kColourId);
    auto* check = ViewOf<COptionCheckBoxView>(kCheckBoxId);
    ASSERT_NE(popupView, nullptr);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(Text(popupView->GetPopup()->GetDescriptor(title)), "Channels");
    EXPECT_EQ(Text(slider->GetDescriptor(title)), "Lift");
    EXPECT_EQ(Text(colour->GetDescriptor(title)), "Tint");
    EXPECT_EQ(Text(check->GetCheckBox()->GetDescriptor(title)), "Invert");
    EXPECT_EQ(check->GetValue(), 1);

    LPopupButton* popup = popupView->GetPopup();
    EXPECT_EQ(popupView->GetOptionMenuID(), kPopupId);
    std::vector<std::string> items;
    for (int16_t i = 1; i <= popup->CountMenuItems(); ++i)
        items.push_back(Text(popup->GetMenuItemText(i, title)));
    EXPECT_EQ(items, (std::vector<std::string>{"All", "Red only", "Green only", "Blue only"}));
    EXPECT_EQ(popupView->GetValue(), 0);
    EXPECT_EQ(popup->GetCurrentMenuItem(), 1);
}

// "Green only" clicked in the open menu: the filter's setting becomes choice 2, one undo step;
// Undo gives back the setting, the shown item and the effect's bytes, Redo the choice and the
// bytes after the click.
TEST_F(HostedPluginPageTest, AChoiceClickedInTheMenuSetsTheFiltersOptionAndUndoes)
{
    auto* popupView = ViewOf<COptionPopupView>(kPopupId);
    ASSERT_NE(popupView, nullptr);
    LPopupButton* popup = popupView->GetPopup();
    const Bytes before = EffectBytes();
    ASSERT_EQ(Architect().GetTrackOption({1}, kPopupId), 0);

    ChooseWithTheMouse(popup, 3);
    EXPECT_EQ(popup->GetCurrentMenuItem(), 3);
    EXPECT_EQ(Architect().GetTrackOption({1}, kPopupId), 2);
    EXPECT_EQ(undoer->CountActions(), 1);
    const Bytes after = EffectBytes();
    EXPECT_FALSE(after == before);

    // Undo puts back the whole effect, so the page is made anew.
    Undo();
    EXPECT_EQ(Architect().GetTrackOption({1}, kPopupId), 0);
    EXPECT_TRUE(EffectBytes() == before);
    ASSERT_NE(ViewOf<COptionPopupView>(kPopupId), nullptr);
    popup = ViewOf<COptionPopupView>(kPopupId)->GetPopup();
    EXPECT_EQ(popup->GetCurrentMenuItem(), 1);
    EXPECT_EQ(popup->CountMenuItems(), 4);

    Redo();
    EXPECT_EQ(Architect().GetTrackOption({1}, kPopupId), 2);
    EXPECT_TRUE(EffectBytes() == after);
    ASSERT_NE(ViewOf<COptionPopupView>(kPopupId), nullptr);
    EXPECT_EQ(ViewOf<COptionPopupView>(kPopupId)->GetPopup()->GetCurrentMenuItem(), 3);
    // And again, from the redone state.
    Undo();
    EXPECT_TRUE(EffectBytes() == before);
    Redo();
    EXPECT_TRUE(EffectBytes() == after);
}
