// Shared by the document and undo tests: an effect on the test host in a set-up call, edited
// through a RenderTree, with a spy on the document's three broadcasters and the editor's change
// flags cleared before each test.
//
// The fixture effect (MakeFixtureEffect), top to bottom:
//   (1) a filter track (the recording filter)
//   (2) a sphere shape track with two channels, (2, 1) and (2, 2)
//   (3) a 3D container holding one shape track, (3, 1)
// Mask and parameter rows are hidden, so a shape track's children are its channels.
#pragma once
#include "base/EditorSeam.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "engine/EffectContext.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrameList.h"
#include "framework/LBroadcaster.h"
#include "shapes/BaseShape.h"
#include "tests/support/OwnResourcesTest.h"
#include "tests/support/RecordingFilter.h"
#include "tests/support/EditorTestHost.h"
#include "tests/support/WrittenBytes.h"
#include <gtest/gtest.h>
#include <utility>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// Records (broadcaster, message) of every broadcast it hears, in order.
class MessageSpy : public LListener {
public:
    void ListenToMessage(MessageT message, void* parameter) override
    {
        heard.push_back(message);
        if ((message == msg_TrackStateChanged || message == msg_FaceLayoutChanged) && parameter != nullptr)
            paths.push_back(*static_cast<const NodePath*>(parameter));
    }
    std::vector<MessageT> Take()
    {
        std::vector<MessageT> taken;
        taken.swap(heard);
        return taken;
    }
    int CountOf(MessageT message) const
    {
        int n = 0;
        for (MessageT m : heard)
            n += m == message ? 1 : 0;
        return n;
    }
    std::vector<MessageT> heard;
    std::vector<NodePath> paths;
};

class EditorFixture : public OwnResourcesTest {
protected:
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        InstallParamTreeLinks();
        host.SetFrameCountForTest(100);
        host.GetUserPrefs().showMaskTracks = 0;
        host.GetUserPrefs().showTransformTracks = 0;
        context.reset(new EffectContext(host, false));
        document.reset(new RenderTree(context.get()));
        document->AddListener(&spy);
        document->GetShepherd().AddListener(&spy);
        document->GetArchitect().AddListener(&spy);
        EditorSettingsModified = 0;
        EditorDocumentChanged = 0;
    }
    void TearDown() override
    {
        document.reset();
        context.reset();
        EditorSettingsModified = 0;
        EditorDocumentChanged = 0;
        OwnResourcesTest::TearDown();
    }

    EffectTrackList& Tracks() { return *context->GetTrackList(); }
    RenderTree& Doc() { return *document; }
    KeyFrameShepherd& Shepherd() { return document->GetShepherd(); }
    TrackArchitect& Architect() { return document->GetArchitect(); }

    void MakeFixtureEffect()
    {
        Tracks().CreateTrack('filt', RecordingFilter::kNumber, 1);
        EffectTrack* sphere = static_cast<EffectTrack*>(Tracks().CreateTrack('shap', kShapeSphere, 2));
        sphere->GetShape()->SetSingleFace(false);
        BaseTrack* container = Tracks().CreateTrack('cont', 0, 3);
        container->GetTrackList()->CreateTrack('shap', kShapeFlat, 1);
        Doc().DeselectAll(false);
        for (int32_t i = 1; i <= 3; ++i)
            Node({i})->SetFlag(RenderTreeNode::kExpanded, false);
        spy.Take();
    }

    RenderTreeNode* Node(const NodePath& path) { return Doc().FindNodeByPath(path); }
    KeyFrameList* Keys(const NodePath& path) { return Shepherd().KeyFrameListForPath(path); }

    // The whole effect as its settings stream.
    Bytes EffectBytes()
    {
        return WrittenBytes([this](Stream& out) { EffectContext::Write(out, *context); });
    }
    Bytes KeyBytes(const NodePath& path)
    {
        return WrittenBytes([&](Stream& out) { Keys(path)->WriteStream(out); });
    }

    EditorTestHost host;
    TestFilterCatalogue catalogue;
    std::unique_ptr<EffectContext> context;
    std::unique_ptr<RenderTree> document;
    MessageSpy spy;
};
