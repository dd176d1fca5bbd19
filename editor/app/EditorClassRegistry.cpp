#include "editor/app/EditorClassRegistry.h"

#include "editor/app/CPlaceholderWindow.h"
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CBevelButtonImp.h"
#include "editor/controls/CBroadcastBevelButton.h"
#include "editor/controls/CBumperPane.h"
#include "editor/controls/CControlImps.h"
#include "editor/controls/CEditText.h"
#include "editor/controls/CHelpAttach.h"
#include "editor/controls/CScrollerView.h"
#include "editor/controls/CSliderImp.h"
#include "editor/tools/CToolWindow.h"
#include "framework/CScrollBarImp.h"
#include "framework/LBroadcasterEditField.h"
#include "framework/LCaption.h"
#include "framework/LDialogBox.h"
#include "framework/LEditField.h"
#include "framework/LFrameControls.h"
#include "framework/LOffscreenView.h"
#include "framework/LPaneAttachments.h"
#include "framework/LPicture.h"
#include "framework/LRadioGroupView.h"
#include "framework/LSlider.h"
#include "framework/LUndoer.h"
#include "framework/LWindow.h"
#include "framework/UFrameworkRegistrations.h"
#include "framework/UReanimator.h"

void RegisterEditorClasses()
{
    RegisterFrameworkClasses();
    // The editor's table, in this order: 'isld', 'icbx', 'ipop' and 'ipus' end with the editor's
    // implementations, so every framework slider, check box, popup and push button in an editor
    // view draws through them. Classes whose windows and views are still to come register
    // here as they arrive; until then the main windows are stand-ins.
    URegistrar::Register<LPane>();
    URegistrar::Register<LView>();
    URegistrar::Register<LWindow>();
    URegistrar::Register<LSlider>();
    URegistrar::Register<LPicture>();
    URegistrar::Register<CHelpAttach>();
    URegistrar::Register<CHelpControlAttach>();
    URegistrar::Register<CHelpPaneAttach>();
    URegistrar::Register<CBevelButton>();
    URegistrar::Register<CBevelButtonImp>();
    URegistrar::Register<LUndoer>();
    URegistrar::Register<CSliderImp>();
    URegistrar::Register<CEditText>();
    URegistrar::Register<CEditTextImp>();
    URegistrar::Register<CPopupButtonImp>();
    URegistrar::Register<CCheckBoxImp>();
    URegistrar::Register<CPushButtonImp>();
    URegistrar::Register<LBroadcasterEditField>();
    URegistrar::Register<CBroadcastBevelButton>();
    URegistrar::Register<CBroadcastBevelButtonImp>();
    URegistrar::Register<LBorderAttachment>();
    URegistrar::Register<CToolWindow>();
    URegistrar::Register<LRadioGroupView>();
    URegistrar::Register<LCaption>();
    URegistrar::Register<CScrollerView>();
    URegistrar::Register<LOffscreenView>();
    URegistrar::Register<LColorEraseAttachment>();
    URegistrar::Register<LDialogBox>();
    URegistrar::Register<LEditField>();
    URegistrar::Register<CBumperPane>();
    URegistrar::Register<LWindowHeader>();
    URegistrar::Register<CScrollBarImp>();
    CPlaceholderWindow::RegisterClasses();
}
