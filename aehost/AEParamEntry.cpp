/*
 * Keeps a parameter definition and tracks who owns the popup text its union points to. An entry
 * built from a definition borrows that pointer; MakeChoicesOwned, GetChoices and CopyFrom replace
 * it with a private copy, and Free, which the destructor runs, deletes only such a copy.
 */
#include "aehost/AEParamEntry.h"

#include <cstring>
#include <new>

AEParamEntry::AEParamEntry() : mId(0), mSecondId(0), mOwnsChoices(false)
{
    std::memset(&mDefinition, 0, sizeof mDefinition);
}

AEParamEntry::AEParamEntry(const PF_ParamDef& def, int32_t id, int32_t secondId)
    : mDefinition(def), mId(id), mSecondId(secondId), mOwnsChoices(false)
{
}

AEParamEntry::AEParamEntry(const AEParamEntry& other)
    : mDefinition(other.mDefinition), mId(other.mId), mSecondId(other.mSecondId), mOwnsChoices(false)
{
    if (other.mOwnsChoices) {
        mOwnsChoices = true;
        if (mDefinition.param_type == PF_Param_POPUP)
            mDefinition.u.pd.choices = CopyText(other.mDefinition.u.pd.choices);
    }
}

AEParamEntry::AEParamEntry(AEParamEntry&& other) noexcept
    : mDefinition(other.mDefinition), mId(other.mId), mSecondId(other.mSecondId), mOwnsChoices(other.mOwnsChoices)
{
    // The moved-from entry gives up both pointer and flag, so that two destructors do not delete
    // one text.
    if (other.mOwnsChoices && other.mDefinition.param_type == PF_Param_POPUP)
        other.mDefinition.u.pd.choices = nullptr;
    other.mOwnsChoices = false;
}

char* AEParamEntry::CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void AEParamEntry::CopyFrom(const AEParamEntry& other)
{
    if (&other == this)
        return;
    Free();
    mDefinition = other.mDefinition;
    mId = other.mId;
    mSecondId = other.mSecondId;
    // The copy's word still names the other's text; taking ownership copies it.
    mOwnsChoices = false;
    try {
        MakeChoicesOwned();
    } catch (...) {
        // When CopyText throws, the pointer taken from other is still in place. It is cleared so
        // that Free cannot delete a text this entry never owned.
        if (mDefinition.param_type == PF_Param_POPUP)
            mDefinition.u.pd.choices = nullptr;
        mOwnsChoices = true;
        throw;
    }
}

void AEParamEntry::MakeChoicesOwned()
{
    if (mDefinition.param_type == PF_Param_POPUP && !mOwnsChoices)
        mDefinition.u.pd.choices = CopyText(mDefinition.u.pd.choices);
    mOwnsChoices = true;
}

const char* AEParamEntry::GetChoices()
{
    if (!mOwnsChoices)
        MakeChoicesOwned();
    return mDefinition.param_type == PF_Param_POPUP ? mDefinition.u.pd.choices : nullptr;
}

void AEParamEntry::Free()
{
    // Goes by the current type, so param_type must not be changed through Def() while a popup owns
    // its text, or the text would leak.
    if (mOwnsChoices && mDefinition.param_type == PF_Param_POPUP) {
        delete[] mDefinition.u.pd.choices;
        mDefinition.u.pd.choices = nullptr;
    }
    mOwnsChoices = false;
}

bool AEParamEntry::IsPointScaled() const
{
    return mDefinition.param_type == PF_Param_POINT && mDefinition.u.td.reserved[0] != 0;
}

void AEParamEntry::MarkPointScaled()
{
    // The type test matters because u is a union: in another type this word would overlay that
    // type's own data.
    if (mDefinition.param_type == PF_Param_POINT)
        mDefinition.u.td.reserved[0] = 1;
}
