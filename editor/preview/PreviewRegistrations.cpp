#include "editor/preview/PreviewRegistrations.h"
#include "editor/controls/CBumperPane.h"
#include "editor/fields/CTimeCodeControl.h"
#include "editor/params/CTextureView.h"
#include "editor/preview/CPicturePreview.h"
#include "editor/preview/CPreviewGrayPane.h"
#include "editor/preview/CPreviewWindow.h"
#include "framework/UReanimator.h"

void RegisterPreviewClasses()
{
    URegistrar::Register<CPreviewWindow>();
    URegistrar::Register<CPreviewGrayPane>();
    URegistrar::Register<CPicturePreview>();
    URegistrar::Register<CTextureView>();
    URegistrar::Register<CTimeCodeControl>();
    URegistrar::Register<CBumperPane>();
}
