/*
 * Answers from the kept result while the data object, the kind and, for keyframes, the path are
 * unchanged; otherwise it reads the data once, disposes of it and keeps only the verdict.
 */
#include "editor/timeline/DropDataCheck.h"
#include "editor/undo/PasteDataCheck.h"
#include "engine/RenderTreeNode.h"
#include "port/XDataHandler.h"

DropDataCheck::~DropDataCheck()
{
    Forget();
}

void DropDataCheck::Forget()
{
    if (mObject != nullptr)
        mObject->Release();
    mObject = nullptr;
    mKind = 0;
    mPath.clear();
    mReadable = false;
}

bool DropDataCheck::IsReadable(XDataHandler& handler, OSType kind, RenderTree& document, const NodePath& path)
{
    IDataObject* object = handler.GetDataObject();  // with a reference of our own
    if (object == nullptr) {
        Forget();
        return false;
    }
    const bool keyFrames = kind == RenderTreeNode::kKeyFrameScrap;
    if (object == mObject && kind == mKind && (!keyFrames || path == mPath)) {
        // The kept object already holds a reference, so the one just obtained is given back.
        object->Release();
        return mReadable;
    }
    Forget();
    // Takes over the reference from GetDataObject; Forget releases it.
    mObject = object;
    mKind = kind;
    if (keyFrames)
        mPath = path;
    ++mReads;
    Handle data = nullptr;
    mReadable = ReadPastableFlavor(handler, kind, document, path, &data) == noErr;
    if (data != nullptr)
        DisposeMemHandle(data);
    return mReadable;
}
