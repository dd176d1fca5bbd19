/*
 * Checks the parameter tree that a track action keeps: its saved bytes, the refusal of bad
 * records, the copying of keyframes, the search for parameters and the choice of panels by an
 * option. Expected and damaged records are put together by hand with Fields, then compared with
 * what the nodes write or fed to them through a big-endian stream. The fixture makes an effect
 * first and takes a key frame list, on which SampleTree and most other nodes are built. The last
 * two groups of checks work through the filter track's own action, since the option value and the
 * saved tree live there.
 */
#include "engine/FilterTrack.h"
#include "engine/TrackAction.h"
#include "hosts/EngineServices.h"
#include "tests/editor/EditorFixture.h"
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Big-endian fields written by hand, apart from the engine's streams.
struct Fields {
    // Keeps the low eight bits of the value. Each call returns the object itself, so a record can
    // be written as one chain.
    Fields& I8(int v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    // High byte first: 60000 is written as EA 60.
    Fields& I16(int v) { return I8(v >> 8).I8(v); }
    Fields& I32(int64_t v) { return I16(int(v >> 16)).I16(int(v)); }
    // Reads exactly four characters, so the text passed must have at least that many.
    Fields& Tag(const char* code) { return I8(code[0]).I8(code[1]).I8(code[2]).I8(code[3]); }
    // A length byte, then the text without its terminator: "Top" becomes 03 54 6F 70.
    Fields& Name(const char* text)
    {
        I8(int(std::strlen(text)));
        for (const char* c = text; *c != 0; ++c)
            I8(*c);
        return *this;
    }
    // Version 1 and the node record.
    Fields& Head(int flags) { return I16(1).I16(1).I16(flags); }
    // A row takes 28 bytes. The flags given go into the first header, while the second header
    // keeps 0x18, so selecting a row changes a single byte of its record.
    Fields& Row(int code, int flags = 0x18) { return Tag("pnod").Head(flags).I32(code).Head(0x18).I32(1).I32(100); }
    Bytes bytes;
};

std::string NameOf(RenderTreeNode& node)
{
    Str255 name;
    node.GetName(name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Pascal strings with the length written by hand. A hex escape takes in every hex digit that
// follows, so a name starting with a digit or with A to F would need its literal split after the
// length.
const unsigned char kTop[] = "\x03Top";
const unsigned char kIn[] = "\x02In";

class ParamTreeTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        MakeFixtureEffect();
        list = Keys({2});
    }

    // "Top": Position X, Position Y (selected), and tab "In" holding Position Z.
    std::unique_ptr<ParamTabNode> SampleTree()
    {
        // The unique_ptr holds the root alone. The children are handed to AddChild as raw pointers
        // and are not deleted by the test.
        std::unique_ptr<ParamTabNode> top(new ParamTabNode(list, kTop));
        top->AddChild(new ParamNode(list, 4));
        ParamNode* y = new ParamNode(list, 5);
        // 0x19 is the ordinary 0x18 with the lowest bit set. Having one row differ shows whether
        // flags survive writing and reading.
        y->SetFlags(0x19);
        top->AddChild(y);
        ParamTabNode* in = new ParamTabNode(list, kIn);
        in->AddChild(new ParamNode(list, 20));
        top->AddChild(in);
        return top;
    }

    // Reads a tree record (tag included) into a fresh tab; answers ReadNode's result.
    int16_t ReadTree(const Bytes& bytes, std::unique_ptr<ParamTabNode>& tree, OSErr* error = nullptr)
    {
        tree.reset(new ParamTabNode(list, int16_t(1)));
        StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
        // The tag is read here because ReadNode expects the stream to stand just after it. Any tag
        // other than the tab's answers 0 without calling ReadNode.
        OSType tag = 0;
        in.ReadOSType(tag);
        const int16_t result = tag == ParamTreeNode::kTabTag ? tree->ReadNode(in) : int16_t(0);
        if (error != nullptr)
            *error = in.GetError();
        return result;
    }

    // Borrowed: set in SetUp once the effect exists, and not deleted by this class.
    KeyFrameList* list = nullptr;
};

TEST_F(ParamTreeTest, TreeRecordMatchesTheHandWrittenBytes)
{
    Fields expected;
    // The count covers direct children only: two rows and the tab "In", whose own row follows its
    // header and is counted there.
    expected.Tag("ptab").Head(0x18).Name("Top").I16(3);
    expected.Row(4).Row(5, 0x19);
    expected.Tag("ptab").Head(0x18).Name("In").I16(1).Row(20);
    std::unique_ptr<ParamTabNode> tree = SampleTree();
    const Bytes written = WrittenBytes([&](Stream& out) { tree->WriteNode(out); });
    EXPECT_EQ(written, expected.bytes);

    std::unique_ptr<ParamTabNode> read;
    ASSERT_EQ(ReadTree(written, read), 1);
    // Writing the tree again compares every saved field at once; the checks below then confirm
    // that the values also landed in the right nodes.
    EXPECT_EQ(WrittenBytes([&](Stream& out) { read->WriteNode(out); }), written);
    ASSERT_EQ(read->CountChildren(), 3);
    EXPECT_EQ(NameOf(*read), "Top");
    EXPECT_EQ(static_cast<ParamNode*>(read->GetChild(2))->GetCode(), 5);
    EXPECT_EQ(read->GetChild(2)->GetFlags(), 0x19);
    EXPECT_EQ(NameOf(*read->GetChild(3)), "In");

    // An empty name is a length byte of 0 alone.
    ParamTabNode unnamed(list, reinterpret_cast<const unsigned char*>("\x00"));
    Fields empty;
    empty.Tag("ptab").Head(0x18).I8(0).I16(0);
    EXPECT_EQ(WrittenBytes([&](Stream& out) { unnamed.WriteNode(out); }), empty.bytes);
}

TEST_F(ParamTreeTest, RefusedRecordsDropTheTreeWithoutCrashing)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"version 2", Fields().Tag("ptab").I16(2).I16(1).I16(0x18).Name("T").I16(0).bytes});
    cases.push_back({"node record version 2", Fields().Tag("ptab").I16(1).I16(2).I16(0x18).Name("T").I16(0).bytes});
    cases.push_back({"unknown child tag", Fields().Tag("ptab").Head(0x18).Name("T").I16(1).Tag("xxxx").Head(0x18)
                                              .Name("U").I16(0).bytes});
    // The record promises 60000 children and ends there, so the count cannot be met.
    cases.push_back({"a count the stream cannot hold", Fields().Tag("ptab").Head(0x18).Name("T").I16(60000).bytes});
    // Each level announces one child and the innermost none, so the 10001 records of 13 bytes are
    // complete and well formed. Depth is the one reason to refuse them.
    Fields deep;
    for (int i = 0; i < 10000; ++i)
        deep.Tag("ptab").Head(0x18).I8(0).I16(1);
    deep.Tag("ptab").Head(0x18).I8(0).I16(0);
    cases.push_back({"10000 nested tabs", deep.bytes});
    const Bytes good = WrittenBytes([&](Stream& out) { SampleTree()->WriteNode(out); });
    // The sample record is 115 bytes long. The cuts run from 5, one byte past the tag, to 113 in
    // steps of 3, and the whole record is left out because it would be accepted.
    for (size_t cut = 5; cut < good.size(); cut += 3)
        cases.push_back({"cut short", Bytes(good.begin(), good.begin() + std::ptrdiff_t(cut))});

    for (const Case& c : cases) {
        std::unique_ptr<ParamTabNode> tree;
        OSErr error = noErr;
        // A refusal must show twice, as a result of 0 and as an error on the stream, so that code
        // which looks at just one of them notices it.
        EXPECT_EQ(ReadTree(c.bytes, tree, &error), 0) << c.what << " " << c.bytes.size();
        EXPECT_NE(error, noErr) << c.what << " " << c.bytes.size();
    }
}

TEST_F(ParamTreeTest, TrackActionDropsARefusedTreeAndKeepsAGoodOne)
{
    TrackAction* action = Tracks().GetTrack(1)->GetTrackAction();
    ASSERT_NE(action, nullptr);
    // Puts the nine bytes that come before the tree in an action's record in front of it. The tree
    // keeps its tag, which the action reads itself.
    auto block = [](const Bytes& tree) {
        Fields f;
        f.I16(3).I8(0).I16(1).I32(0);  // version 3, byte value, settings record without entries
        f.bytes.insert(f.bytes.end(), tree.begin(), tree.end());
        return f.bytes;
    };
    const Bytes good = WrittenBytes([&](Stream& out) { SampleTree()->WriteNode(out); });
    Bytes bytes = block(good);
    StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
    action->ReadStream(in);
    ASSERT_NE(action->GetBuiltParamTree(), nullptr);
    EXPECT_EQ(action->GetBuiltParamTree()->CountChildren(), 3);
    // Nothing left over means the action read the tree to its last byte, so whatever follows in a
    // real file would start at the right place.
    EXPECT_EQ(in.GetBytesLeft(), 0);

    Bytes refused = good;
    // Bytes 0 to 3 are the tag and 4 to 5 the version, high byte first, so this turns version 1
    // into 2.
    refused[5] = 2;  // the root's record version
    bytes = block(refused);
    StreamInPointer<BigEndian> again(bytes.data(), int32_t(bytes.size()));
    // The same action still holds the good tree from the first read. A refused record has to clear
    // it, not leave the old one in place.
    action->ReadStream(again);
    EXPECT_EQ(action->GetBuiltParamTree(), nullptr);
}

TEST_F(ParamTreeTest, RowsNameTheirParameterAndViewByType)
{
    ParamNode position(list, 4);
    ParamNode color(list, 13);
    EXPECT_EQ(position.GetViewPPobID(), ParamNode::kViewId);
    EXPECT_EQ(color.GetViewPPobID(), ParamNode::kColorViewId);
    EXPECT_EQ(NameOf(position), "Position X");
    // A row has a single child, its value, so index 2 is already past the end.
    EXPECT_EQ(NameOf(*position.GetChild(1)), "Value");
    EXPECT_EQ(position.GetChild(2), nullptr);
    // The cast picks the constructor that takes a number, which finds the tab's name from it, in
    // place of the one that takes a name.
    ParamTabNode tab(list, int16_t(3));
    EXPECT_EQ(NameOf(tab), "Position");
}

TEST_F(ParamTreeTest, ASelectedRowCopiesTheKeyframesOfItsParameter)
{
    ParamNode row(list, 4);
    row.SetSelected(true);
    Handle data = nullptr;
    // The row is selected but its parameter has no keyframes yet, so the answer is the parameter
    // kind and no handle is made.
    EXPECT_EQ(row.Copy(data), OSType('para'));
    EXPECT_EQ(data, nullptr);

    list->EnsureKeyAt(4, 0.0f, kInterpLinear);
    list->EnsureKeyAt(4, 1.0f, kInterpLinear);
    list->AddKeyFrameAtTime(0.5f);  // selected too, but without the parameter
    for (float t : {0.0f, 0.5f, 1.0f})
        list->SelectAtTime(t, true);
    EXPECT_EQ(row.Copy(data), RenderTreeNode::kKeyFrameScrap);
    ASSERT_NE(data, nullptr);
    KeyFrameList copied(*list, nullptr);
    StreamInHandle<BigEndian> in(data);
    copied.ReadStream(in);
    // Three keyframes are selected, but the one at 0.5 lacks parameter 4, so two are copied.
    EXPECT_EQ(copied.Count(), 2);
    // The handle that Copy fills in belongs to the caller.
    DisposeMemHandle(data);

    // Not selected: nothing, whatever the keyframes.
    row.SetSelected(false);
    list->SelectAtTime(0.0f, false);
    Handle none = nullptr;
    EXPECT_EQ(row.Copy(none), RenderTreeNode::kNoScrap);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ParamTreeTest, HorizontalSearchAnswersFromTheFirstNestedTab)
{
    ParamTabNode outer(list, int16_t(1));
    ParamTabNode* nested = new ParamTabNode(list, int16_t(2));
    nested->AddChild(new ParamNode(list, 3));
    outer.AddChild(nested);
    outer.AddChild(new ParamNode(list, 4));
    // The nested tab comes first and holds nothing horizontal, so its 0 is the answer, although
    // row 4 beside it would match.
    EXPECT_EQ(outer.FindHorizontalParam(), 0);

    ParamTabNode flat(list, int16_t(1));
    flat.AddChild(new ParamNode(list, 3));
    flat.AddChild(new ParamNode(list, 5));
    flat.AddChild(new ParamNode(list, 4));
    // Without nested tabs the search goes on past rows that do not fit: 3 and 5 are passed over
    // and 4 is found last.
    EXPECT_EQ(flat.FindHorizontalParam(), 4);
    EXPECT_EQ(flat.FindVerticalParam(), 5);
}

// A page with two sliders before its option box, the box's panels nested under the page's tab as
// the page builder makes them: the option counts the panels only, and the sliders stay shown.
TEST_F(ParamTreeTest, SelectorChoosesAmongThePanelsAndKeepsThePagesOwnRows)
{
    BaseTrack* filter = Tracks().GetTrack(1);
    // The tab knows its track only through this list. It has to be the filter's own list, or the
    // option values inserted into that filter's action below would not reach the tab.
    KeyFrameList* keys = filter->GetKeyFrameList();
    const int32_t selector = 10010;
    ParamTabNode tab(keys, int16_t(1));
    tab.SetSelectorId(selector);
    tab.AddChild(new ParamNode(keys, 3));
    tab.AddChild(new ParamNode(keys, 4));
    tab.AddChild(new ParamTabNode(keys, int16_t(2)));  // an empty panel
    ParamTabNode* second = new ParamTabNode(keys, int16_t(3));
    second->AddChild(new ParamNode(keys, 5));
    tab.AddChild(second);
    ParamTabNode* third = new ParamTabNode(keys, int16_t(4));
    third->AddChild(new ParamNode(keys, 6));
    third->AddChild(new ParamNode(keys, 7));
    tab.AddChild(third);

    // The value counts panels from 0 and leaves out the two sliders. Value 1 is the second panel,
    // which is the tab's fourth own child, and adds row 5 after rows 3 and 4.
    const struct {
        int32_t value;
        std::vector<int32_t> codes;  // the rows shown, in order
    } cases[] = {
        {0, {3, 4}},
        {1, {3, 4, 5}},
        {2, {3, 4, 6, 7}},
        {3, {3, 4}},  // one past the panels
        {4, {3, 4}},  // the child at this index is a panel, yet there is no fifth panel
        {-1, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        filter->GetTrackAction()->GetParams().Insert(selector, c.value);
        std::vector<int32_t> shown;
        const int16_t count = tab.CountChildren();
        for (int16_t i = 1; i <= count; ++i) {
            auto* row = dynamic_cast<ParamNode*>(tab.GetChild(i));
            // A child that is not a row is recorded as -1, so a panel shown as itself would make
            // the comparison fail.
            shown.push_back(row != nullptr ? row->GetCode() : -1);
        }
        EXPECT_EQ(shown, c.codes);
        EXPECT_EQ(tab.GetChild(0), nullptr);
        // The valid range follows the rows now shown, not the five children the tab owns: with
        // value 2 there are four, and index 5 gives null.
        EXPECT_EQ(tab.GetChild(int16_t(count + 1)), nullptr);
    }

    // Without a selector every child is shown as it stands.
    tab.SetSelectorId(0);
    ASSERT_EQ(tab.CountChildren(), 5);
    EXPECT_EQ(tab.GetChild(4), second);
}

TEST_F(ParamTreeTest, ASavedTreeReadsBackOnceTheEngineIsStarted)
{
    // The links are cleared first so that InstallEngineServices alone can have set them when the
    // tree is read back.
    TrackAction::SetParamTreeLinks(nullptr);
    InstallEngineServices();  // what the engine library runs when it loads
    BaseTrack* filter = Tracks().GetTrack(1);
    ParamTabNode* tree = dynamic_cast<ParamTabNode*>(filter->GetTrackAction()->GetParamTree());
    ASSERT_NE(tree, nullptr);
    tree->AddChild(new ParamNode(filter->GetKeyFrameList(), 3));
    const Bytes saved = EffectBytes();

    // The saved bytes go into a separate context, so the tree found there must come from the
    // stream and not from the effect that was saved.
    EffectContext reread(host, false);
    StreamInPointer<BigEndian> in(saved.data(), int32_t(saved.size()));
    EffectContext::Read(in, reread);
    EXPECT_EQ(in.GetError(), noErr);
    EXPECT_EQ(in.GetBytesLeft(), 0);
    ASSERT_EQ(reread.GetTrackList()->Count(), 3);
    RenderTreeNode* readTree = reread.GetTrackList()->GetTrack(1)->GetTrackAction()->GetBuiltParamTree();
    ASSERT_NE(readTree, nullptr);
    // The one child is the row added before saving.
    EXPECT_EQ(readTree->CountChildren(), 1);
}

}  // namespace
