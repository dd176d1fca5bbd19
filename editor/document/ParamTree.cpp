/*
 * Implements the tree of parameter pages behind a keyframe list: tabs hold rows and further tabs,
 * and each row holds one curve. Tabs own their children, while the keyframe list is only borrowed
 * and may be null. Reading goes from ReadNode to ReadRecord, which checks depth and version and
 * calls the node's ReadFields, which in turn calls ReadRecord for the children; the WriteNode
 * methods write the same order. A tab or row writes its tag itself, but whoever reads must take
 * the tag off the stream before calling the node. The track actions reach all this through a table
 * of functions, set by InstallParamTreeLinks.
 */
#include "editor/document/ParamTree.h"
#include "base/Stream.h"
#include "engine/BaseTrack.h"
#include "engine/KeyFrameList.h"
#include "engine/ParamDescription.h"
#include "engine/TrackAction.h"
#include "port/LException.h"
#include "port/StringHelpers.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The smallest tab record after its tag: version, node record, empty name, no children.
constexpr int32_t kMinChildBytes = 4 + 2 + 4 + 1 + 2;

// Without a list the type comes from the shared description table.
uint8_t TypeOf(const KeyFrameList* list, int32_t code)
{
    return list != nullptr ? list->GetType(code) : ParamDescriptionTable::Instance().Get(code).type;
}

// An error already on the stream is kept, so the first cause is the one reported.
void Refuse(Stream& stream)
{
    if (stream.GetError() == noErr)
        stream.SetError(paramErr);
}

}  // namespace

// ---- ParamTreeNode ----

ParamTreeNode::ParamTreeNode(KeyFrameList* ownerList) : mOwnerList(ownerList)
{
    mFlags = kNewNodeFlags;
}

ParamTreeNode::~ParamTreeNode() = default;

int16_t ParamTreeNode::ReadNode(Stream& stream)
{
    return ReadRecord(stream, 0);
}

// Answers kRecordVersion on success and 0 on failure; callers compare with exactly that.
int16_t ParamTreeNode::ReadRecord(Stream& stream, int depth)
{
    // Tabs nest by recursion, so the limit keeps a file with endless nesting from using up the
    // stack.
    if (depth > kMaxDepth) {
        Refuse(stream);
        return 0;
    }
    StreamVersionGuard guard(stream, kRecordVersion);
    if (!guard.IsAccepted())
        return 0;
    RenderTreeNode::ReadStream(stream);
    // ReadFields can fail with the stream still in order, for instance on an unknown tag. Refuse
    // then sets paramErr, so the failure also shows on the stream.
    if (stream.GetError() != noErr || !ReadFields(stream, depth) || stream.GetError() != noErr) {
        Refuse(stream);
        return 0;
    }
    return kRecordVersion;
}

void ParamTreeNode::WriteHeader(Stream& stream)
{
    stream.WriteInt16(kRecordVersion);
    RenderTreeNode::WriteStream(stream);
}

// ---- ParamCurveNode ----

ParamCurveNode::ParamCurveNode(KeyFrameList* ownerList, int32_t kind) : ParamTreeNode(ownerList), mKind(kind) {}

void ParamCurveNode::GetName(Str255 out)
{
    GetIndexedString(kNameList, int16_t(mKind), out, 255);
}

void ParamCurveNode::WriteNode(Stream& stream)
{
    WriteHeader(stream);
    stream.WriteInt32(mKind);
    stream.WriteInt32(mSetting);
}

bool ParamCurveNode::ReadFields(Stream& stream, int)
{
    // Read into locals first, so a short stream leaves the node's kind and setting as they were.
    int32_t kind = 0, setting = 0;
    if (stream.ReadInt32(kind) != noErr || stream.ReadInt32(setting) != noErr)
        return false;
    mKind = kind;
    mSetting = setting;
    return true;
}

// ---- ParamNode ----

ParamNode::ParamNode(KeyFrameList* ownerList, int32_t code)
    : ParamTreeNode(ownerList), mCode(code), mCurve(ownerList, 1)
{
}

int32_t ParamNode::GetViewPPobID()
{
    return TypeOf(mOwnerList, mCode) == kParamColor ? kColorViewId : kViewId;
}

RenderTreeNode* ParamNode::GetChild(int16_t i)
{
    // The curve is a member of the row, not a separate allocation, so the pointer lasts as long as
    // the row and must not be deleted.
    return i == 1 ? &mCurve : nullptr;
}

void ParamNode::GetName(Str255 out)
{
    out[0] = 0;
    // String lists count from 1 and codes from 0, so code 4 is string 5. The upper bound keeps
    // code + 1 within 16 bits; outside the range the name stays empty.
    if (mCode >= 0 && mCode < INT16_MAX)
        GetIndexedString(kNameList, int16_t(mCode + 1), out, 255);
}

EffectTrackList* ParamNode::GetTrackList()
{
    BaseTrack* track = mOwnerList != nullptr ? mOwnerList->GetOwningTrack() : nullptr;
    return track != nullptr ? track->GetParentList() : nullptr;
}

void ParamNode::ResetKeyFrames()
{
    if (mOwnerList == nullptr)
        return;
    // With keyframes selected only those are reset; otherwise the parameter is reset as a whole.
    if (mOwnerList->HasSelection() != 0)
        mOwnerList->ResetSelected(mCode);
    else
        mOwnerList->ResetParam(mCode);
}

bool ParamNode::CanPaste(int32_t index, OSType scrap)
{
    return index == -1 && scrap == kKeyFrameScrap;
}

void ParamNode::Paste(int32_t index, OSType scrap, Handle data)
{
    if (!CanPaste(index, scrap) || mOwnerList == nullptr)
        return;
    SetSelected(true);
    mOwnerList->PasteKeyFramesFromHandle(data, mCode);
}

OSType ParamNode::Copy(Handle& data)
{
    // The handle is filled only when keyframes are selected. The kParamScrap answer leaves it
    // untouched, so callers must look at the type before using the data.
    if (!IsSelected())
        return kNoScrap;
    if (mOwnerList != nullptr && mOwnerList->HasSelection() != 0)
        return mOwnerList->CopyKeyFramesToHandle(&data, mCode);
    return kParamScrap;
}

bool ParamNode::DeleteSelection(bool)
{
    // Acts on the selected keyframes for this parameter; the row itself stays in the tree, and the
    // answer is false in every case.
    if (IsSelected() && !HasFlag(kProtected) && mOwnerList != nullptr && mOwnerList->HasSelection() != 0)
        mOwnerList->DeleteSelected(mCode);
    return false;
}

void ParamNode::WriteNode(Stream& stream)
{
    stream.WriteOSType(kParamTag);
    WriteHeader(stream);
    stream.WriteInt32(mCode);
    // The curve gets no tag: a row has exactly one, and ReadFields reads it straight into the
    // member.
    mCurve.WriteNode(stream);
}

bool ParamNode::ReadFields(Stream& stream, int depth)
{
    int32_t code = 0;
    if (stream.ReadInt32(code) != noErr)
        return false;
    mCode = code;
    return mCurve.ReadRecord(stream, depth + 1) == kRecordVersion;
}

// ---- ParamTabNode ----

ParamTabNode::ParamTabNode(KeyFrameList* ownerList, int16_t tabNumber) : ParamTabNode(ownerList, tabNumber, kTabNameList)
{
}

ParamTabNode::ParamTabNode(KeyFrameList* ownerList, int16_t item, int16_t listId) : ParamTreeNode(ownerList)
{
    GetIndexedString(listId, item, mName, 255);
}

ParamTabNode::ParamTabNode(KeyFrameList* ownerList, ConstStr255Param name) : ParamTreeNode(ownerList)
{
    // The first byte of a Pascal string is its length, so a name of 3 characters takes 4 bytes.
    if (name != nullptr)
        std::memcpy(mName, name, size_t(name[0]) + 1);
}

ParamTabNode::~ParamTabNode()
{
    for (ParamTreeNode* child : mChildren)
        delete child;
}

void ParamTabNode::AddChild(ParamTreeNode* child)
{
    if (child == nullptr)
        return;
    // The tab owns the child from the moment of the call: if the vector can't grow, the child is
    // deleted before the exception goes on. Callers must not delete it in either case.
    try {
        mChildren.push_back(child);
    } catch (...) {
        delete child;
        throw;
    }
}

ParamTreeNode* ParamTabNode::GetOwnChild(int32_t i) const
{
    return i >= 1 && i <= CountOwnChildren() ? mChildren[size_t(i - 1)] : nullptr;
}

ParamTabNode* ParamTabNode::ChosenPanel() const
{
    const int32_t value = mOwnerList != nullptr ? mOwnerList->GetActionParam(mSelectorId) : 0;
    // The popup numbers only the panels, whatever rows stand before the box on the page. A value
    // naming no panel (a hand-edited setting) shows none.
    int32_t panel = 0;
    // The value counts from 0 and rows don't count. With a row, panel A, a row and panel B as
    // children, value 1 passes A as number 0 and returns B.
    for (ParamTreeNode* child : mChildren)
        if (auto* tab = dynamic_cast<ParamTabNode*>(child))
            if (panel++ == value)
                return tab;
    return nullptr;
}

int32_t ParamTabNode::CountOwnRows() const
{
    int32_t rows = 0;
    for (ParamTreeNode* child : mChildren)
        if (dynamic_cast<ParamTabNode*>(child) == nullptr)
            ++rows;
    return rows;
}

ParamTreeNode* ParamTabNode::GetOwnRow(int32_t i) const
{
    // The count goes down only for children that aren't tabs, because && skips the decrement for a
    // tab. An i below 1 never reaches 0 and gives null.
    for (ParamTreeNode* child : mChildren)
        if (dynamic_cast<ParamTabNode*>(child) == nullptr && --i == 0)
            return child;
    return nullptr;
}

int16_t ParamTabNode::CountChildren()
{
    int32_t count = CountOwnChildren();
    // A selector of 0 means a plain tab, whose children all count. Otherwise the panels themselves
    // aren't counted, only the rows beside them and the content of the chosen one: 2 rows and a
    // panel of 3 make 5.
    if (mSelectorId != 0) {
        const ParamTabNode* panel = ChosenPanel();
        count = CountOwnRows() + (panel != nullptr ? panel->CountOwnChildren() : 0);
    }
    // A tab read from a file may hold more children than a row number reaches.
    return int16_t(std::min<int32_t>(count, INT16_MAX));
}

RenderTreeNode* ParamTabNode::GetChild(int16_t i)
{
    if (mSelectorId == 0)
        return GetOwnChild(i);
    // The page's own rows keep their places whichever panel is chosen; the panel's rows follow.
    const int32_t rows = CountOwnRows();
    if (i <= rows)
        return i >= 1 ? GetOwnRow(i) : nullptr;
    // With 2 own rows, i = 4 is the panel's second child. This numbering has to agree with
    // CountChildren.
    const ParamTabNode* panel = ChosenPanel();
    return panel != nullptr ? panel->GetOwnChild(i - rows) : nullptr;
}

void ParamTabNode::GetName(Str255 out)
{
    std::memcpy(out, mName, size_t(mName[0]) + 1);
}

int32_t ParamTabNode::FindParamOfType(uint8_t type) const
{
    for (ParamTreeNode* child : mChildren) {
        if (ParamNode* row = dynamic_cast<ParamNode*>(child)) {
            if (TypeOf(row->GetOwnerList(), row->GetCode()) == type)
                return row->GetCode();
        } else if (ParamTabNode* tab = dynamic_cast<ParamTabNode*>(child)) {
            return tab->FindParamOfType(type);
        }
    }
    return kNoParam;
}

int32_t ParamTabNode::FindHorizontalParam() const
{
    return FindParamOfType(kParamHorzCoord);
}

int32_t ParamTabNode::FindVerticalParam() const
{
    return FindParamOfType(kParamVertCoord);
}

void ParamTabNode::WriteNode(Stream& stream)
{
    stream.WriteOSType(kTabTag);
    WriteHeader(stream);
    stream.WritePString(mName);
    stream.WriteUInt16(uint16_t(mChildren.size()));
    for (ParamTreeNode* child : mChildren)
        child->WriteNode(stream);
}

bool ParamTabNode::ReadFields(Stream& stream, int depth)
{
    Str255 name = {0};
    uint16_t count = 0;
    if (stream.ReadPString(name) != noErr || stream.ReadUInt16(count) != noErr)
        return false;
    // From here on the node is changed even if a later record fails; children read by then stay in
    // the tab and are freed with it.
    std::memcpy(mName, name, size_t(name[0]) + 1);
    // The count is outside input: a stream too short for that many records is refused at once.
    if (!stream.CheckCount(count, kMinChildBytes))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        OSType tag = 0;
        if (stream.ReadOSType(tag) != noErr)
            return false;
        // The new node starts with a placeholder name or code, which its own ReadFields replaces.
        ParamTreeNode* child = nullptr;
        if (tag == kTabTag)
            child = new ParamTabNode(mOwnerList, int16_t(1));
        else if (tag == kParamTag)
            child = new ParamNode(mOwnerList, kNoParam);
        else
            return false;
        // Added before it is read, so that the tab already owns the child and frees it if the read
        // fails or throws.
        AddChild(child);
        if (child->ReadRecord(stream, depth + 1) != kRecordVersion)
            return false;
    }
    return true;
}

// ---- Links for the track actions ----

namespace {

// The null entry is the page builder, filled in by InstallParamTreeLinks.
ParamTreeLinks gLinks = {
    [](KeyFrameList* list, int16_t tabNumber) -> RenderTreeNode* { return new ParamTabNode(list, tabNumber); },
    nullptr,
    [](RenderTreeNode* node, Stream& stream) -> int16_t {
        // A node that isn't part of such a tree reads nothing and answers 0, the same as a failed
        // read.
        ParamTreeNode* tree = dynamic_cast<ParamTreeNode*>(node);
        return tree != nullptr ? tree->ReadNode(stream) : int16_t(0);
    },
    [](RenderTreeNode* node, Stream& stream) {
        // For any other node, null included, a code for "no tree" is written where the tag would
        // stand, so the stream still has something in that place.
        if (ParamTreeNode* tree = dynamic_cast<ParamTreeNode*>(node))
            tree->WriteNode(stream);
        else
            stream.WriteOSType(TrackAction::kNoTreeCode);
    },
};

}  // namespace

void InstallParamTreeLinks(ParamPagesBuilder buildPages)
{
    // The builder is set before the table is handed over. The table is static, so the pointer
    // stays valid, and a second call simply replaces the builder.
    gLinks.buildPages = buildPages;
    TrackAction::SetParamTreeLinks(&gLinks);
}
