// The undo history: steps of restore records under their names, and the save-required flag.
#include "sdk/max/Hold.h"

#include <string>
#include <vector>

// Collects restore records between Begin and Accept or Cancel, and moves them as named steps
// between an undo and a redo stack. Begin and Accept nest by a level count; records gather in
// pending until the outermost Accept turns them into one step. Undo and Redo move a whole step
// across and refuse while a hold is open. Records are owned from Put onwards.
struct Hold::Impl {
    struct Step {
        std::string name;
        std::vector<RestoreObj*> records;
    };
    int level = 0;
    std::vector<RestoreObj*> pending;
    std::vector<Step> undo;
    std::vector<Step> redo;
};

namespace {

int gSaveRequired = 0;

void DeleteRecords(std::vector<RestoreObj*>& records)
{
    for (RestoreObj* r : records)
        delete r;
    records.clear();
}

}  // namespace

Hold theHold;

Hold::Hold() : impl(new Impl) {}

Hold::~Hold()
{
    Reset();
    delete impl;
}

void Hold::Begin()
{
    ++impl->level;
}

void Hold::Put(RestoreObj* rob)
{
    if (rob == nullptr)
        return;
    // Outside a hold the record is still taken over, and deleted at once, so callers must not use
    // it afterwards.
    if (impl->level == 0) {
        delete rob;
        return;
    }
    try {
        impl->pending.push_back(rob);
    } catch (...) {
        delete rob;
    }
}

void Hold::Accept(const char* name)
{
    if (impl->level == 0)
        return;
    // After two Begins, the first Accept lowers the level from 2 to 1 and returns; its name is
    // dropped, and the second Accept names the step.
    if (--impl->level > 0)
        return;
    // A step without records is not kept.
    if (impl->pending.empty())
        return;
    for (RestoreObj* r : impl->pending)
        r->EndHold();
    // A new step ends the chance to redo the undone ones, so their records go.
    for (Impl::Step& s : impl->redo)
        DeleteRecords(s.records);
    impl->redo.clear();
    try {
        impl->undo.push_back(Impl::Step{name != nullptr ? name : "", impl->pending});
        impl->pending.clear();
    } catch (...) {
        DeleteRecords(impl->pending);
    }
}

void Hold::Cancel()
{
    // Drops all nesting levels at once, not just the innermost.
    impl->level = 0;
    // Newest first, since later changes may build on earlier ones.
    for (auto it = impl->pending.rbegin(); it != impl->pending.rend(); ++it)
        (*it)->Restore(TRUE);
    DeleteRecords(impl->pending);
}

int Hold::Holding() const
{
    return impl->level > 0;
}

int Hold::StepCount() const
{
    return int(impl->undo.size());
}

const char* Hold::StepName(int i) const
{
    if (i < 0 || i >= int(impl->undo.size()))
        return nullptr;
    // Index 0 is the newest step: with three steps it reads element 2.
    return impl->undo[impl->undo.size() - 1 - size_t(i)].name.c_str();
}

int Hold::StepRecordCount(int i) const
{
    if (i < 0 || i >= int(impl->undo.size()))
        return 0;
    return int(impl->undo[impl->undo.size() - 1 - size_t(i)].records.size());
}

RestoreObj* Hold::StepRecord(int i, int record) const
{
    if (i < 0 || i >= int(impl->undo.size()))
        return nullptr;
    const Impl::Step& s = impl->undo[impl->undo.size() - 1 - size_t(i)];
    return record >= 0 && record < int(s.records.size()) ? s.records[size_t(record)] : nullptr;
}

BOOL Hold::Undo()
{
    if (impl->undo.empty() || impl->level > 0)
        return FALSE;
    Impl::Step step = impl->undo.back();
    impl->undo.pop_back();
    for (auto it = step.records.rbegin(); it != step.records.rend(); ++it)
        (*it)->Restore(TRUE);
    impl->redo.push_back(step);
    return TRUE;
}

BOOL Hold::Redo()
{
    if (impl->redo.empty() || impl->level > 0)
        return FALSE;
    Impl::Step step = impl->redo.back();
    impl->redo.pop_back();
    // Oldest first, the opposite order to Undo.
    for (RestoreObj* r : step.records)
        r->Redo();
    impl->undo.push_back(step);
    return TRUE;
}

void Hold::Reset()
{
    // Records are deleted here without being restored.
    impl->level = 0;
    DeleteRecords(impl->pending);
    for (Impl::Step& s : impl->undo)
        DeleteRecords(s.records);
    for (Impl::Step& s : impl->redo)
        DeleteRecords(s.records);
    impl->undo.clear();
    impl->redo.clear();
}

int GetSaveRequiredFlag()
{
    return gSaveRequired;
}

void SetSaveRequiredFlag(int flag)
{
    gSaveRequired = flag;
}
