/*
 * Writes object streams in memory, reads them back with UReanimator and checks which panes,
 * attachments and listener links result. The helper classes differ mainly in their class ID and
 * note events in global vectors, from which the tests read the order of creation and finishing. A
 * class must be in the registry before a stream that uses its ID is read, which the fixture sees
 * to in SetUp. The last test takes the opposite path, emptying the registry and the periodical
 * queues and then registering anew.
 */
#include "FrameworkFixture.h"
#include "framework/LBroadcaster.h"
#include "framework/LCommander.h"
#include "framework/LControlPane.h"
#include "framework/LPeriodical.h"
#include "framework/LStream.h"
#include "framework/FrameworkStatics.h"
#include "port/LException.h"
#include "tests/support/ViewStreamWriter.h"
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gFinished;

// Panes and views that note when they finish their creation.
class NotingPane : public LPane {
public:
    // The four-character ID is the key under which the class is registered and the tag that the
    // streams below use to ask for it.
    enum : uint32_t { class_ID = 'npan' };
    explicit NotingPane(LStream* stream) : LPane(stream) {}

protected:
    void FinishCreateSelf() override { gFinished.push_back("pane " + std::to_string(GetPaneID())); }
};

// Being a commander as well as a view, it becomes the default commander while its own sub-list is
// read, which the test with CommanderPane relies on.
class NotingView : public LView, public LCommander {
public:
    enum : uint32_t { class_ID = 'nvew' };
    explicit NotingView(LStream* stream) : LView(stream) {}

protected:
    void FinishCreateSelf() override { gFinished.push_back("view " + std::to_string(GetPaneID())); }
};

// A pane whose class is named only through 'dopl'.
class StandInPane : public LPane {
public:
    enum : uint32_t { class_ID = 'stnd' };
    explicit StandInPane(LStream* stream) : LPane(stream) {}
};

// A pane that remembers the default commander while it was made.
std::vector<LCommander*> gCommandersSeen;
class CommanderPane : public LPane {
public:
    enum : uint32_t { class_ID = 'cmdp' };
    // The default commander is noted in the constructor, during reading. Once the sub-list has
    // closed, the default is a different one and asking then would tell nothing about it.
    explicit CommanderPane(LStream* stream) : LPane(stream)
    {
        gCommandersSeen.push_back(LCommander::GetDefaultCommander());
    }
};

class NotingAttachment : public LAttachment {
public:
    enum : uint32_t { class_ID = 'natt' };
    // The base class reads its part of the stream first and the tag follows, so test data must
    // hold the attachment fields and then one 16-bit number.
    explicit NotingAttachment(LStream* stream) : LAttachment(stream), tag(stream->ReadInt16()) {}
    int16_t tag;
};

class BroadcastingPane : public LPane, public LBroadcaster {
public:
    enum : uint32_t { class_ID = 'bpan' };
    explicit BroadcastingPane(LStream* stream) : LPane(stream) {}
};

class Ear : public LListener {
public:
    // Does nothing on a message; the tests only ask broadcasters whether this listener is linked.
    void ListenToMessage(MessageT, void*) override {}
};

class ReanimatorTest : public FrameworkTest {
protected:
    // Registers for each test afresh, since one test here empties the whole registry. gFinished is
    // cleared as well, but gCommandersSeen is not.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        URegistrar::Register<NotingPane>();
        URegistrar::Register<NotingView>();
        URegistrar::Register<StandInPane>();
        URegistrar::Register<CommanderPane>();
        URegistrar::Register<NotingAttachment>();
        URegistrar::Register<BroadcastingPane>();
        gFinished.clear();
    }
};

ByteWriter PaneData(int32_t id)
{
    return ByteWriter().Pane(id, 10, 10, 0, 0);
}

// The pane part comes first and the view part after it, as a view's data extends a pane's. The
// image has the size of the frame, 100 x 100.
ByteWriter ViewData(int32_t id)
{
    return ByteWriter().Pane(id, 100, 100, 0, 0).View(100, 100);
}

}  // namespace

TEST_F(ReanimatorTest, NestedObjectsFinishSubpanesFirstOnceTheWholeHierarchyExists)
{
    ViewStreamWriter w;
    // Begin opens the sub-list of the object just written and End closes it. The hierarchy is view
    // 1 holding pane 2 and view 3, with pane 4 inside view 3.
    w.Object('nvew', ViewData(1)).Begin();
    w.Object('npan', PaneData(2)).Object('nvew', ViewData(3)).Begin().Object('npan', PaneData(4)).End();
    w.End();
    LDataStream stream = w.Finish();
    std::unique_ptr<LPane> top(UReanimator::ReadObjects(&stream));
    ASSERT_NE(top->FindPaneByID(4), nullptr);
    EXPECT_EQ(top->FindPaneByID(4)->GetSuperView(), top->FindPaneByID(3));
    // Siblings finish in stream order and a view after its contents: 2, then 4 before its view 3,
    // and the top view 1 last.
    EXPECT_EQ(gFinished, (std::vector<std::string>{"pane 2", "pane 4", "view 3", "view 1"}));
}

TEST_F(ReanimatorTest, DoppelgangerReplacesOnlyTheNextObjectsClass)
{
    ViewStreamWriter w;
    w.Object('view', ViewData(1)).Begin();
    w.Doppelganger('stnd').Object('pane', PaneData(2)).Object('pane', PaneData(3));
    w.End();
    LDataStream stream = w.Finish();
    std::unique_ptr<LPane> top(UReanimator::ReadObjects(&stream));
    EXPECT_NE(dynamic_cast<StandInPane*>(top->FindPaneByID(2)), nullptr);
    EXPECT_EQ(dynamic_cast<StandInPane*>(top->FindPaneByID(3)), nullptr);
    // The cast above also gives null for a pane that doesn't exist, so this check is needed to
    // show that pane 3 was made, as a plain pane.
    ASSERT_NE(top->FindPaneByID(3), nullptr);
}

TEST_F(ReanimatorTest, UnregisteredObjectsAreSkippedWithTheirContents)
{
    ViewStreamWriter w;
    w.Object('view', ViewData(1)).Begin();
    // Pane 3 has a registered class, but it sits in the sub-list of an unknown object and must be
    // passed over with it. Reading has to resume exactly behind that list for pane 4 to land in
    // view 1.
    w.Object('zzzz', ViewData(2)).Begin().Object('npan', PaneData(3)).End();
    w.Object('npan', PaneData(4));
    w.End();
    LDataStream stream = w.Finish();
    std::unique_ptr<LPane> top(UReanimator::ReadObjects(&stream));
    EXPECT_EQ(top->FindPaneByID(2), nullptr);
    EXPECT_EQ(top->FindPaneByID(3), nullptr);
    ASSERT_NE(top->FindPaneByID(4), nullptr);
    EXPECT_EQ(top->FindPaneByID(4)->GetSuperView(), top.get());
    EXPECT_EQ(gFinished, (std::vector<std::string>{"pane 4"}));  // nothing skipped was made
}

TEST_F(ReanimatorTest, AttachmentsGoToTheObjectReadBeforeThemWhenTheyAskForAHost)
{
    // Builds the bytes NotingAttachment reads, with the tag last. The host flag decides whether
    // the attachment asks to be added to an object.
    auto attachment = [](int16_t tag, bool host) {
        return ByteWriter().Attachment(msg_AnyMessage, true, host).I16(tag);
    };
    ViewStreamWriter w;
    w.Object('view', ViewData(1)).Begin();
    w.Object('natt', attachment(10, true));                             // first inside: the view
    w.Object('pane', PaneData(2)).Object('natt', attachment(20, true));  // the pane before it
    w.Object('natt', attachment(30, false));                            // no host: not kept
    w.End();
    w.Object('natt', attachment(40, true));  // after '}sub': the view whose list closed
    LDataStream stream = w.Finish();
    std::unique_ptr<LPane> top(UReanimator::ReadObjects(&stream));
    // These are the attachments tagged 10 and 40. Tag 20 went to pane 2, and tag 30 asked for no
    // host.
    EXPECT_EQ(top->CountAttachments(), 2);
    EXPECT_EQ(top->FindPaneByID(2)->CountAttachments(), 1);
}

TEST_F(ReanimatorTest, EndOfSubListPutsTheDefaultCommanderBack)
{
    LCommander outer(nullptr);
    // A commander other than null is the default before reading, so the test can tell a default
    // that was put back from one that was merely cleared.
    LCommander::SetDefaultCommander(&outer);
    ViewStreamWriter w;
    w.Object('view', ViewData(1)).Begin();
    w.Object('nvew', ViewData(2)).Begin().Object('cmdp', PaneData(3)).End();
    w.Object('cmdp', PaneData(4));
    w.End();
    LDataStream stream = w.Finish();
    // SetUp doesn't clear this vector, so entries from another test could remain.
    gCommandersSeen.clear();
    std::unique_ptr<LPane> top(UReanimator::ReadObjects(&stream));
    // A cast across from the pane side to the commander side, possible because NotingView derives
    // from both. The address may differ from that of the pane.
    auto* inner = dynamic_cast<LCommander*>(top->FindPaneByID(2));
    ASSERT_NE(inner, nullptr);
    // Inside the commander view's list it is the default; after the list the outer one again.
    EXPECT_EQ(gCommandersSeen, (std::vector<LCommander*>{inner, &outer}));
    EXPECT_EQ(LCommander::GetDefaultCommander(), &outer);
    // The commander lives on this test's stack, so the default must stop pointing at it before the
    // function returns.
    LCommander::SetDefaultCommander(nullptr);
}

TEST_F(ReanimatorTest, ControlImplementationsAreMadeByTheirIDAndNeverStandAlone)
{
    class Imp : public LControlImp {
    public:
        enum : uint32_t { class_ID = 'timp' };
        explicit Imp(LStream* stream) : LControlImp(stream) {}
    };
    URegistrar::Register<Imp>();
    std::unique_ptr<LControlImp> imp(URegistrar::CreateControlImp('timp', nullptr));
    EXPECT_NE(dynamic_cast<Imp*>(imp.get()), nullptr);
    // Each create call accepts only its own kind of class: an ID registered for a control
    // implementation gives no pane, and the ID of a pane gives no implementation.
    EXPECT_EQ(URegistrar::CreatePane('timp', nullptr), nullptr);  // not a pane class
    EXPECT_EQ(URegistrar::CreateControlImp('pane', nullptr), nullptr);

    ViewStreamWriter w;
    w.Object('view', ViewData(1)).Begin().Object('timp', ByteWriter()).End();
    LDataStream stream = w.Finish();
    try {
        // The read is expected to throw, so the delete matters only when it doesn't, and the
        // failure below is then recorded.
        delete UReanimator::ReadObjects(&stream);
        ADD_FAILURE();
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
    }
}

TEST_F(ReanimatorTest, ListenerLinksToTheBroadcastersTheListNames)
{
    ViewStreamWriter w;
    w.Object('view', ViewData(1)).Begin();
    // Panes 21 and 22 can broadcast, while pane 11 is a plain pane without that ability.
    w.Object('bpan', PaneData(21)).Object('bpan', PaneData(22)).Object('pane', PaneData(11));
    w.End();
    LDataStream stream = w.Finish();
    std::unique_ptr<LPane> top(UReanimator::ReadObjects(&stream));
    auto* view = dynamic_cast<LView*>(top.get());
    Ear ear;
    UReanimator::LinkListenerToControls(&ear, view, 128);
    UReanimator::LinkListenerToControls(&ear, view, 128);  // once only
    auto* first = dynamic_cast<LBroadcaster*>(top->FindPaneByID(21));
    auto* second = dynamic_cast<LBroadcaster*>(top->FindPaneByID(22));
    EXPECT_TRUE(first->HasListener(&ear));
    EXPECT_TRUE(second->HasListener(&ear));
    // A list shorter than its count links what it names; a missing list raises.
    Ear other;
    // List 129 gives a link to pane 21 but none to pane 22. The shortage by itself raises nothing,
    // in contrast to the absent list 31999.
    UReanimator::LinkListenerToControls(&other, view, 129);
    EXPECT_TRUE(first->HasListener(&other));
    EXPECT_FALSE(second->HasListener(&other));
    try {
        UReanimator::LinkListenerToControls(&other, view, 31999);
        ADD_FAILURE();
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
    }
}

namespace {
class Idler : public LPeriodical {
public:
    void SpendTime(const EventRecord&) override {}
};
}  // namespace

TEST_F(ReanimatorTest, DisposingTheStaticsEmptiesRegistryAndQueues)
{
    Idler idler, repeater;
    idler.StartIdling();
    repeater.StartRepeating();
    // The registry must hold something beforehand, or the zero count after disposal would prove
    // nothing.
    ASSERT_GT(URegistrar::CountClasses(), 0);
    DisposeFrameworkStatics();
    EXPECT_EQ(URegistrar::CountClasses(), 0);
    EXPECT_FALSE(URegistrar::IsRegistered('pane'));
    EXPECT_EQ(LPeriodical::CountIdlers(), 0);
    EXPECT_EQ(LPeriodical::CountRepeaters(), 0);
    // The Idler object itself still exists after disposal; only its place in the queue is gone,
    // and it reports so.
    EXPECT_FALSE(idler.IsIdling());
    // The next run registers from nothing; a class registered again gets the new creator.
    URegistrar::Register<LPane>();
    // The ID is registered a second time with a creator that makes a StandInPane, so the type of
    // the pane made tells which creator was used. The count of 1 at the end shows that the entry
    // was replaced and not added.
    URegistrar::RegisterClass('pane', ClassCreatorFunc([](LStream* s) -> LPane* { return new StandInPane(s); }));
    ByteWriter data = PaneData(5);
    LDataStream stream = StreamOf(data);
    std::unique_ptr<LPane> made(URegistrar::CreatePane('pane', &stream));
    EXPECT_NE(dynamic_cast<StandInPane*>(made.get()), nullptr);
    EXPECT_EQ(URegistrar::CountClasses(), 1);
}
