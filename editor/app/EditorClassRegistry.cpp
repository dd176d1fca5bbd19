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
#include "editor/curves/CParamEditControl.h"
#include "editor/fields/CDurationControl.h"
#include "editor/fields/CKeyFrameTimeField.h"
#include "editor/fields/CTimeCodeControl.h"
#include "editor/media/CMediaWindow.h"
#include "editor/params/CAnchorMultiParamView.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CColorPickerControl.h"
#include "editor/params/CControlWindow.h"
#include "editor/params/CDialControl.h"
#include "editor/params/CGasketTable.h"
#include "editor/params/CInterpolationButton.h"
#include "editor/params/CLockMultiParamView.h"
#include "editor/params/CMediaView.h"
#include "editor/params/COptionPopupBoxView.h"
#include "editor/params/COptionView.h"
#include "editor/params/CParamColorView.h"
#include "editor/params/CParamDialView.h"
#include "editor/params/CParamSliderView.h"
#include "editor/params/CVersCaption.h"
#include "editor/params/CXYParamView.h"
#include "editor/prefs/CPrefsWindow.h"
#include "editor/preview/PreviewRegistrations.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/timeline/TimelineRegistrations.h"
#include "editor/tools/CToolWindow.h"
#include "framework/CScrollBarImp.h"
#include "framework/LBroadcasterEditField.h"
#include "framework/LCaption.h"
#include "framework/LDialogBox.h"
#include "framework/LEditField.h"
#include "framework/LFrameControls.h"
#include "framework/LOffscreenView.h"
#include "framework/LPageController.h"
#include "framework/LPaneAttachments.h"
#include "framework/LPicture.h"
#include "framework/LRadioGroupView.h"
#include "framework/LSlider.h"
#include "framework/LTabGroup.h"
#include "framework/LUndoer.h"
#include "framework/LWindow.h"
#include "framework/UFrameworkRegistrations.h"
#include "framework/UReanimator.h"

void RegisterEditorClasses()
{
    // Has to stay first: called after the editor's list, it would put the framework's own
    // implementations back under the shared IDs.
    RegisterFrameworkClasses();
    // The editor's table, in this order: 'isld', 'icbx', 'ipop' and 'ipus' end with the editor's
    // implementations, so every framework slider, check box, popup and push button in an editor
    // view draws through them. Classes whose windows and views are still to come register
    // here as they arrive; until then the timeline window is a stand-in.
    URegistrar::Register<LPane>();
    // Registration is by exact class. Having a base class here does not cover the classes derived
    // from it, so each one that a resource names needs its own line.
    URegistrar::Register<LView>();
    URegistrar::Register<LWindow>();
    URegistrar::Register<LSlider>();
    URegistrar::Register<LPicture>();
    // Attachments share the registry with panes, because a view resource can name them by class ID
    // too.
    URegistrar::Register<CHelpAttach>();
    URegistrar::Register<CHelpControlAttach>();
    URegistrar::Register<CHelpPaneAttach>();
    URegistrar::Register<CVersCaption>();
    URegistrar::Register<CBevelButton>();
    URegistrar::Register<CBevelButtonImp>();
    URegistrar::Register<LUndoer>();
    URegistrar::Register<CParamView>();
    URegistrar::Register<CParamDialView>();
    URegistrar::Register<CParamSliderView>();
    URegistrar::Register<CParamColorView>();
    URegistrar::Register<CMultiParamView>();
    URegistrar::Register<CLockMultiParamView>();
    URegistrar::Register<CAnchorMultiParamView>();
    URegistrar::Register<COptionView>();
    URegistrar::Register<COptionCheckBoxView>();
    URegistrar::Register<COptionPopupBoxView>();
    URegistrar::Register<COptionPopupView>();
    // One of the editor's implementation classes that replace a framework one; it works only from
    // a position after the framework's registrations.
    URegistrar::Register<CSliderImp>();
    URegistrar::Register<CEditText>();
    URegistrar::Register<CEditTextImp>();
    // These three do for popups, check boxes and push buttons what CSliderImp does for sliders,
    // and depend on the order in the same way.
    URegistrar::Register<CPopupButtonImp>();
    URegistrar::Register<CCheckBoxImp>();
    URegistrar::Register<CPushButtonImp>();
    URegistrar::Register<LBroadcasterEditField>();
    URegistrar::Register<CBroadcastEditField>();
    URegistrar::Register<CBroadcastBevelButton>();
    URegistrar::Register<CBroadcastBevelButtonImp>();
    URegistrar::Register<LTabGroup>();
    URegistrar::Register<LPageController>();
    URegistrar::Register<CDialControl>();
    URegistrar::Register<CXYParamView>();
    URegistrar::Register<CColorPickerControl>();
    URegistrar::Register<CInterpolationButton>();
    URegistrar::Register<CGasketTable>();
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
    // Declared among the framework's headers despite its prefix, yet registered with the editor's
    // list, so a change to it is made in the framework directory.
    URegistrar::Register<CScrollBarImp>();
    URegistrar::Register<CParamEditControl>();
    // The timeline's classes are listed in their own helper. Its place in the sequence matters
    // only for an ID that is also registered before or after it.
    RegisterTimelineClasses();
    URegistrar::Register<CMediaWindow>();
    URegistrar::Register<CPrefsWindow>();
    CPlaceholderWindow::RegisterClasses();
    // After the stand-ins, so that 'tlWd' makes the real timeline window.
    URegistrar::Register<CTimelineWindow>();
    URegistrar::Register<CTimeCodeControl>();
    URegistrar::Register<CDurationControl>();
    URegistrar::Register<CKeyFrameTimeField>();
    RegisterPreviewClasses();
    URegistrar::Register<CMediaView>();
    // A class added at the end overrides earlier holders of its ID. With an ID of its own, its
    // position in the list makes no difference.
    URegistrar::Register<CControlWindow>();
}
