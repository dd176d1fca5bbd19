// The rows under which the timeline shows a track's animated parameters: tabs (ParamTabNode) hold
// parameter rows (ParamNode) and further tabs; each parameter row holds one curve row
// (ParamCurveNode). All nodes of one tree share the keyframe list of the track whose parameters
// they show, and the document addresses them by path like any other node.
//
// Records (big-endian, inside the track action's parameter block):
//   tab:       'ptab', int16 1, node record (int16 1, int16 flags), name (length byte + bytes),
//              uint16 child count, then each child's record ('ptab' or 'pnod' first)
//   parameter: 'pnod', int16 1, node record, int32 code, then its curve record
//   curve:     int16 1, node record, int32 kind, int32 setting
// A tab's selector id is not saved: a tab read back is a plain tab.
#pragma once
#include "engine/RenderTreeNode.h"
#include "port/MacTypes.h"
#include <cstdint>
#include <vector>

class KeyFrameList;
class Stream;

class ParamTreeNode : public RenderTreeNode {
public:
    static constexpr int16_t kRecordVersion = 1;
    static constexpr OSType kTabTag = 'ptab';
    static constexpr OSType kParamTag = 'pnod';
    // Tabs nest a few levels deep; a record nested deeper than this is refused.
    static constexpr int kMaxDepth = 64;

    explicit ParamTreeNode(KeyFrameList* ownerList);
    ~ParamTreeNode() override;

    // Reads the rest of the node's record (its tag was read by whoever made the node). Answers the
    // record version (1), or 0 when the record is refused: another version, an unknown child tag,
    // nesting past kMaxDepth, or a stream error. A refusal leaves the stream's error word set, so
    // that the reader around stops too; the caller drops the whole tree.
    int16_t ReadNode(Stream& stream);
    virtual void WriteNode(Stream& stream) = 0;

    KeyFrameList* GetKeyFrameList() override { return mOwnerList; }
    bool CanRename() override { return true; }
    KeyFrameList* GetOwnerList() const { return mOwnerList; }

protected:
    friend class ParamTabNode;
    friend class ParamNode;
    // The node's own fields after the node record; false when they cannot be read.
    virtual bool ReadFields(Stream& stream, int depth) = 0;
    int16_t ReadRecord(Stream& stream, int depth);
    void WriteHeader(Stream& stream);

    KeyFrameList* mOwnerList;
};

class ParamCurveNode : public ParamTreeNode {
public:
    static constexpr int32_t kViewId = 12160;
    static constexpr int16_t kNameList = 570;  // 1 "Value", 2 "Velocity"
    static constexpr int32_t kInitialSetting = 100;

    ParamCurveNode(KeyFrameList* ownerList, int32_t kind);

    int32_t GetViewPPobID() override { return kViewId; }
    int16_t CountChildren() override { return 0; }
    RenderTreeNode* GetChild(int16_t) override { return nullptr; }
    void GetName(Str255 out) override;
    void WriteNode(Stream& stream) override;

    int32_t GetKind() const { return mKind; }
    // Written and read with the node; the curve views read it as the row height.
    int32_t GetSetting() const { return mSetting; }
    void SetSetting(int32_t setting) { mSetting = setting; }

protected:
    bool ReadFields(Stream& stream, int depth) override;

private:
    int32_t mKind;
    int32_t mSetting = kInitialSetting;
};

class ParamNode : public ParamTreeNode {
public:
    static constexpr int32_t kViewId = 12140;
    static constexpr int32_t kColorViewId = 12150;
    static constexpr int16_t kNameList = 600;  // item code + 1

    ParamNode(KeyFrameList* ownerList, int32_t code);

    int32_t GetViewPPobID() override;
    int16_t CountChildren() override { return 1; }
    RenderTreeNode* GetChild(int16_t i) override;
    void GetName(Str255 out) override;
    // The list that holds the owning track.
    EffectTrackList* GetTrackList() override;
    void ResetKeyFrames() override;
    bool IsSelectable() override { return true; }
    bool CanPaste(int32_t index, OSType scrap) override;
    // Pastes the keyframes for this parameter only, selecting the row.
    void Paste(int32_t index, OSType scrap, Handle data) override;
    // A selected row stands for the keyframes of its parameter: the selected keyframes holding it
    // ('ZEkf'), or 'para' with nothing written when no keyframe is selected.
    OSType Copy(Handle& data) override;
    // Removes the parameter from the selected keyframes; never asks to be removed.
    bool DeleteSelection(bool selectParent) override;
    void WriteNode(Stream& stream) override;

    int32_t GetCode() const { return mCode; }
    ParamCurveNode& GetCurve() { return mCurve; }

    static constexpr OSType kParamScrap = 'para';

protected:
    bool ReadFields(Stream& stream, int depth) override;

private:
    int32_t mCode;
    ParamCurveNode mCurve;
};

class ParamTabNode : public ParamTreeNode {
public:
    static constexpr int32_t kViewId = 12110;
    static constexpr int16_t kTabNameList = 580;

    // Named by item tabNumber of the tab-name list.
    ParamTabNode(KeyFrameList* ownerList, int16_t tabNumber);
    // Named by an item of any string list (the page builder's form).
    ParamTabNode(KeyFrameList* ownerList, int16_t item, int16_t listId);
    ParamTabNode(KeyFrameList* ownerList, ConstStr255Param name);
    ~ParamTabNode() override;
    ParamTabNode(const ParamTabNode&) = delete;
    ParamTabNode& operator=(const ParamTabNode&) = delete;

    // The tab takes ownership.
    void AddChild(ParamTreeNode* child);
    int32_t CountOwnChildren() const { return int32_t(mChildren.size()); }
    ParamTreeNode* GetOwnChild(int32_t i) const;  // 1-based; null outside

    // With a selector id, the tab's children are the panels of an option box, and the option's
    // value (from 0) chooses one of its child tabs, counting tabs only. The tab then shows its own
    // rows (the page's parameters outside the box), then the chosen panel's children; a value
    // naming no panel shows the own rows alone.
    int32_t GetSelectorId() const { return mSelectorId; }
    void SetSelectorId(int32_t id) { mSelectorId = id; }

    // The first horizontal (vertical) point coordinate among the own children, searching the first
    // nested tab met and answering its result even when it is 0.
    int32_t FindHorizontalParam() const;
    int32_t FindVerticalParam() const;

    int32_t GetViewPPobID() override { return kViewId; }
    int16_t CountChildren() override;
    RenderTreeNode* GetChild(int16_t i) override;
    void GetName(Str255 out) override;
    void WriteNode(Stream& stream) override;

protected:
    bool ReadFields(Stream& stream, int depth) override;

private:
    // Null when the selector's value names no child tab.
    ParamTabNode* ChosenPanel() const;
    int32_t CountOwnRows() const;
    ParamTreeNode* GetOwnRow(int32_t i) const;  // 1-based among the children that are not tabs
    int32_t FindParamOfType(uint8_t type) const;

    std::vector<ParamTreeNode*> mChildren;  // owned
    Str255 mName = {0};
    int32_t mSelectorId = 0;
};

// Gives the track actions the tree classes, so that a saved tree can be read and written. The page
// builder, when there is one, makes the trees of actions with parameter pages.
typedef RenderTreeNode* (*ParamPagesBuilder)(int16_t pagesId, KeyFrameList* list);
void InstallParamTreeLinks(ParamPagesBuilder buildPages = nullptr);
