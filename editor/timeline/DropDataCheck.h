// Whether a drag's data reads whole as a paste of a kind at a place, kept for the drag's data
// object: a drag held over the rows asks on every move, and reading another program's data each
// time would be slow. The object stays referenced while its answer is kept, so a later drag cannot
// arrive with the same address and be given a stale answer. The drop itself reads the data again.
#pragma once
#include "editor/document/NodePath.h"
#include "port/MacTypes.h"
#include <ole2.h>

class RenderTree;
class XDataHandler;

class DropDataCheck {
public:
    DropDataCheck() = default;
    ~DropDataCheck();
    DropDataCheck(const DropDataCheck&) = delete;
    DropDataCheck& operator=(const DropDataCheck&) = delete;

    // Keyframes are asked again for every receiving node (only a node with keyframes takes
    // them); track data reads the same anywhere.
    bool IsReadable(XDataHandler& handler, OSType kind, RenderTree& document, const NodePath& path);
    // Lets go of the kept object; the next question reads afresh.
    void Forget();

    // How many times the data was read, for tests.
    int32_t CountReads() const { return mReads; }

private:
    IDataObject* mObject = nullptr;
    OSType mKind = 0;
    NodePath mPath;
    bool mReadable = false;
    int32_t mReads = 0;
};
