// The file chooser: the common open or save dialog with a filter list from the string table,
// starting in a remembered folder (one for media, one for settings), pre-filled from the file
// reference. On OK the file reference names the chosen file and the registry remembers its folder.
#pragma once
#include "media/FileSpec.h"
#include "base/Host.h"
#include <cstdint>
#include <string>
#include <windows.h>

// Filter lists (string ids; the default extension is the next id).
extern const FileTypeList gSettingsFileTypes;  // 140
extern const FileTypeList gPictureFileTypes;   // 142
extern const FileTypeList gMovieFileTypes;     // 144
extern const FileTypeList gVectorFileTypes;    // 146

struct FileDialogRequest {
    uint8_t mode;            // 0 open, any other value save
    FileTypeList list;
    HWND owner;              // may be null
    uint8_t folderSelector;  // 0 media folder, any other value settings folder
};

// True when the user pressed OK and the file reference now names the chosen file. A path longer
// than a Str255 holds is refused with a message (false, file reference unchanged).
bool ChooseFileWithDialog(const FileDialogRequest& request, FileSpec& spec);

// The chooser's remembered folders ('\' at their end, or empty).
std::string GetChooserFolder(uint8_t folderSelector);

// One remembered folder as it stands, in the chooser and in the registry: taken before a choice
// and put back when the file chosen could not be written, so that the next dialog starts where
// the last good one did.
class StChooserFolderKeeper {
public:
    explicit StChooserFolderKeeper(uint8_t folderSelector);
    void Restore() const;

private:
    uint8_t mSelector;
    std::string mText;
    bool mNotLoaded;
    bool mStored;  // the registry held a value
    std::string mStoredText;
};

// Tells the user, through the host, that the settings file could not be written, naming the file
// and its folder.
void ShowSettingsNotSaved(Host& host, const FileSpec& file);
// Forgets them, as a new load of the engine would.
void ForgetChooserFolders();
