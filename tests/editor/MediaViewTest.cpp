// The "Media" page's view on the fixture effect's first channel: what it shows for each kind of
// media, and the undo steps its controls leave.
#include "editor/controls/CBroadcastBevelButton.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CColorPickerControl.h"
#include "editor/params/CInterpolationButton.h"
#include "editor/params/CMediaView.h"
#include "editor/params/CParamColorView.h"
#include "engine/Channel.h"
#include "engine/FileBasedMedia.h"
#include "engine/HostMedia.h"
#include "engine/MediaNode.h"
#include "engine/MovieFileMedia.h"
#include "engine/SolidColorMedia.h"
#include "engine/VectorFileMedia.h"
#include "framework/LButtonControls.h"
#include "framework/LPopupButton.h"
#include "framework/LStaticText.h"
#include "media/FileSpec.h"
#include "port/LException.h"
#include "tests/editor/TestWindows.h"
#include "tests/editor/UndoFixture.h"
#include "tests/support/FileDialogWatcher.h"
#include "tests/support/ViewStreamWriter.h"
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

const NodePath kChannel = {2, 1};
// The panes whose visibility depends on the media. Shown() asks about these alone, so a new
// control that comes and goes has to be added here to be checked.
const PaneIDT kHideable[] = {'Alph', 'Flip', 'File', 'Conf', 'colR', 'Long', 'durL', 'stTC', 'chdC', 'stTL', 'chdL'};

std::string Text(ConstStr255Param p)
{
    // Pascal string: the first byte is the length and the text follows without a terminator, so
    // {2, '2', '5'} gives "25".
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Builds the media view from its resource inside a test window and binds it to one channel. Tests
// act on the controls and read the result from the media, or change the media through undo and
// read the controls.
class MediaViewTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        mSavedInstance = RegisterForTestWindows();
        // The view is built by class ID from its resource, so these classes have to be registered
        // before CreateView runs.
        URegistrar::Register<CBroadcastEditField>();
        URegistrar::Register<CInterpolationButton>();
        URegistrar::Register<CBroadcastBevelButtonImp>();
        URegistrar::Register<CColorPickerControl>();
        URegistrar::Register<CParamColorView>();
        URegistrar::Register<CMediaView>();
        // Unloadable test files raise no alert.
        ++EditorAlertSuppression;
        // The frame size that the 'Size' text is compared with, "720 x 486".
        host.SetFrameSize(720, 486);
        MakeFixtureEffect();
        // Under the application, so that the view's actions reach its undoer whatever the target.
        window.reset(LWindow::CreateWindow(2900, application.get()));
        ThrowIfNil(UReanimator::CreateView(2021, window.get(), window.get()));
        view = dynamic_cast<CMediaView*>(window->FindPaneByID('MeDA'));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while the module instance, the alert setting and the base fixture
        // it was built under still stand; the view inside it goes with it.
        window.reset();
        --EditorAlertSuppression;
        SetModuleInstance(mSavedInstance);
        UndoFixture::TearDown();
    }

    MediaNode* MediaNodeAt() { return Node(kChannel)->GetMediaNode(); }
    BaseMedia* Media() { return MediaNodeAt()->GetMedia(); }
    Channel* TheChannel() { return MediaNodeAt()->GetOwnerChannel(); }
    // Sets the media straight on the node, which leaves no undo step, then binds the view again so
    // that its controls read the new media.
    void Show(BaseMedia* media)
    {
        MediaNodeAt()->SetMedia(media);
        view->SetRenderTree(document.get(), kChannel);
    }
    // Gives null when the pane is missing or of another class. The callers use the result at once,
    // so the ID and the type have to match the resource.
    template <typename T = LPane>
    T* Pane(PaneIDT id)
    {
        return dynamic_cast<T*>(view->FindPaneByID(id));
    }
    int32_t Value(PaneIDT id) { return Pane(id)->GetValue(); }
    // Collects the panes that are not switched off. One that is on but sits in a hidden parent
    // still counts, so the result does not depend on the window being on screen.
    std::set<PaneIDT> Shown()
    {
        std::set<PaneIDT> shown;
        for (PaneIDT id : kHideable)
            if (Pane(id)->GetVisibleState() != triState_Off)
                shown.insert(id);
        return shown;
    }
    std::string Descriptor(PaneIDT id)
    {
        Str255 text;
        return Text(Pane(id)->GetDescriptor(text));
    }

    std::unique_ptr<LWindow> window;
    CMediaView* view = nullptr;

private:
    HINSTANCE mSavedInstance = nullptr;
};

TEST_F(MediaViewTest, EachKindOfMediaShowsItsItemAndItsControls)
{
    // The folder does not exist, so these files fail to load; the controls must follow the kind of
    // media all the same.
    const FileSpec nowhere("C:\\no such folder\\clip.bmp");
    const struct {
        // `make` is a function so that each media is created when its own case runs, and `shown`
        // is the complete set of hideable panes expected for it.
        const char* what;
        std::function<BaseMedia*(EffectContext*)> make;
        int32_t typeItem;
        std::set<PaneIDT> shown;
    } cases[] = {
        // Two host sources: items 4 and 5, then the vector text file at 6.
        {"second host source", [](EffectContext* c) { return new HostMedia(c, 1, BaseMedia::kUseAlpha); }, 5,
         {'Alph', 'Flip'}},
        {"first host source", [](EffectContext* c) { return new HostMedia(c, 0, BaseMedia::kUseAlpha); }, 4,
         {'Alph', 'Flip'}},
        {"solid colour", [](EffectContext* c) { return new SolidColorMedia(c, 0xFF102030u); }, 3, {'colR'}},
        {"still image", [&](EffectContext* c) { return new FileBasedMedia(c, nowhere, BaseMedia::kStillPicture); },
         2, {'Alph', 'Flip', 'File', 'Conf'}},
        {"vector text", [&](EffectContext* c) { return new VectorFileMedia(c, nowhere); }, 6,
         {'Alph', 'Flip', 'File', 'Conf'}},
        {"movie", [&](EffectContext* c) { return new MovieFileMedia(c, nowhere, 5, 7); }, 1,
         {'Alph', 'Flip', 'File', 'Conf', 'Long', 'durL', 'stTC', 'chdC', 'stTL', 'chdL'}},
    };
    // One view is bound again for each case, so a case also checks that the controls of the one
    // before are hidden: 'colR' from the solid colour has to be gone for the still image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Show(c.make(context.get()));
        EXPECT_EQ(Value('Type'), c.typeItem);
        EXPECT_EQ(Shown(), c.shown);
    }
    // The last one is the movie, whose timing the fields show.
    EXPECT_EQ(Descriptor('stTC'), "5");
    // The movie was made with 5 and 7: the first is the start frame, the second the first movie
    // frame.
    EXPECT_EQ(Descriptor('chdC'), "7");

    Show(new HostMedia(context.get(), 1, BaseMedia::kInvertAlpha));
    // The alpha items run in the order none, use, invert, so kInvertAlpha is item 3.
    EXPECT_EQ(Value('Alph'), 3);
    EXPECT_EQ(Descriptor('Size'), "720 x 486");
    // The sources were added once, whatever the number of bindings.
    Str255 text;
    auto* type = Pane<LPopupButton>('Type');
    // Seven bindings have gone by and the menu still has three fixed items, two host sources and
    // the vector file. Sources added again at a binding would push the vector item beyond 6 and
    // break the item numbers used here.
    ASSERT_EQ(type->CountMenuItems(), 6);
    EXPECT_EQ(Text(type->GetMenuItemText(4, text)), "Video 1");
    EXPECT_EQ(Text(type->GetMenuItemText(5, text)), "Video 2");
    EXPECT_EQ(Text(type->GetMenuItemText(6, text)), "Vector Text File...");
    EXPECT_EQ(view->KindOfItem(6), BaseMedia::kVectorFile);
    // An item past the end of the menu has no kind and gives -1.
    EXPECT_EQ(view->KindOfItem(7), -1);
}

TEST_F(MediaViewTest, ACancelledChoiceLeavesNoStepAndTheOldItem)
{
    Show(new HostMedia(context.get(), 1, BaseMedia::kUseAlpha));
    {
        std::unique_ptr<FileDialogWatcher> cancel(FileDialogWatcher::Cancel());
        // SetValue makes the popup send its message as a user's choice does, so the dialog opens,
        // and is cancelled, inside this call.
        Pane<LPopupButton>('Type')->SetValue(1);  // "Movie File...", cancelled
        EXPECT_EQ(cancel->Count(), 1);
        // The item already shown asks nothing.
        int32_t same = 5;
        // The message is sent by hand because it carries the item already shown; the dialog count
        // staying at 1 shows that it is ignored.
        view->ListenToMessage(CMediaView::msg_MediaType, &same);
        EXPECT_EQ(cancel->Count(), 1);
    }
    EXPECT_EQ(undoer->CountActions(), 0);
    EXPECT_EQ(Media()->GetMediaType(), 4);
    // The popup had moved to item 1 before the dialog was cancelled, so the view has to put it
    // back to 5 itself.
    EXPECT_EQ(Value('Type'), 5);

    // Another source needs no dialog and is one step; undoing it shows the old item again.
    Pane<LPopupButton>('Type')->SetValue(4);
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(Media()->GetMediaType(), 3);
    Undo();
    EXPECT_EQ(Media()->GetMediaType(), 4);
    EXPECT_EQ(Value('Type'), 5);
}

TEST_F(MediaViewTest, UndoingAFlipOrAnAlphaChangeShowsTheRestoredValue)
{
    Show(new HostMedia(context.get(), 0, BaseMedia::kUseAlpha));
    ASSERT_EQ(TheChannel()->GetOrientation(), 0);
    // Menu items count from 1 and orientations from 0, so item 3 sets orientation 2.
    Pane<LPopupButton>('Flip')->SetValue(3);
    EXPECT_EQ(TheChannel()->GetOrientation(), 2);
    EXPECT_EQ(UndoText(), "&Undo Change Media");
    Undo();
    EXPECT_EQ(TheChannel()->GetOrientation(), 0);
    EXPECT_EQ(Value('Flip'), 1);
    Redo();
    EXPECT_EQ(Value('Flip'), 3);

    Pane<LPopupButton>('Alph')->SetValue(1);
    EXPECT_EQ(Media()->GetAlphaMode(), BaseMedia::kNoAlpha);
    Undo();
    EXPECT_EQ(Value('Alph'), 2);
    // The undone alpha step still counts, as it can be redone: the flip and the alpha change make
    // 2.
    EXPECT_EQ(undoer->CountActions(), 2);
}

TEST_F(MediaViewTest, TheColourRowStoresAnOpaqueColour)
{
    Show(new SolidColorMedia(context.get(), 0x00102030u));
    auto* colour = Pane<CParamColorView>('colR');
    EXPECT_EQ(colour->GetColor(), 0xFF102030u);
    // The same red, green and blue over alpha 0 is still a change: the row's colour is opaque.
    colour->BroadcastMessage(msg_ParamSet, colour);
    EXPECT_EQ(static_cast<SolidColorMedia*>(Media())->GetColor(), 0xFF102030u);
    // Setting the colour stores nothing in the media; the broadcast after it does. The alpha of 0
    // given here is replaced by 0xFF on the way.
    colour->SetColor(0x00405060u);
    colour->BroadcastMessage(msg_ParamSet, colour);
    EXPECT_EQ(static_cast<SolidColorMedia*>(Media())->GetColor(), 0xFF405060u);
    EXPECT_EQ(undoer->CountActions(), 2);
    Undo();
    // The second step is undone, so the row goes back to the colour the first one stored, not to
    // the media's original alpha of 0.
    EXPECT_EQ(colour->GetColor(), 0xFF102030u);
}

TEST_F(MediaViewTest, AStartTimeTypedTwiceIsOneStep)
{
    Show(new MovieFileMedia(context.get(), FileSpec("C:\\no such folder\\clip.avi"), 0, 0));
    auto* field = Pane<CBroadcastEditField>('stTC');
    Str255 text = {2, '2', '5'};
    field->SetDescriptor(text);
    field->BroadcastValueMessage();
    // The field still says 25, which the media now holds, so the second message finds no change
    // and adds no step.
    field->BroadcastValueMessage();
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(static_cast<MovieFileMedia*>(Media())->GetStartFrame(), 25);
    // An empty field sets nothing.
    text[0] = 0;
    field->SetDescriptor(text);
    field->BroadcastValueMessage();
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(static_cast<MovieFileMedia*>(Media())->GetStartFrame(), 25);

    // The literal is split because a hex escape takes every hex digit after it: "\x019" would be
    // one character instead of the length 1 followed by '9'.
    Pane<CBroadcastEditField>('chdC')->SetDescriptor((const uint8_t*)"\x01" "9");
    Pane<CBroadcastEditField>('chdC')->BroadcastValueMessage();
    EXPECT_EQ(static_cast<MovieFileMedia*>(Media())->GetFirstMovieFrame(), 9);
    Undo();
    // The last step was the first movie frame, so undoing it takes that field back to 0.
    EXPECT_EQ(Descriptor('chdC'), "0");
}

TEST_F(MediaViewTest, MissingControlsAndAMissingDocumentThrow)
{
    try {
        view->SetRenderTree(nullptr, kChannel);
        ADD_FAILURE() << "no exception";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), 'nilP');
    }
    // A media view without its controls.
    ViewStreamWriter w;
    ByteWriter data;
    // The stream holds the media view alone, with no panes inside it, so the controls it looks for
    // while being read are not there.
    data.Pane('MeDA', 100, 100, 0, 0, 0).View(100, 100);
    w.Object('MeDA', data);
    LDataStream stream = w.Finish();
    // Views read from a stream are put into the default view. It is static state, so it is cleared
    // after the catch, on either outcome, and does not keep pointing at this test's window.
    LView::SetDefaultView(window.get());
    try {
        delete UReanimator::ReadObjects(&stream);
        ADD_FAILURE() << "no exception";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), 'nilP');
    }
    LView::SetDefaultView(nullptr);
}

}  // namespace
