// The application's attachment for the document-level commands no window handled (new, open,
// save and insert settings, save selected tracks, preview quality, resolution, media mode, monitor
// and 4:3 options, snapping), their menu states, and the keys Space, Home and End.
#pragma once
#include "editor/document/RenderTreeDependent.h"
#include "framework/LAttachable.h"
#include "framework/LCommander.h"

class CZFXApp;
class RenderTree;

class CZFXAppAttachment : public LAttachment, public RenderTreeDependent {
public:
    // A null document raises 'nilP'.
    CZFXAppAttachment(RenderTree* document, CZFXApp* application);

    // The menu state of a command; true when it is this attachment's (the host looks no further).
    virtual bool FindCommandStatus(SCommandStatus& status);
    // True when the command is not this attachment's.
    virtual bool ObeyCommand(CommandT command, void* parameter);

    void OpenSettings();
    void SaveSettings();
    void InsertSettings();
    void SaveSelectedTracks();

protected:
    void ExecuteSelf(MessageT message, void* parameter) override;

private:
    // Space, Home and End; true when handled.
    bool HandleKey(const EventRecord& event);
    // Asks whether to save changes made since the last save; false when the user cancelled.
    bool AskToSaveChanges();
    void SetPreference(int16_t& field, int16_t value, int32_t item);

    CZFXApp* mApplication;
};
