// The two parameter views of a point parameter, X and Y, with a centre button ('XYvw'). The
// button's press goes on as 'Cent' with the XY view. Stream: the view's data.
#pragma once
#include "editor/params/CParamView.h"
#include "framework/TArray.h"

class CXYParamView : public LView, public LListener, public LBroadcaster {
public:
    enum : uint32_t { class_ID = 'XYvw' };
    enum : MessageT { msg_Centre = 'Cent' };
    enum : PaneIDT { kCentrePaneID = 'Cent' };

    explicit CXYParamView(LStream* stream);

    void ListenToMessage(MessageT message, void* parameter) override;
    virtual int32_t GetXParamID();
    virtual int32_t GetYParamID();
    virtual void SetXParamID(int32_t id);
    virtual void SetYParamID(int32_t id);
    virtual void SetXDescriptor(ConstStr255Param text);
    virtual void SetYDescriptor(ConstStr255Param text);
    // The listener hears both parameter views.
    virtual void AddParamListener(LListener* listener);

    CParamView* GetXView() const { return mXView; }
    CParamView* GetYView() const { return mYView; }

protected:
    // Finds the parameter views (fewer than two throw 'nilP') and the centre button (missing
    // or of another class: 'nilP'), which draws raised.
    void FinishCreateSelf() override;

private:
    void CollectParamViews(LView* view);

    TArray<CParamView*> mParamViews;
    CParamView* mXView = nullptr;
    CParamView* mYView = nullptr;
};
