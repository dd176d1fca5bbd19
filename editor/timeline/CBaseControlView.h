// The base of every left-hand row cell: the title pane 'Titl', the row background (indented by
// the node's depth, bevelled, blue while the node is selected), and hooks for the row classes.
#pragma once
#include "editor/curves/CBaseCellView.h"

class CBaseControlView : public CBaseCellView {
public:
    explicit CBaseControlView(LStream* stream);
    ~CBaseControlView() override;

    uint8_t FindHitPart(Point portPoint) override;

    virtual void SetNodePath(const NodePath& path);
    virtual void ExpandOptions() {}
    virtual bool IsExpanded();
    virtual void SetCellTitle(ConstStr255Param title);
    virtual StringPtr GetCellTitle(Str255 out);
    virtual void BeginTitleEdit() {}
    virtual RGBColor* GetFillColor(RGBColor& out);
    // Subclasses indent their title and triangle here; it must not need the document.
    virtual void AdjustControl() {}

    LPane* GetTitlePane() const { return mTitlePane; }

    void GetForeAndBackColors(RGBColor* fore, RGBColor* back) const override;
    void ApplyForeAndBackColors() const override;

protected:
    void DrawSelf() override;
    // A row without its title pane cannot be built: 'nilP'.
    void FinishCreateSelf() override;

    LPane* mTitlePane = nullptr;
    RGBColor mFillColor;
    RGBColor mLightColor;
    RGBColor mDarkColor;
    RGBColor mIndentColor;
    RGBColor mSelectedFillColor;
    RGBColor mSelectedLightColor;
};

// The parameter cells' base: lighter colours only.
class CBaseParamCellView : public CBaseControlView {
public:
    explicit CBaseParamCellView(LStream* stream);
};
