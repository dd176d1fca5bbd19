// The undo record of a style change: the touched nodes, their seven style fields as they were,
// and the scene's save-required flag. Made before the first write of a step.
#pragma once
#include "sdk/max/Hold.h"
#include "sdk/max/Interface.h"
#include "vector3d/max/NodeStyle.h"

#include <vector>

class StyleRestore : public RestoreObj {
public:
    // The host's current selection.
    explicit StyleRestore(Interface* ip);
    explicit StyleRestore(INodeTab& nodes);
    explicit StyleRestore(INode* node);

    // Exchanges each node's present style with the stored one, so the record can be redone; with
    // isUndo the save-required flag is put back. The rollup shows the result at its next refresh.
    void Restore(int isUndo) override;
    void Redo() override;
    int Size() override { return int(nodes.size()) * 32; }
    TSTR Description() override { return TSTR("Strokon 3D node properties"); }

    std::vector<INode*> nodes;
    std::vector<NodeStyle> styles;
    int saveRequired = 0;

private:
    void Take();
    void Exchange();
};

// One style step in the host's hold: begun when made, accepted under its name; a step that goes
// without being accepted (an exception on the way) is cancelled, which puts back what its records
// hold and closes the hold.
class StyleHoldStep {
public:
    StyleHoldStep() { theHold.Begin(); }
    ~StyleHoldStep()
    {
        if (accepted)
            return;
        try {
            theHold.Cancel();
        } catch (...) {
            // Already on the way out of a failure.
        }
    }
    StyleHoldStep(const StyleHoldStep&) = delete;
    StyleHoldStep& operator=(const StyleHoldStep&) = delete;
    void Accept(const char* name)
    {
        accepted = true;
        theHold.Accept(name);
    }

private:
    bool accepted = false;
};
