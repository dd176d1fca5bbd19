#include "editor/app/RunEditorApplication.h"

#include "base/EditorHost.h"
#include "base/EditorSeam.h"
#include "editor/app/CZFXApp.h"
#include "editor/controls/ParamRangeAlert.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "editor/fields/CDurationControl.h"
#include "editor/player/CPlayer.h"
#include "engine/EffectContext.h"
#include "framework/FrameworkStatics.h"
#include <memory>

namespace {
const int16_t kNotSaved = 1;

EditorPlayerMaker gPlayerMaker = nullptr;

// The engine's editor seam: one document around the effect for the length of the call.
class ApplicationEditor : public EffectEditor {
public:
    int16_t Run(EffectContext& effect, EditorHost&) override
    {
        RenderTree document(&effect);
        return RunEditorApplication(document);
    }
};
ApplicationEditor gApplicationEditor;
}  // namespace

EditorPlayerMaker SetEditorPlayerMaker(EditorPlayerMaker maker)
{
    EditorPlayerMaker previous = gPlayerMaker;
    gPlayerMaker = maker;
    return previous;
}

void InstallEditorApplication()
{
    if (gPlayerMaker == nullptr)
        gPlayerMaker = [](RenderTree& document) -> CPlayer* { return new CPlayer(document); };
    SetEffectEditor(&gApplicationEditor);
}

int16_t RunEditorApplication(RenderTree& document)
{
    int16_t result = kNotSaved;
    CDurationControl::rangeAlert = ShowParamRangeAlert;
    try {
        std::unique_ptr<CPlayer> player(gPlayerMaker != nullptr ? gPlayerMaker(document) : nullptr);
        {
            std::unique_ptr<CZFXApp> application(new CZFXApp(document, player.get()));
            application->Run();
            if (EditorHost* host = application->GetEditorHost())
                result = host->GetResultWord();
        }
    } catch (...) {
        // The close operation that gives the host its window back never ran.
        if (EditorHost* host = document.GetEditorHost())
            if (host->IsModal())
                host->EndModal();
        result = kNotSaved;
    }
    // The next set-up call starts from a clean framework, whatever happened here; out of a run the
    // page classes are gone, so no track builds rows from its pages.
    InstallParamTreeLinks();
    DisposeFrameworkStatics();
    return result;
}
