// A group of parameter views that can be locked together ('Mult'), such as the two scale
// sliders with a lock button between them. The members are the parameter views found inside the
// group when it is made; the lock flag is the group's, and the parameter that carries it is the
// first member's. Stream: the view's data.
#pragma once
#include "editor/params/CParamView.h"
#include "framework/TArray.h"

class CMultiParamView : public LView, public LListener, public LBroadcaster {
public:
    enum : uint32_t { class_ID = 'Mult' };
    enum : MessageT { msg_Lock = 'Lock' };

    explicit CMultiParamView(LStream* stream);

    // A 'Lock' from the lock button toggles the flag and passes 'Lock' on with the group.
    void ListenToMessage(MessageT message, void* parameter) override;
    virtual bool IsLocked() { return mLocked; }
    virtual void SetLocked(int16_t locked);
    virtual int32_t GetLockParamID();
    // Shows the lock flag; the groups with a lock button set it.
    virtual void LockChanged() {}
    // When locked, gives every other member the source's pane value.
    virtual void CopyValueToMembers(CParamView* source);

    const TArray<CParamView*>& GetMembers() const { return mMembers; }
    CParamView* GetFirstMember() const { return mFirstMember; }

protected:
    // Collects the members; a group without one throws 'nilP'.
    void FinishCreateSelf() override;

private:
    void CollectParamViews(LView* view);

    TArray<CParamView*> mMembers;
    CParamView* mFirstMember = nullptr;
    bool mLocked = true;
};
