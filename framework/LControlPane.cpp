/*
 * Joins a control to the implementation object it owns. Construction always leaves an
 * implementation in place, the plain one if need be, because the forwarding methods call it
 * without a null test. Changes of value and range go to the implementation first and then to the
 * base control, which stores them.
 */
#include "framework/LControlPane.h"
#include "framework/LStream.h"

LControlPane::LControlPane(LStream* stream, ClassIDT impId) : LControl(stream)
{
    // The base constructor has already read its own fields, so the stream now stands at the
    // implementation's data.
    mControlImp = URegistrar::CreateControlImp(impId, stream);
    if (mControlImp == nullptr)
        mControlImp = new LControlImp;
    try {
        mControlImp->Init(this, stream);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the implementation is
        // deleted here.
        delete mControlImp;
        mControlImp = nullptr;
        throw;
    }
}

LControlPane::LControlPane(LStream* stream) : LControl(stream) {}

LControlPane::LControlPane(const SPaneInfo& pane, ClassIDT impId, int16_t controlKind, ConstStr255Param title,
                           int16_t textTraitsId, MessageT valueMessage, int32_t value, int32_t minValue,
                           int32_t maxValue, int32_t refCon)
    : LControl(pane, valueMessage, value, minValue, maxValue)
{
    MakeControlImp(impId, controlKind, title, textTraitsId, refCon);
}

LControlPane::~LControlPane()
{
    delete mControlImp;
}

void LControlPane::MakeControlImp(ClassIDT impId, int16_t controlKind, ConstStr255Param title,
                                  int16_t textTraitsId, int32_t refCon)
{
    delete mControlImp;
    mControlImp = URegistrar::CreateControlImp(impId, nullptr);
    if (mControlImp == nullptr)
        mControlImp = new LControlImp;
    static const unsigned char kEmpty[1] = {0};
    // A null title becomes a Pascal string of length 0, so implementations need not test for null.
    mControlImp->Init(this, controlKind, title != nullptr ? title : kEmpty, textTraitsId, refCon);
}

void LControlPane::SetValue(int32_t value)
{
    if (value < mMinValue)
        value = mMinValue;
    if (value > mMaxValue)
        value = mMaxValue;
    // Compared after clamping: with a range of 0 to 10 and a value of 10, setting 15 gives 10 and
    // nobody is told.
    if (value == mValue)
        return;
    mControlImp->SetValue(value);
    LControl::SetValue(value);
}

void LControlPane::SetMinValue(int32_t value)
{
    mControlImp->SetMinValue(value);
    LControl::SetMinValue(value);
}

void LControlPane::SetMaxValue(int32_t value)
{
    mControlImp->SetMaxValue(value);
    LControl::SetMaxValue(value);
}

StringPtr LControlPane::GetDescriptor(Str255 descriptor) const
{
    return mControlImp->GetDescriptor(descriptor);
}

void LControlPane::SetDescriptor(ConstStr255Param descriptor)
{
    mControlImp->SetDescriptor(descriptor);
}
