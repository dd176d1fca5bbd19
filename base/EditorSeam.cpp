/*
 * Holds the installed editor pointer, without owning it, and the process-wide editor flags, which
 * start at zero.
 */
#include "base/EditorSeam.h"

namespace {
EffectEditor* gEditor = nullptr;
}  // namespace

uint8_t EditorDocumentChanged = 0;
uint8_t EditorSettingsModified = 0;
int16_t EditorAlertSuppression = 0;

EffectEditor::~EffectEditor() = default;

void SetEffectEditor(EffectEditor* editor)
{
    gEditor = editor;
}

EffectEditor* GetEffectEditor()
{
    return gEditor;
}
