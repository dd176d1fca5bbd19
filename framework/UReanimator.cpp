#include "framework/UReanimator.h"
#include "framework/LCommander.h"
#include "framework/LStream.h"
#include "framework/LView.h"
#include "port/LException.h"
#include "port/Resources.h"
#include <map>
#include <vector>

static std::map<ClassIDT, ClassCreatorFunc>& Registry()
{
    static std::map<ClassIDT, ClassCreatorFunc> registry;
    return registry;
}

void URegistrar::RegisterClass(ClassIDT id, ClassCreatorFunc creator)
{
    Registry()[id] = creator;
}

void URegistrar::UnregisterClass(ClassIDT id)
{
    Registry().erase(id);
}

ClassCreatorFunc URegistrar::FindCreator(ClassIDT id)
{
    auto it = Registry().find(id);
    return it != Registry().end() ? it->second : nullptr;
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

enum : uint32_t { kObject = 'obj ', kBegin = 'sub{', kEnd = '}sub', kEndOfStream = 'end.' };

}  // namespace

LPane* UReanimator::ReadObjects(LStream* stream)
{
    StDefaults defaults;
    if (stream->ReadInt16() != 2)
        throw LException('nilP');
    LPane* top = nullptr;
    LPane* last = nullptr;
    std::vector<LView*> nesting;
    try {
        for (;;) {
            const uint32_t tag = stream->ReadUInt32();
            if (tag == kEndOfStream)
                break;
            if (tag == kObject) {
                const ClassIDT classId = stream->ReadUInt32();
                const int32_t length = stream->ReadInt32();
                if (length < 0 || length > stream->GetLength() - stream->GetMarker())
                    throw LException(eofErr);
                ClassCreatorFunc creator = URegistrar::FindCreator(classId);
                if (creator == nullptr)
                    throw LException('nilP');
                // The object reads its own data only.
                std::vector<uint8_t> data(size_t(length) + 1);
                stream->ReadBlock(data.data(), length);
                LDataStream objectData(data.data(), length);
                last = creator(&objectData);
                if (last == nullptr)
                    throw LException('nilP');
                if (top == nullptr)
                    top = last;
                else if (last->GetSuperView() == nullptr && !nesting.empty())
                    last->PutInside(nesting.back());
            } else if (tag == kBegin) {
                auto* view = dynamic_cast<LView*>(last);
                if (view == nullptr)
                    throw LException('nilP');
                nesting.push_back(view);
                LView::SetDefaultView(view);
                if (auto* commander = dynamic_cast<LCommander*>(view))
                    LCommander::SetDefaultCommander(commander);
            } else if (tag == kEnd) {
                if (nesting.empty())
                    throw LException('nilP');
                nesting.pop_back();
                LView::SetDefaultView(nesting.empty() ? nullptr : nesting.back());
            } else {
                throw LException('nilP');
            }
        }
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
    StDefaults defaults;
    if (superview != nullptr)
        LView::SetDefaultView(superview);
    if (supercommander != nullptr)
        LCommander::SetDefaultCommander(supercommander);
    return ReadObjects(&stream);
}
