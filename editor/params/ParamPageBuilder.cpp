#include "editor/params/ParamPageBuilder.h"
#include "editor/document/ParamTree.h"
#include "editor/params/COptionPopupBoxView.h"
#include "editor/params/CParamView.h"
#include "framework/LCommander.h"
#include "framework/LGroupBoxes.h"
#include "framework/LMultiPanelView.h"
#include "framework/LStream.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "port/MemoryHandles.h"
#include "port/Resources.h"
#include <memory>
#include <vector>

namespace {
enum : int32_t { kStartsTab = -1 };
enum : int16_t { kRootTabNumber = 1 };
enum : OSErr { kResourceNotFound = -192 };

// A page is made with no superview and no commander, whatever defaults are in force.
class StNoDefaults {
public:
    StNoDefaults() : mView(LView::GetDefaultView()), mCommander(LCommander::GetDefaultCommander())
    {
        LView::SetDefaultView(nullptr);
        LCommander::SetDefaultCommander(nullptr);
    }
    ~StNoDefaults()
    {
        LView::SetDefaultView(mView);
        LCommander::SetDefaultCommander(mCommander);
    }

private:
    LView* mView;
    LCommander* mCommander;
};

std::vector<int16_t> ReadPageIds(int16_t tabSetId)
{
    Handle resource = GetDetachedResource('TbId', tabSetId);
    if (resource == nullptr)
        throw LException(kResourceNotFound);
    std::unique_ptr<HandleBlock, void (*)(Handle)> owned(resource, DisposeMemHandle);
    // A count beyond the data raises the stream's end-of-file error.
    LDataStream stream(resource->data, GetMemHandleSize(resource));
    const int16_t count = stream.ReadInt16();
    std::vector<int16_t> pages;
    for (int16_t i = 0; i < count; ++i)
        pages.push_back(stream.ReadInt16());
    return pages;
}
}  // namespace

ParamTabNode* BuildParamPages(int16_t tabSetId, KeyFrameList* owner)
{
    std::unique_ptr<ParamTabNode> root(new ParamTabNode(owner, kRootTabNumber));
    const std::vector<int16_t> pages = ReadPageIds(tabSetId);
    for (size_t i = 0; i < pages.size(); ++i) {
        std::unique_ptr<LPane> made;
        {
            StNoDefaults noDefaults;
            made.reset(UReanimator::CreateView(pages[i], nullptr, nullptr));
        }
        auto* view = dynamic_cast<LView*>(made.get());
        if (view == nullptr)
            throw LException('nilP');
        BindParamViews(root.get(), owner, view, tabSetId, int16_t(i + 1));
    }
    return root.release();
}

void BindParamViews(ParamTabNode* parent, KeyFrameList* owner, LView* view, int16_t tabSetId, int16_t page)
{
    ParamTabNode* tab = parent;
    std::unique_ptr<ParamTabNode> ownTab;
    if (view->GetUserCon() == kStartsTab) {
        if (auto* box = dynamic_cast<LTextGroupBox*>(view)) {
            Str255 title;
            box->GetDescriptor(title);
            ownTab.reset(new ParamTabNode(owner, title));
        } else {
            ownTab.reset(new ParamTabNode(owner, page, tabSetId));
        }
        tab = ownTab.get();
    }
    for (int32_t i = 1; i <= view->CountSubPanes(); ++i) {
        LPane* sub = view->GetSubPaneAt(i);
        if (auto* panels = dynamic_cast<LMultiPanelView*>(sub))
            panels->CreateAllPanels();
        if (auto* subView = dynamic_cast<LView*>(sub))
            BindParamViews(tab, owner, subView, tabSetId, page);
        if (dynamic_cast<CParamView*>(sub) != nullptr)
            tab->AddChild(new ParamNode(owner, sub->GetUserCon()));
        if (dynamic_cast<COptionPopupBoxView*>(sub) != nullptr)
            tab->SetSelectorId(sub->GetUserCon());
    }
    if (ownTab != nullptr)
        parent->AddChild(ownTab.release());
}

RenderTreeNode* BuildTrackParamTree(int16_t tabSetId, KeyFrameList* owner)
{
    try {
        return BuildParamPages(tabSetId, owner);
    } catch (const LException&) {
        return nullptr;
    }
}
