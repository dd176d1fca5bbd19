/*
 * Hands the framework's control, implementation, view and attachment classes to URegistrar, one
 * call for each class. Everything happens in a single function without arguments, result or
 * conditions, so the list is the same on every run. The class travels as the template argument,
 * which is why the header declaring it has to be included here: adding a class takes its header
 * and a line in the list.
 */
#include "framework/UFrameworkRegistrations.h"
#include "framework/LBevelButton.h"
#include "framework/LButtonControls.h"
#include "framework/LEditText.h"
#include "framework/LFrameControls.h"
#include "framework/LGAButtonImps.h"
#include "framework/LGABevelButtonImp.h"
#include "framework/LGAColorSwatchControl.h"
#include "framework/LGAFocusBorder.h"
#include "framework/LGAGraphicImps.h"
#include "framework/LGAGroupBoxImps.h"
#include "framework/LGAPanelImps.h"
#include "framework/LGAPopupButtonImp.h"
#include "framework/LGASliderImp.h"
#include "framework/LGATabsControlImp.h"
#include "framework/LDialogBox.h"
#include "framework/LGraphicControls.h"
#include "framework/LGroupBoxes.h"
#include "framework/LIndicatorControls.h"
#include "framework/LMultiPanelView.h"
#include "framework/LPaneAttachments.h"
#include "framework/LPopupButton.h"
#include "framework/LRadioGroupView.h"
#include "framework/LScrollBar.h"
#include "framework/LScrollerView.h"
#include "framework/LSlider.h"
#include "framework/LStaticText.h"
#include "framework/LTabsControl.h"
#include "framework/UReanimator.h"

// Nothing registers itself when the program loads; the list takes effect only when this function
// is called. The calls run in the order written, and an exception from one would leave the earlier
// classes registered and the later ones not.
void RegisterFrameworkClasses()
{
    // The appearance controls.
    URegistrar::Register<LBevelButton>();
    URegistrar::Register<LChasingArrows>();
    URegistrar::Register<LCheckBox>();
    URegistrar::Register<LCheckBoxGroupBox>();
    URegistrar::Register<LClock>();
    URegistrar::Register<LCmdBevelButton>();
    URegistrar::Register<LDisclosureTriangle>();
    URegistrar::Register<LEditText>();
    URegistrar::Register<LIconControl>();
    URegistrar::Register<LImageWell>();
    URegistrar::Register<LLittleArrows>();
    URegistrar::Register<LPictureControl>();
    URegistrar::Register<LPlacard>();
    URegistrar::Register<LPopupButton>();
    URegistrar::Register<LPopupGroupBox>();
    URegistrar::Register<LProgressBar>();
    URegistrar::Register<LPushButton>();
    URegistrar::Register<LRadioButton>();
    URegistrar::Register<LScrollBar>();
    URegistrar::Register<LSeparatorLine>();
    URegistrar::Register<LSlider>();
    URegistrar::Register<LStaticText>();
    URegistrar::Register<LTabsControl>();
    URegistrar::Register<LTextGroupBox>();
    URegistrar::Register<LWindowHeader>();
    // Their implementations.
    URegistrar::Register<LGABevelButtonImp>();
    // A control and its implementation are separate classes with separate entries, as with
    // LCheckBox above and LGACheckBoxImp here, so a new pair needs two lines. The groups do not
    // match one to one: LClock, LCmdBevelButton and LScrollBar have no entry of the same name
    // here, and LGAGroupBoxImp has no such counterpart above.
    URegistrar::Register<LGAChasingArrowsImp>();
    URegistrar::Register<LGACheckBoxImp>();
    URegistrar::Register<LGACheckBoxGroupBoxImp>();
    URegistrar::Register<LGADisclosureTriangleImp>();
    URegistrar::Register<LGAEditTextImp>();
    URegistrar::Register<LGAIconControlImp>();
    URegistrar::Register<LGAImageWellImp>();
    URegistrar::Register<LGALittleArrowsImp>();
    URegistrar::Register<LGAPictureControlImp>();
    URegistrar::Register<LGAPlacardImp>();
    URegistrar::Register<LGAPopupButtonImp>();
    URegistrar::Register<LGAPopupGroupBoxImp>();
    URegistrar::Register<LGAProgressBarImp>();
    URegistrar::Register<LGAPushButtonImp>();
    URegistrar::Register<LGARadioButtonImp>();
    URegistrar::Register<LGASeparatorImp>();
    URegistrar::Register<LGASliderImp>();
    URegistrar::Register<LGAStaticTextImp>();
    URegistrar::Register<LGATabsControlImp>();
    URegistrar::Register<LGATextGroupBoxImp>();
    URegistrar::Register<LGAWindowHeaderImp>();
    URegistrar::Register<LGAGroupBoxImp>();
    // Views, windows and attachments of the appearance.
    URegistrar::Register<LRadioGroupView>();
    URegistrar::Register<LMultiPanelView>();
    URegistrar::Register<LScrollerView>();
    URegistrar::Register<LWindowThemeAttachment>();
    // Stands among the views in spite of its prefix, which it shares with the implementations; the
    // Imp ending is what sets those apart.
    URegistrar::Register<LGAColorSwatchControl>();
    URegistrar::Register<LGADialog>();
    URegistrar::Register<LGAFocusBorder>();
}
