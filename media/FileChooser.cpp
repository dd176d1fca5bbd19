/*
 * Runs the open and save dialogs for media and settings files and keeps, for each of the two
 * kinds, the folder to start in. ChooseFileWithDialog takes that folder from the file reference,
 * else from the copy kept here, which is filled from the registry on first use. After OK the new
 * folder goes into the copy and the registry. These copies are separate from those the
 * default-folder getters keep, which a choice does not change. StChooserFolderKeeper is built
 * before a choice, so that Restore can undo its effect on both places.
 */
#include "media/FileChooser.h"
#include "media/CPreviewFileDialog.h"
#include "media/DefaultFolders.h"
#include "port/MemoryHandles.h"
#include "port/StringHelpers.h"
#include <cstring>

const FileTypeList gSettingsFileTypes = 140;
const FileTypeList gPictureFileTypes = 142;
const FileTypeList gMovieFileTypes = 144;
const FileTypeList gVectorFileTypes = 146;

namespace {

struct RememberedFolder {
    std::string text;
    // Tells a folder not yet looked up from one looked up and found empty; without it an empty
    // answer would be asked for again at each choice.
    bool notLoaded = true;
};

RememberedFolder gMediaFolder;
RememberedFolder gSettingsFolder;

RememberedFolder& FolderOf(uint8_t selector)
{
    return selector == 0 ? gMediaFolder : gSettingsFolder;
}

const char* RegistryKeyOf(uint8_t selector)
{
    return selector == 0 ? kDefaultMediaPathKey : kDefaultSettingsPathKey;
}

std::string LoadTableText(int id)
{
    std::string text(1024, '\0');
    // LoadStringA answers the number of characters copied, without the terminator, or 0 for an
    // absent id, which gives an empty text.
    const int n = LoadStringA(GetResourceModule(), UINT(id), &text[0], 1024);
    text.resize(n > 0 ? size_t(n) : 0);
    TrimStringToCLength(text);
    return text;
}

}  // namespace

std::string GetChooserFolder(uint8_t folderSelector)
{
    return FolderOf(folderSelector).text;
}

// Both places are recorded because they can differ: the copy in memory may come from a file
// reference whose folder was never written to the registry.
StChooserFolderKeeper::StChooserFolderKeeper(uint8_t folderSelector)
    : mSelector(folderSelector), mText(FolderOf(folderSelector).text),
      mNotLoaded(FolderOf(folderSelector).notLoaded), mStored(false)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, RegistryKeyOf(folderSelector), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char text[1024] = {};
    // One byte short of the buffer, so the zeroed last byte ends the text even when the value has
    // no terminator.
    DWORD type = 0, size = sizeof(text) - 1;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        mStored = true;
        mStoredText.assign(text, strnlen(text, size));
    }
    RegCloseKey(key);
}

void StChooserFolderKeeper::Restore() const
{
    RememberedFolder& folder = FolderOf(mSelector);
    folder.text = mText;
    folder.notLoaded = mNotLoaded;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, RegistryKeyOf(mSelector), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // With no value there before, the one the choice wrote is deleted instead of being set to an
    // empty text; the key itself stays.
    if (mStored)
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(mStoredText.data()),
                       DWORD(mStoredText.size()));
    else
        RegDeleteValueA(key, nullptr);
    RegCloseKey(key);
}

void ShowSettingsNotSaved(Host& host, const FileSpec& file)
{
    std::string path = file.GetPath() != nullptr ? file.GetPath() : "";
    // A name saved beside the effect's last file is named with the folder it went to.
    char whole[MAX_PATH] = {};
    // A bare "a.set" becomes a full path in the current folder. When the buffer is too small the
    // call answers the size it needs, so a result of MAX_PATH or more means there is no path in it
    // and the name is shown as it came.
    const DWORD n = path.empty() ? 0 : GetFullPathNameA(path.c_str(), MAX_PATH, whole, nullptr);
    if (n > 0 && n < MAX_PATH)
        path = whole;
    const size_t slash = path.find_last_of('\\');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string text = "The settings file \"" + name + "\" could not be saved";
    text += folder.empty() ? std::string(".") : " in:\n" + folder;
    host.ShowAlertText(text.c_str());
}

void ForgetChooserFolders()
{
    gMediaFolder = RememberedFolder();
    gSettingsFolder = RememberedFolder();
}

bool ChooseFileWithDialog(const FileDialogRequest& request, FileSpec& spec)
{
    const std::string filter = LoadTableText(request.list);
    const std::string extension = LoadTableText(request.list + 1);
    RememberedFolder& folder = FolderOf(request.folderSelector);

    std::string initialName;
    // A path with a folder wins over the remembered one and marks it as loaded, so the registry is
    // not asked. "C:\Fx\a.set" starts the dialog in "C:\Fx\" with "a.set" filled in; a bare
    // "a.set" gives the name only. The folder taken here stays remembered in memory even if the
    // user cancels.
    if (!spec.IsEmpty()) {
        const std::string path = spec.GetPath();
        const size_t slash = path.find_last_of('\\');
        if (slash != std::string::npos) {
            folder.text = path.substr(0, slash + 1);
            folder.notLoaded = false;
            initialName = path.substr(slash + 1);
        } else {
            initialName = path;
        }
    }
    // A '/' is no character of a file name: "A/B" is offered as "A-B".
    const size_t stroke = initialName.find('/', 1);
    if (stroke != std::string::npos)
        initialName[stroke] = '-';

    // The two flags run opposite ways: mode 0 means open in the request, while the dialog takes 1
    // for open.
    CPreviewFileDialog dialog(request.mode == 0 ? 1 : 0, initialName, extension, filter, request.owner);
    if (folder.notLoaded) {
        Str255 stored;
        if (request.folderSelector == 0)
            GetDefaultMediaFolder(stored);
        else
            GetDefaultSettingsFolder(stored);
        PStringToString(stored, folder.text);
        folder.notLoaded = false;
    }
    dialog.SetInitialFolder(folder.text);

    if (dialog.DoModal() != 1) {
        CommDlgExtendedError();
        return false;
    }
    const std::string chosen = dialog.GetPathName();
    if (chosen.empty())
        return false;
    // The dialog's guard refuses such names as they are typed; one the system still completed
    // past the limit is refused here, and said so.
    if (chosen.size() > size_t(CPreviewFileDialog::kLongestPath)) {
        CPreviewFileDialog::ShowNameTooLong(request.owner);
        return false;
    }
    // The folder is stored only now, after the tests that may still refuse the choice. For
    // "C:\Clips\a.mov" the offset is 9 and the folder "C:\Clips\"; an offset beyond the text gives
    // an empty folder.
    const size_t offset = size_t(dialog.GetFileOffset()) <= chosen.size() ? size_t(dialog.GetFileOffset()) : 0;
    folder.text = chosen.substr(0, offset);

    HKEY key = nullptr;
    const char* name = RegistryKeyOf(request.folderSelector);
    // A failed registry write does not undo the choice: the copy in memory still serves the next
    // dialogs.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.text.data()),
                       DWORD(folder.text.size()));
        RegCloseKey(key);
    }
    Str255 path;
    StringToPString(chosen, path);
    // Without memory for the new block the old path would stay and pass for the chosen one, so it
    // is cleared and the answer is false.
    if (!spec.SetPath(path))
        spec.Clear();
    return !spec.IsEmpty();
}

bool FileSpec::ChooseToOpen(HWND owner, FileTypeList list, uint8_t folderSelector)
{
    const FileDialogRequest request = {0, list, owner, folderSelector};
    return ChooseFileWithDialog(request, *this);
}

bool FileSpec::ChooseSettingsToSave(HWND owner, uint8_t folderSelector)
{
    const FileDialogRequest request = {1, gSettingsFileTypes, owner, folderSelector};
    return ChooseFileWithDialog(request, *this);
}
