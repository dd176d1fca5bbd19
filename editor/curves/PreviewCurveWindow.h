// What the preview curve control reads of the composite preview window it lies in: the node the
// window follows, its Controls switches and whether a RAM preview is being rendered into it.
#pragma once
#include "editor/document/NodePath.h"

class PreviewCurveWindow {
public:
    virtual ~PreviewCurveWindow() = default;

    // The node the window shows instead of the composite; empty for the whole effect.
    virtual const NodePath& GetNodePath() const = 0;
    virtual bool ShowsShape() const = 0;
    virtual bool ShowsPositionPoint() const = 0;
    virtual bool ShowsMotionPath() const = 0;
    virtual bool IsCaching() const = 0;
};
