// Base of the editor's document objects, windows and views: an object of the effect that also
// holds the edit document it works through. Host, owner and root context come from the document.
#pragma once
#include "engine/ContextDependent.h"

class RenderTree;

class RenderTreeDependent : public ContextDependent {
public:
    // A null document throws 'nilP'.
    explicit RenderTreeDependent(RenderTree* document);
    ~RenderTreeDependent() override;

    // A null document throws 'nilP' and keeps the old one.
    virtual void SetRenderTree(RenderTree* document);
    RenderTree* GetRenderTree() const { return mDocument; }

protected:
    // Views read from a view resource get their document later, through SetRenderTree.
    RenderTreeDependent() : mDocument(nullptr) {}

    RenderTree* mDocument;
};
