// Undo: records put between Begin and Accept make one step under the accepted name; the scene's
// save-required flag.
#pragma once
#include "sdk/max/CStr.h"
#include "sdk/max/MaxExport.h"
#include "sdk/max/MaxTypes.h"

class RestoreObj {
public:
    virtual ~RestoreObj() {}
    virtual void Restore(int isUndo) = 0;
    virtual void Redo() = 0;
    virtual int Size() { return 1; }
    virtual void EndHold() {}
    virtual TSTR Description() { return TSTR("---"); }
};

class Hold {
public:
    CoreExport Hold();
    CoreExport ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    CoreExport void Begin();
    // Takes the record; without a Begin it is deleted.
    CoreExport void Put(RestoreObj* rob);
    CoreExport void Accept(const char* name);
    CoreExport void Cancel();
    CoreExport int Holding() const;

    // Stand-in only: the steps accepted so far (0 the latest), undo and redo of the latest, and
    // emptying the history.
    CoreExport int StepCount() const;
    CoreExport const char* StepName(int i) const;
    CoreExport int StepRecordCount(int i) const;
    CoreExport RestoreObj* StepRecord(int i, int record) const;
    CoreExport BOOL Undo();
    CoreExport BOOL Redo();
    CoreExport void Reset();

private:
    struct Impl;
    Impl* impl;
};

extern CoreExport Hold theHold;

CoreExport int GetSaveRequiredFlag();
CoreExport void SetSaveRequiredFlag(int flag = TRUE);
