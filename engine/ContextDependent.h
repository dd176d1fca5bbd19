// Base of every object that lives inside one effect: the Host of the call (from HostDependent), the
// EffectContext the object belongs to, and the same host seen as an EditorHost. Neither is owned;
// both outlive the object within one host call.
//
// The editor host is the base's Host pointer: every concrete host derives from EditorHost, so one
// pointer serves both views.
#pragma once
#include "base/HostDependent.h"
#include "port/LException.h"
#include "port/MacTypes.h"

class EffectContext;
class EditorHost;
class EffectTrackList;

class ContextDependent : public HostDependent {
public:
    // Host and editor host of the effect's context c, and c itself. A null c throws 'nilP'.
    explicit ContextDependent(EffectContext* context);
    // Host, context and editor host of d; throws 'nilP' when d has none.
    ContextDependent(const ContextDependent& d);
    // Everything null until SetOwner.
    ContextDependent() = default;
    ContextDependent& operator=(const ContextDependent&) = default;
    ~ContextDependent() override;

    // Forwarded to the host's Host::SetDuration and Host::SetCurrentFrame.
    virtual bool SetDuration(int32_t frames);
    virtual void SetCurrentFrame(int32_t frame, bool moveHostCursor);
    // Moves the object to another context and host; null for either throws 'nilP' (a null host
    // before anything changes). Pass the call's EditorHost (it converts to Host*).
    virtual void SetOwner(EffectContext* context, Host* editorHost);

    EffectContext* GetContext() const { return mContext; }
    EditorHost* GetEditorHost() const;
    // The context's top track list.
    EffectTrackList* GetContextTrackList() const;

    // Alerts of the error list through the host, which shows them only when it may.
    void ShowAlert(int16_t item) const;
    void ShowOutOfMemoryAlert() const { ShowAlert(3); }
    void ShowAlertWithCaption(int16_t item, ConstStr255Param caption) const;

private:
    EffectContext* mContext = nullptr;
};
