// Group boxes: views that frame their subpanes under a title, the title being text, a check box
// or a pop-up menu. Each is an LControlView: a view whose frame and title a control drawn by an
// appearance implementation shows, the control lying behind the view's other subpanes. The
// view broadcasts its control's value message.
// Stream: the view data, then LControl's fields (value message, value, minimum, maximum), the
// implementation's control kind (2; 0 or even a primary box, odd a secondary one), text traits
// (2) and title (Str255); LPopupGroupBox then its menu ID (2).
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LControlPane.h"
#include "framework/LView.h"

class LControlView : public LView, public LBroadcaster, public LListener {
public:
    LControlPane* GetControlSubPane() const { return mControlSubPane; }
    int32_t GetValue() const override { return mControlSubPane->GetValue(); }
    void SetValue(int32_t value) override { mControlSubPane->SetValue(value); }
    StringPtr GetDescriptor(Str255 descriptor) const override { return mControlSubPane->GetDescriptor(descriptor); }
    void SetDescriptor(ConstStr255Param descriptor) override { mControlSubPane->SetDescriptor(descriptor); }
    void ListenToMessage(MessageT message, void* parameter) override;

protected:
    LControlView() = default;
    explicit LControlView(LStream* stream) : LView(stream) {}
    enum class TitleKind { Text, CheckBox, Popup };
    // Reads the control's fields (and a pop-up's menu ID) and makes the control with the
    // implementation.
    void MakeControlSubPane(LStream* stream, ClassIDT impId, TitleKind kind);
    // The control over the view's frame.
    SPaneInfo ControlPaneInfo() const;

    LControlPane* mControlSubPane = nullptr;  // a subpane: owned through the view
};

class LTextGroupBox : public LControlView {
public:
    enum : uint32_t { class_ID = 'tgbx', imp_class_ID = 'itgb' };
    explicit LTextGroupBox(LStream* stream, ClassIDT impId = imp_class_ID);
};

class LCheckBoxGroupBox : public LControlView {
public:
    enum : uint32_t { class_ID = 'cbgb', imp_class_ID = 'icbg' };
    explicit LCheckBoxGroupBox(LStream* stream, ClassIDT impId = imp_class_ID);
};

class LPopupGroupBox : public LControlView {
public:
    enum : uint32_t { class_ID = 'pgbx', imp_class_ID = 'ipgb' };
    explicit LPopupGroupBox(LStream* stream, ClassIDT impId = imp_class_ID);
};
