// One parameter of a hosted plug-in: its definition as the plug-in declared it, with the engine's
// two ids for it. A popup's choice text is the plug-in's own until the entry takes a copy of it;
// every copied text has exactly one owner, so copies of an owning entry get their own text.
#pragma once
#include "sdk/aefx/AEPluginInterface.h"
#include <cstdint>

class AEParamEntry {
public:
    AEParamEntry();
    AEParamEntry(const PF_ParamDef& def, int32_t id, int32_t secondId);
    // Member for member, except that an owned text is copied, never shared.
    AEParamEntry(const AEParamEntry& other);
    AEParamEntry(AEParamEntry&& other) noexcept;
    AEParamEntry& operator=(const AEParamEntry& other) { CopyFrom(other); return *this; }
    ~AEParamEntry() { Free(); }

    // Definition, ids and flag; the copy then owns a text of its own.
    void CopyFrom(const AEParamEntry& other);
    void MakeChoicesOwned();
    const char* GetChoices();  // owned from then on; null when the popup has none
    bool OwnsChoices() const { return mOwnsChoices; }
    void Free();  // releases an owned text

    bool IsPointScaled() const;
    void MarkPointScaled();

    PF_ParamDef& Def() { return mDefinition; }
    const PF_ParamDef& Def() const { return mDefinition; }
    int32_t GetId() const { return mId; }
    int32_t GetSecondId() const { return mSecondId; }
    int32_t GetType() const { return mDefinition.param_type; }

private:
    static char* CopyText(const char* text);

    // First member: the address of an entry is the address of its definition.
    PF_ParamDef mDefinition;
    int32_t mId;
    int32_t mSecondId;
    bool mOwnsChoices;
};
