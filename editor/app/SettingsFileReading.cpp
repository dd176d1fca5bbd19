/*
 * Asks the user for a file, refuses one that does not open or has no bytes, and reads the rest
 * whole into a new handle.
 */
#include "editor/app/SettingsFileReading.h"

#include "base/ErrorAlerts.h"
#include "base/Host.h"
#include "media/FileChooser.h"
#include "media/FileData.h"
#include "media/FileSpec.h"
#include "port/ErrorBox.h"

namespace {
constexpr int16_t kCantOpenSettingsItem = 1;
constexpr int16_t kEmptySettingsItem = 16;
constexpr uint8_t kSettingsFolder = 1;
}  // namespace

bool ChooseAndReadSettingsFile(Host& host, Handle& settings)
{
    // Cleared before the dialog, so that each early return leaves the caller a null handle.
    settings = nullptr;
    FileSpec chosen;
    if (!chosen.ChooseToOpen(MainWindowHandle, gSettingsFileTypes, kSettingsFolder))
        return false;
    FileData file(chosen, false);
    if (!file.IsOpen()) {
        ShowErrorAlert(kCantOpenSettingsItem);
        return false;
    }
    if (file.GetSize() == 0) {
        ShowErrorAlert(kEmptySettingsItem);
        file.Close();
        return false;
    }
    settings = file.ReadAll();
    file.Close();
    // Opening and the empty file are dealt with above, so a null handle here is reported as lack
    // of memory.
    if (settings == nullptr) {
        host.ShowOutOfMemoryAlert();
        return false;
    }
    return true;
}
