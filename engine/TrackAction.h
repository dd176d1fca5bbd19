// What a track does: the base of every shape and every filter. Holds the action's non-animated
// settings (ids 10000 and up), the editor's parameter tree and a one-byte value, and saves and
// restores them as the parameter block:
//   int16 version (3); int8 value; v1: 16-byte fixed name whose byte i becomes setting 10000 + i;
//   v2, v3: IdRegistry record; v3: 'ptab' and the tree's record, or 'empt'.
#pragma once
#include "engine/IdRegistry.h"
#include "port/MacTypes.h"
#include <cstdint>

class BaseTrack;
class KeyFrameList;
class RenderTreeNode;
class Stream;

// The editor's parameter tree, reached through links the editor installs: the engine itself has no
// tree classes. Without links no tree is built, and a saved tree cannot be read (the block reader
// then stops the stream with paramErr, since the tree record's length is not known here).
struct ParamTreeLinks {
    // An empty tab node (ParamTabNode) for the keyframe list.
    RenderTreeNode* (*newTab)(KeyFrameList* list, int16_t tabNumber);
    // The tree built from the view resources listed under a pages id (BuildParamPages).
    RenderTreeNode* (*buildPages)(int16_t pagesId, KeyFrameList* list);
    // The node's record after its four-character code; answers 1 when it was read.
    int16_t (*readNode)(RenderTreeNode* node, Stream& stream);
    // The node's code ('ptab'), version and fields.
    void (*writeNode)(RenderTreeNode* node, Stream& stream);
};

class TrackAction {
public:
    static constexpr int16_t kVersion = 3;
    static constexpr OSType kTreeCode = 'ptab';
    static constexpr OSType kNoTreeCode = 'empt';

    // Reads the block at once when a stream is given (the base reader, also for subclasses).
    TrackAction(Stream* stream, BaseTrack* owner);
    virtual ~TrackAction();
    TrackAction(const TrackAction&) = delete;
    TrackAction& operator=(const TrackAction&) = delete;

    virtual void ResetParams();  // empties the settings
    virtual void Render();       // nothing in the base
    virtual int16_t GetParamPagesID();
    virtual RenderTreeNode* GetParamTree();  // built on first use
    virtual void GetName(Str255 out);        // "None"
    virtual void ReadStream(Stream& stream);
    virtual void WriteStream(Stream& stream);

    // The owner track's keyframe list; null without an owner.
    KeyFrameList* GetKeyFrameList() const;
    BaseTrack* GetOwner() const { return mOwner; }
    IdRegistry& GetParams() { return mParams; }
    const IdRegistry& GetParams() const { return mParams; }
    int8_t GetByteValue() const { return mByteValue; }
    void SetByteValue(int8_t value) { mByteValue = value; }
    RenderTreeNode* GetBuiltParamTree() const { return mParamTree; }  // null until built or read

    static void SetParamTreeLinks(const ParamTreeLinks* links);
    static const ParamTreeLinks* GetParamTreeLinks();

protected:
    RenderTreeNode* mParamTree = nullptr;
    BaseTrack* mOwner;
    int8_t mByteValue = 0;
    IdRegistry mParams;
};
