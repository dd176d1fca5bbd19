// The numeric field of a parameter's timeline row ('PrmE'): the parameter's value at the current
// time with two decimals; a committed new number goes in at the current time as one undoable
// change, or, out of the parameter's range, brings up the range alert and changes nothing.
// Stream: the edit field's, then one byte, fractional (the decimal-number key filter, else the
// field's own).
#pragma once
#include "editor/document/NodePath.h"
#include "editor/fields/CStaticEditField.h"
#include <cstdint>

class RenderTree;

// What the field needs of its row's cell: the document, the parameter's node and code, and the
// parameter's value at the current time.
class ParamEditCell {
public:
    virtual RenderTree* GetCellDocument() = 0;
    virtual NodePath GetCellPath() = 0;
    virtual int32_t GetCellParamCode() = 0;
    virtual float GetCurrentValue() = 0;

protected:
    ~ParamEditCell() = default;
};

class CParamEditControl : public CStaticEditField, public LListener {
public:
    enum : uint32_t { class_ID = 'PrmE' };

    explicit CParamEditControl(LStream* stream);

    // A null cell throws 'nilP'. Listens to the cell's document and its shepherd and shows the value.
    virtual void SetCell(ParamEditCell* cell);
    virtual ParamEditCell* GetCell() const { return mCell; }
    // Messages that move or change the value show it again; before SetCell they throw 'nilP'.
    void ListenToMessage(MessageT message, void* parameter) override;
    virtual void UpdateValue() { ShowModelValue(); }
    // At the current time: posted through this field when in range, else the range alert.
    virtual void ApplyValue(float value);

    void CommitText() override;
    void ShowModelValue() override;
    bool HandleKeyPress(const EventRecord& event) override { return CStaticEditField::HandleKeyPress(event); }
    bool IsFractional() const { return mFractional; }

protected:
    void DrawSelf() override;

private:
    bool mFractional = false;
    ParamEditCell* mCell = nullptr;
};
