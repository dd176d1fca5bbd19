/*
 * Checks that changes to a channel's media or face become undo steps when they change something,
 * and leave no step when they don't. A test puts known media on one channel, builds an action for
 * that channel's path, fills in the new colour, mode, source or face, and asks IsPostable whether
 * a change is left. Post then hands the action to the undoer, after which the media, the step text
 * and the messages held by the spy are compared. Undo and Redo run last, so their checks rest on
 * the state the earlier posts left.
 */
#include "editor/undo/MediaActions.h"
#include "engine/BaseMedia.h"
#include "engine/Channel.h"
#include "engine/HostMedia.h"
#include "engine/MediaNode.h"
#include "engine/SolidColorMedia.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/editor/UndoFixture.h"

namespace {

const NodePath kChannel = {2, 1};

class MediaActionsTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        MakeFixtureEffect();
    }
    MediaNode* MediaAt(const NodePath& path) { return Node(path)->GetMediaNode(); }
    // The media is looked up anew at each call, because Post, Undo and Redo can put another object
    // on the node; a pointer kept from before a step could be the old one.
    BaseMedia* Media() { return MediaAt(kChannel)->GetMedia(); }
    void ShowMedia(BaseMedia* media) { MediaAt(kChannel)->SetMedia(media); }
};

TEST_F(MediaActionsTest, TheSameColourIsNoStepAndAnotherIsUndoable)
{
    ShowMedia(new SolidColorMedia(*context, 0xFF112233u));
    CChangeMediaAction* same = new CChangeMediaAction(document.get(), kChannel);
    same->SetSolidColor(0xFF112233u);
    EXPECT_FALSE(same->IsPostable());
    Post(same);
    EXPECT_EQ(undoer->CountActions(), 0);
    EXPECT_EQ(EditorDocumentChanged, 0);

    CChangeMediaAction* other = new CChangeMediaAction(document.get(), kChannel);
    other->SetSolidColor(0x80112233u);  // only alpha differs
    Post(other);
    EXPECT_EQ(UndoText(), "&Undo Change Media");
    EXPECT_EQ(static_cast<SolidColorMedia*>(Media())->GetColor(), 0x80112233u);
    // The whole list is compared, so one step must send exactly one message.
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_MediaChanged}));
    // Cleared here so that the 1 expected below comes from the undo alone, not from the post
    // before it.
    EditorSettingsModified = 0;
    Undo();
    EXPECT_EQ(static_cast<SolidColorMedia*>(Media())->GetColor(), 0xFF112233u);
    EXPECT_EQ(EditorSettingsModified, 1);
}

TEST_F(MediaActionsTest, HostInputBackFromASolidColourKeepsItsAlphaMode)
{
    ShowMedia(new HostMedia(*context, 0, BaseMedia::kInvertAlpha));
    ASSERT_EQ(Media()->GetMediaType(), 3);
    CChangeMediaAction* action = new CChangeMediaAction(document.get(), kChannel);
    {
        // The watcher has to be in place before SetMediaFromSource, which opens the dialog inside
        // the call; the inner scope ends it before the action is posted.
        MessageBoxWatcher picker("", IDOK);  // the colour dialog, confirmed as it opens
        action->SetMediaFromSource(nullptr, BaseMedia::kSolidColor);
        EXPECT_EQ(picker.Count(), 1);
    }
    ASSERT_TRUE(action->IsPostable());
    Post(action);
    EXPECT_EQ(Media()->GetMediaType(), BaseMedia::kSolidColor);
    // The dialog is confirmed untouched, which gives opaque black.
    EXPECT_EQ(static_cast<SolidColorMedia*>(Media())->GetColor(), 0xFF000000u);
    Undo();
    EXPECT_EQ(Media()->GetMediaType(), 3);
    EXPECT_EQ(Media()->GetAlphaMode(), BaseMedia::kInvertAlpha);
    Redo();
    EXPECT_EQ(Media()->GetMediaType(), BaseMedia::kSolidColor);
}

TEST_F(MediaActionsTest, ModesAndInputsOfferOnlyAChange)
{
    ShowMedia(new HostMedia(*context, 0, BaseMedia::kUseAlpha));
    CChangeMediaAction sameMode(document.get(), kChannel);
    sameMode.SetMediaMode(BaseMedia::kUseAlpha);
    EXPECT_FALSE(sameMode.IsPostable());
    CChangeMediaAction sameInput(document.get(), kChannel);
    sameInput.SetMediaFromSource(nullptr, 3);  // already host input 1: nothing to replace
    EXPECT_FALSE(sameInput.IsPostable());
    CChangeMediaAction notAColour(document.get(), kChannel);
    // The channel shows host media here, so a colour has nothing to apply to and the action holds
    // no change.
    notAColour.SetSolidColor(0xFF000000u);
    EXPECT_FALSE(notAColour.IsPostable());

    CChangeMediaAction* input2 = new CChangeMediaAction(document.get(), kChannel);
    input2->SetMediaFromSource(nullptr, 4);
    Post(input2);
    EXPECT_EQ(Media()->GetMediaType(), 4);
    CChangeMediaAction* mode = new CChangeMediaAction(document.get(), kChannel);
    mode->SetMediaMode(BaseMedia::kNoAlpha);
    Post(mode);
    EXPECT_EQ(Media()->GetAlphaMode(), BaseMedia::kNoAlpha);
    EXPECT_EQ(Media()->GetMediaType(), 4);
    // The first undo takes back the alpha mode, the second the input, so the type goes from 4 to
    // 3.
    Undo();
    Undo();
    EXPECT_EQ(Media()->GetMediaType(), 3);
}

TEST_F(MediaActionsTest, FaceChangeToTheSameFaceIsNoStep)
{
    Channel* channel = MediaAt(kChannel)->GetOwnerChannel();
    ASSERT_NE(channel, nullptr);
    CFaceChangeAction* same = new CFaceChangeAction(document.get(), kChannel, channel->GetOrientation());
    EXPECT_FALSE(same->IsPostable());
    Post(same);
    EXPECT_EQ(undoer->CountActions(), 0);

    Post(new CFaceChangeAction(document.get(), kChannel, 2));
    EXPECT_EQ(channel->GetOrientation(), 2);
    // The refused action was posted before this and the spy was not emptied since, so a single
    // entry also shows that the refused one sent nothing.
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_MediaChanged}));
    EXPECT_EQ(UndoText(), "&Undo Change Media");
    Undo();
    EXPECT_EQ(channel->GetOrientation(), 0);
}

}  // namespace
