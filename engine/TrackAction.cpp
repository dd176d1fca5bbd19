/*
 * Saves and restores an action's byte value, settings and parameter tree, and builds the tree when
 * first asked for. Work on trees goes through one table of function pointers shared by all
 * actions, and each pointer is tested before it is called. The table has to be installed before a
 * block holding a tree is read.
 */
#include "engine/TrackAction.h"
#include "engine/BaseTrack.h"
#include "engine/KeyFrameList.h"
#include "engine/RenderTreeNode.h"
#include "base/Stream.h"
#include "port/StringHelpers.h"
#include <cstring>

namespace {

const ParamTreeLinks* sTreeLinks = nullptr;

}  // namespace

void TrackAction::SetParamTreeLinks(const ParamTreeLinks* links)
{
    // The pointer is kept, not a copy of the table, so the table must outlive its use here.
    sTreeLinks = links;
}

const ParamTreeLinks* TrackAction::GetParamTreeLinks()
{
    return sTreeLinks;
}

TrackAction::TrackAction(Stream* stream, BaseTrack* owner) : mOwner(owner)
{
    // Reads the base block only: during construction a virtual call would not reach a subclass's
    // override either.
    if (stream != nullptr)
        TrackAction::ReadStream(*stream);
}

TrackAction::~TrackAction()
{
    delete mParamTree;
}

void TrackAction::ResetParams()
{
    mParams.Clear();
}

void TrackAction::Render() {}

int16_t TrackAction::GetParamPagesID()
{
    return 0;
}

KeyFrameList* TrackAction::GetKeyFrameList() const
{
    return mOwner != nullptr ? mOwner->GetKeyFrameList() : nullptr;
}

RenderTreeNode* TrackAction::GetParamTree()
{
    if (mParamTree != nullptr || sTreeLinks == nullptr)
        return mParamTree;
    const int16_t pages = GetParamPagesID();
    // If the link needed is null the tree stays null, and the next call tries again.
    if (pages != 0 && sTreeLinks->buildPages != nullptr)
        mParamTree = sTreeLinks->buildPages(pages, GetKeyFrameList());
    else if (pages == 0 && sTreeLinks->newTab != nullptr)
        mParamTree = sTreeLinks->newTab(GetKeyFrameList(), 1);
    return mParamTree;
}

void TrackAction::GetName(Str255 out)
{
    static const char kNone[] = "None";
    out[0] = uint8_t(sizeof(kNone) - 1);
    std::memcpy(out + 1, kNone, sizeof(kNone) - 1);
}

void TrackAction::ReadStream(Stream& stream)
{
    StreamVersionGuard guard(stream, kVersion);
    if (!guard.IsAccepted())
        return;
    const int16_t version = guard.GetVersion();
    int8_t value = 0;
    if (stream.ReadInt8(value) != noErr)
        return;
    mByteValue = value;
    if (version == 1) {
        uint8_t name[16] = {0};
        ReadFixedName16(stream, name);
        if (stream.GetError() != noErr)
            return;
        // A byte of 65 at index 2 becomes setting 10002 with value 65; zero bytes are stored too.
        for (uint32_t i = 0; i < 16; ++i)
            mParams.Insert(IdRegistry::FirstId + i, int32_t(name[i]));
    } else {
        ReadIdRegistry(stream, mParams);
        if (stream.GetError() != noErr)
            return;
    }
    if (version < 3)
        return;
    OSType code = 0;
    if (stream.ReadOSType(code) != noErr || code != kTreeCode)
        return;
    delete mParamTree;
    // Cleared at once, since the return below would otherwise leave the destructor a pointer
    // already deleted.
    mParamTree = nullptr;
    if (sTreeLinks == nullptr || sTreeLinks->newTab == nullptr || sTreeLinks->readNode == nullptr) {
        // The tree record cannot be measured here: stop rather than read its bytes as what follows.
        stream.SetError(paramErr);
        return;
    }
    RenderTreeNode* tree = sTreeLinks->newTab(GetKeyFrameList(), 1);
    // A tree whose record was not fully read is dropped, so a later GetParamTree builds a new one.
    if (tree != nullptr && sTreeLinks->readNode(tree, stream) != 1) {
        delete tree;
        tree = nullptr;
    }
    mParamTree = tree;
}

void TrackAction::WriteStream(Stream& stream)
{
    stream.WriteInt16(kVersion);
    stream.WriteInt8(mByteValue);
    WriteIdRegistry(stream, mParams);
    if (mParamTree != nullptr && sTreeLinks != nullptr && sTreeLinks->writeNode != nullptr)
        sTreeLinks->writeNode(mParamTree, stream);
    else
        stream.WriteOSType(kNoTreeCode);
}
