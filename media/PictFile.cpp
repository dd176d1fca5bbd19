/*
 * Draws PICT pictures through a QuickTime graphics importer. The constructor gets the importer by
 * way of PictOpener, which owns it and closes it on destruction. Read asks it for the bounds,
 * sizes the world, lays a temporary GWorld over the world's pixels and draws into that; the sizing
 * must come before the GWorld, which takes its bounds and pixels from the world.
 */
#include "media/PictFile.h"
#include "media/FileSpec.h"
#include "media/MediaErrors.h"
#include "media/QuickTimeBinding.h"

bool PictFile::IsPictName(const FileSpec& file)
{
    if (EnsureQuickTimeLoaded() != noErr)
        return false;
    static const char* const kTexts[] = {".pic", ".pct", ".pict", ".picture"};
    return ExtensionBeginsWithAny(file, kTexts, 4);
}

bool PictFile::PictOpener::Open(ConstStr255Param path)
{
    FSSpec spec = {};
    OSErr error = FSMakeFSSpec(0, 0, path, &spec);
    ComponentInstance found = nullptr;
    if (error == noErr)
        error = GetGraphicsImporterForFile(&spec, &found);
    // Kept before the error is judged, so that Close below also releases an importer that came
    // with a failure.
    if (found != nullptr) {
        importer = found;
        mHandle = reinterpret_cast<intptr_t>(found);
    }
    if (error == quickTimeSuccessErr || error == noErr)
        return IsOpen();
    Close();
    return false;
}

void PictFile::PictOpener::Close()
{
    if (!IsOpen())
        return;
    CloseComponent(importer);
    importer = nullptr;
    mHandle = kNotOpen;
}

PictFile::PictFile(FileSpec& file)
{
    file.OpenWith(mOpener);
    if (!mOpener.IsOpen())
        mError = GetMoviesError();
}

PictFile::~PictFile() = default;

OSErr PictFile::Read(XGWorld* world)
{
    if (!mOpener.IsOpen())
        return mError;
    if (world == nullptr)
        return paramErr;
    try {
        Rect bounds = {0, 0, 0, 0};
        GraphicsImportGetBoundsRect(mOpener.importer, &bounds);
        // Top and bottom exchanged: top-down rows, as QuickTime draws; the bounds stay the
        // picture's own once put back in order.
        Rect rows = {bounds.bottom, bounds.left, bounds.top, bounds.right};
        // The order is checked on the unswapped bounds: top 10 and bottom 110 pass, and go to
        // UpdateGWorld as top 110 and bottom 10.
        if (bounds.right < bounds.left || bounds.bottom < bounds.top || !world->UpdateGWorld(&rows)) {
            mError = memFullErr;
            return mError;
        }
        GWorldPtr gworld = NewGWorldFromWorld(world);
        if (gworld == nullptr) {
            mError = ioErr;
            return mError;
        }
        mError = noErr;
        // Set anew on each Read, since the GWorld of an earlier Read has been disposed.
        GraphicsImportSetGWorld(mOpener.importer, gworld, nullptr);
        const ComponentResult drawn = GraphicsImportDraw(mOpener.importer);
        DisposeGWorld(world, gworld);
        if (drawn != noErr)
            mError = ioErr;
    } catch (...) {
        mError = ioErr;
    }
    return mError;
}
