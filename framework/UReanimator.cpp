/*
 * Keeps a table from class IDs to creator functions and uses it to turn a tagged stream into a
 * tree of panes. Classes are registered first; CreateView then loads a resource, sets the default
 * view and commander and hands the stream to ReadObjects, which creates each object from its own
 * block of bytes and tracks open views on a stack. The default view and commander are shared state
 * that the reader changes as it descends, so they are saved and restored at each level.
 * LinkListenerToControls works on a view that already exists.
 */
#include "framework/UReanimator.h"
#include "framework/LAttachable.h"
#include "framework/LBroadcaster.h"
#include "framework/LCommander.h"
#include "framework/LControlImp.h"
#include "framework/LStream.h"
#include "framework/LView.h"
#include "port/LException.h"
#include "port/Resources.h"
#include <map>
#include <memory>
#include <vector>

namespace {

enum class ObjectKind : uint8_t { Pane, Attachment, ControlImp };

struct ClassEntry {
    ObjectKind kind;
    ClassCreatorFunc pane;
    AttachmentCreatorFunc attachment;
    ImpCreatorFunc imp;
};

// The table exists from the first registration until DisposeClasses.
std::map<ClassIDT, ClassEntry>* gRegistry = nullptr;

// Made on first use, and the pointer is null before any constructor runs, so registration works at
// any point of start-up. Lookups go through FindEntry instead, which never makes a table.
std::map<ClassIDT, ClassEntry>& Registry()
{
    if (gRegistry == nullptr)
        gRegistry = new std::map<ClassIDT, ClassEntry>;
    return *gRegistry;
}

// The pointer refers into the map: it survives other registrations but not the erasing of its ID
// or DisposeClasses.
const ClassEntry* FindEntry(ClassIDT id)
{
    if (gRegistry == nullptr)
        return nullptr;
    auto it = gRegistry->find(id);
    return it != gRegistry->end() ? &it->second : nullptr;
}

}  // namespace

void URegistrar::RegisterClass(ClassIDT id, ClassCreatorFunc creator)
{
    Registry()[id] = ClassEntry{ObjectKind::Pane, creator, nullptr, nullptr};
}

void URegistrar::RegisterClass(ClassIDT id, AttachmentCreatorFunc creator)
{
    Registry()[id] = ClassEntry{ObjectKind::Attachment, nullptr, creator, nullptr};
}

void URegistrar::RegisterClass(ClassIDT id, ImpCreatorFunc creator)
{
    Registry()[id] = ClassEntry{ObjectKind::ControlImp, nullptr, nullptr, creator};
}

void URegistrar::UnregisterClass(ClassIDT id)
{
    if (gRegistry != nullptr)
        gRegistry->erase(id);
}

bool URegistrar::IsRegistered(ClassIDT id)
{
    return FindEntry(id) != nullptr;
}

int32_t URegistrar::CountClasses()
{
    return gRegistry != nullptr ? int32_t(gRegistry->size()) : 0;
}

void URegistrar::DisposeClasses()
{
    delete gRegistry;
    gRegistry = nullptr;
}

ClassCreatorFunc URegistrar::FindCreator(ClassIDT id)
{
    const ClassEntry* entry = FindEntry(id);
    return entry != nullptr && entry->kind == ObjectKind::Pane ? entry->pane : nullptr;
}

LPane* URegistrar::CreatePane(ClassIDT id, LStream* stream)
{
    ClassCreatorFunc creator = FindCreator(id);
    return creator != nullptr ? creator(stream) : nullptr;
}

LAttachment* URegistrar::CreateAttachment(ClassIDT id, LStream* stream)
{
    const ClassEntry* entry = FindEntry(id);
    return entry != nullptr && entry->kind == ObjectKind::Attachment ? entry->attachment(stream) : nullptr;
}

LControlImp* URegistrar::CreateControlImp(ClassIDT id, LStream* stream)
{
    const ClassEntry* entry = FindEntry(id);
    return entry != nullptr && entry->kind == ObjectKind::ControlImp ? entry->imp(stream) : nullptr;
}

namespace {

// Puts the default view and commander back however reading ends.
class StDefaults {
public:
    StDefaults() : mView(LView::GetDefaultView()), mCommander(LCommander::GetDefaultCommander()) {}
    ~StDefaults()
    {
        LView::SetDefaultView(mView);
        LCommander::SetDefaultCommander(mCommander);
    }

private:
    LView* mView;
    LCommander* mCommander;
};

enum : uint32_t {
    kObject = 'obj ',
    kDoppelganger = 'dopl',
    kBegin = 'sub{',
    kEnd = '}sub',
    kEndOfStream = 'end.',
};

// One open 'sub{': the view that holds what follows (null while skipping a missing object's
// contents), and the defaults to restore at its '}sub'.
struct Nesting {
    LView* view;
    LView* savedView;
    LCommander* savedCommander;
};

}  // namespace

LPane* UReanimator::ReadObjects(LStream* stream)
{
    // Stands outside the try block, so the defaults come back after the clean-up below, and also
    // when 'end.' arrives with a 'sub{' still open.
    StDefaults defaults;
    if (stream->ReadInt16() != 2)
        throw LException('nilP');
    LPane* top = nullptr;
    LPane* last = nullptr;            // the last pane made, a candidate for a 'sub{'
    LAttachable* lastHost = nullptr;  // what an attachment that asks for a host goes to
    bool lastMissing = false;         // the last object was skipped
    ClassIDT doppelganger = 0;
    std::vector<Nesting> nesting;
    // A null view on top of the stack means the contents of a skipped object. A 'sub{' met there
    // pushes another null, so skipping lasts until the '}sub' that matches the outermost one.
    auto skipping = [&nesting] { return !nesting.empty() && nesting.back().view == nullptr; };
    try {
        for (;;) {
            const uint32_t tag = stream->ReadUInt32();
            if (tag == kEndOfStream)
                break;
            if (tag == kDoppelganger) {
                doppelganger = stream->ReadUInt32();
            } else if (tag == kObject) {
                ClassIDT classId = stream->ReadUInt32();
                if (doppelganger != 0)
                    classId = doppelganger;
                // Cleared even when the object is then skipped, so a substitution reaches one 'obj
                // ' and no further; 0 stands for none.
                doppelganger = 0;
                const int32_t length = stream->ReadInt32();
                // Checked before the buffer is allocated: a negative length would become a huge
                // size_t, and one beyond the rest of the stream could not be filled. With 40 bytes
                // left, 41 raises eofErr.
                if (length < 0 || length > stream->GetLength() - stream->GetMarker())
                    throw LException(eofErr);
                // The object reads its own data only.
                std::vector<uint8_t> data(size_t(length) + 1);
                // Read even for an object that will be skipped, because this moves the stream to
                // the next tag. The extra byte keeps the buffer non-empty when length is 0.
                stream->ReadBlock(data.data(), length);
                lastMissing = true;
                last = nullptr;
                if (skipping() || !URegistrar::IsRegistered(classId))
                    continue;
                LDataStream objectData(data.data(), length);
                // CreatePane gives null for an ID of another kind, which is how attachments reach
                // the branches below. FindEntry cannot be null there, as IsRegistered has just
                // held.
                if (LPane* pane = URegistrar::CreatePane(classId, &objectData)) {
                    last = pane;
                    lastMissing = false;
                    lastHost = pane;
                    if (top == nullptr)
                        top = pane;
                    else if (pane->GetSuperView() == nullptr && !nesting.empty())
                        pane->PutInside(nesting.back().view);
                } else if (FindEntry(classId)->kind != ObjectKind::Attachment) {
                    throw LException('nilP');  // an implementation is never made on its own
                } else {
                    // An attachment: its stream constructor asked for a host or not.
                    std::unique_ptr<LAttachment> attachment(URegistrar::CreateAttachment(classId, &objectData));
                    if (attachment == nullptr)
                        throw LException('nilP');
                    lastMissing = false;
                    // release hands the attachment to the host; otherwise the unique_ptr deletes
                    // it at the end of this branch.
                    if (attachment->WantsHost() && lastHost != nullptr)
                        lastHost->AddAttachment(attachment.release());
                    // An attachment without a host has nothing to act for.
                }
            } else if (tag == kBegin) {
                // An entry is pushed even while skipping, so that each '}sub' has its own to pop.
                // The defaults are captured before the lines below change them.
                Nesting open = {nullptr, LView::GetDefaultView(), LCommander::GetDefaultCommander()};
                if (!skipping() && !lastMissing) {
                    open.view = dynamic_cast<LView*>(last);
                    if (open.view == nullptr)
                        throw LException('nilP');
                    LView::SetDefaultView(open.view);
                    if (auto* commander = dynamic_cast<LCommander*>(open.view))
                        LCommander::SetDefaultCommander(commander);
                }
                nesting.push_back(open);
                last = nullptr;
            } else if (tag == kEnd) {
                if (nesting.empty())
                    throw LException('nilP');
                const Nesting closed = nesting.back();
                nesting.pop_back();
                LView::SetDefaultView(closed.savedView);
                LCommander::SetDefaultCommander(closed.savedCommander);
                // An attachment after the list goes to the view that held it.
                last = closed.view;
                // After a skipped list this is true again, so a further 'sub{' is skipped too
                // instead of raising 'nilP'.
                lastMissing = closed.view == nullptr;
                if (closed.view != nullptr)
                    lastHost = closed.view;
            } else {
                throw LException('nilP');
            }
        }
        if (top == nullptr)
            throw LException('nilP');
        // Inside the try block, so a failure while finishing deletes the tree just as a failed
        // read does.
        top->FinishCreate();
    } catch (...) {
        // Subpanes go with the top object; an object outside it is deleted on its own.
        if (last != nullptr && last != top && last->GetSuperView() == nullptr)
            delete last;
        delete top;
        throw;
    }
    return top;
}

LPane* UReanimator::CreateView(int16_t resourceId, LView* superview, LCommander* supercommander)
{
    Handle resource = LoadMacResource('PPob', resourceId);
    if (resource == nullptr)
        throw LException('nilP');
    LDataStream stream(resource->data, GetMemHandleSize(resource));
    ReleaseResource(resource);
    // Saved before the two calls below change them: ReadObjects puts back the defaults set here,
    // this guard the caller's own. A null argument leaves the current default in place.
    StDefaults defaults;
    if (superview != nullptr)
        LView::SetDefaultView(superview);
    if (supercommander != nullptr)
        LCommander::SetDefaultCommander(supercommander);
    return ReadObjects(&stream);
}

void UReanimator::LinkListenerToControls(LListener* listener, LView* view, int16_t ridlId)
{
    Handle resource = LoadMacResource('RidL', ridlId);
    if (resource == nullptr)
        throw LException('nilP');
    LDataStream stream(resource->data, GetMemHandleSize(resource));
    ReleaseResource(resource);
    int32_t count = stream.ReadInt16();
    // A list shorter than its count names the IDs it holds.
    const int32_t present = (stream.GetLength() - stream.GetMarker()) / 4;
    // A resource of 12 bytes with a count of 5 has 10 left after the count, room for 2 IDs, so the
    // loop runs twice. A negative count runs it not at all.
    if (count > present)
        count = present;
    for (int32_t i = 0; i < count; ++i) {
        const PaneIDT id = stream.ReadInt32();
        LPane* pane = view != nullptr ? view->FindPaneByID(id) : nullptr;
        if (auto* broadcaster = dynamic_cast<LBroadcaster*>(pane))
            broadcaster->AddListener(listener);
    }
}
