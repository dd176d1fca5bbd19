// What the host side needs of the editing application, which lives in its own library: the editor
// a set-up call runs, and the editor's process-wide flags that the close-editor operations and the
// effect context read and clear.
#pragma once
#include <cstdint>

class EditorHost;
class EffectContext;

// The editing application, run inside a set-up call over the effect until the user quits through
// one of the host's close-editor operations.
class EffectEditor {
public:
    virtual ~EffectEditor();
    // Answers the host's result word: 0 when the edited settings were written back, 1 otherwise.
    virtual int16_t Run(EffectContext& effect, EditorHost& host) = 0;
};

// The editor set-up calls run; null (the default) when none is installed, and a set-up call then
// answers "not saved". Not owned.
void SetEffectEditor(EffectEditor* editor);
EffectEditor* GetEffectEditor();

// Set by every undoable action and by opening a settings file; the close-editor operations read it.
extern uint8_t EditorDocumentChanged;
// Set by every undoable action; cleared by opening a settings file and by a successful save to file.
extern uint8_t EditorSettingsModified;
// Above 0 while the editor checks the effect's media files: captioned alerts stay hidden.
extern int16_t EditorAlertSuppression;
