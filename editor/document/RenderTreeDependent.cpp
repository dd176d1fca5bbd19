/*
 * Binds an object to an edit document and to that document's host and context.
 */
#include "editor/document/RenderTreeDependent.h"
#include "editor/document/RenderTree.h"
#include "port/LException.h"

// The cast keeps null as null, so the check comes before the dereference.
RenderTreeDependent::RenderTreeDependent(RenderTree* document)
    : ContextDependent(*ThrowIfNil(static_cast<ContextDependent*>(document))), mDocument(document)
{
}

RenderTreeDependent::~RenderTreeDependent() = default;

void RenderTreeDependent::SetRenderTree(RenderTree* document)
{
    ThrowIfNil(document);
    SetOwner(document->GetContext(), document->GetHost());
    mDocument = document;
}
