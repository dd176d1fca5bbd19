// The empty marker band above the ruler, kept as wide as the ruler's image.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LView.h"

class CTickCounter;

class CMarkerView : public LView, public LListener, public LBroadcaster {
public:
    enum : uint32_t { class_ID = 'mrkV' };

    explicit CMarkerView(LStream* stream);
    ~CMarkerView() override;

    // Null throws 'nilP'.
    virtual void SetTickCounter(CTickCounter* counter);
    void ListenToMessage(MessageT message, void* parameter) override;

protected:
    void DrawSelf() override;

private:
    CTickCounter* mTickCounter = nullptr;
};
