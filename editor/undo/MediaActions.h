// Changes of a channel's media and of the face setting it is shown with. Both take a change back by
// putting a stored old value back: the media action keeps private copies of the media before and
// after, the face action the two settings. The user's choice (a file, a colour) is made while the
// action is prepared; an action for which the user cancelled or chose the same again is not
// postable and leaves nothing on the undo stack.
#pragma once
#include "editor/document/NodePath.h"
#include "editor/undo/CZFXBaseAction.h"
#include <cstdint>
#include <memory>
#include <windows.h>

class BaseMedia;
class Channel;
class FileBasedMedia;
class FileSpec;
class RenderTree;

class CChangeMediaAction : public CZFXBaseAction {
public:
    static constexpr int16_t kChangeMediaText = 14;

    // The path names a node with media (a channel's row).
    CChangeMediaAction(RenderTree* document, const NodePath& path);
    ~CChangeMediaAction() override;

    // Preparing: the caller calls one of these, then posts the action. Each offers a candidate
    // only when it differs from the current media.
    // A media of the kind: the same kind edits the current one (another file, another colour);
    // another kind is made anew (file kinds 0, 1 and 199 ask for a file, 2 for a colour, 3 and
    // above are host inputs kind - 3).
    void SetMediaFromSource(HWND parent, uint8_t kind);
    void SetMediaMode(uint8_t alphaMode);
    void SetFileMediaMode(int32_t displayMode);
    void SetSolidColor(uint32_t color);  // ARGB, alpha in the top byte
    void SetMovieMediaFirstValue(int32_t value);
    void SetMovieMediaSecondValue(int32_t value);

    // True when a new media is held.
    bool IsPostable() const override;
    BaseMedia* GetNewMedia() const { return mNewMedia; }
    BaseMedia* GetOldMedia() const { return mOldMedia; }

protected:
    // The media node gets a copy of the new (old) media, message 13 on the architect; marks the
    // effect changed. Nothing without media held or without a media node at the path.
    void RedoSelf() override;
    void UndoSelf() override;

private:
    BaseMedia* GetCurrentMedia() const;
    // Keeps the candidate (and a copy of the current media as the old one) unless it shows the same
    // source as the current media; a candidate not kept is destroyed.
    void InstallMedia(BaseMedia* candidate);
    // A new file media of the kind chosen by the user; null when cancelled, the same file chosen,
    // or the file cannot be loaded.
    BaseMedia* ChooseFileMedia(HWND parent, const FileSpec& start, uint8_t kind);
    // A new solid colour from the colour picker; null when cancelled or the colour is unchanged.
    BaseMedia* PickSolidColor(HWND parent, uint32_t start, bool onlyWhenChanged);
    void Install(BaseMedia* media);

    RenderTree* mDocument;
    NodePath mPath;
    BaseMedia* mNewMedia = nullptr;
    BaseMedia* mOldMedia = nullptr;
};

// The face setting of the channel at the path (the media view passes its popup value minus 1).
class CFaceChangeAction : public CZFXBaseAction {
public:
    CFaceChangeAction(RenderTree* document, const NodePath& path, int16_t newFace);

    // True when the face differs and the channel is still there.
    bool IsPostable() const override;
    int16_t GetOldFace() const { return mOldFace; }

protected:
    // The channel's face, message 13 on the document; marks the effect changed.
    void RedoSelf() override;
    void UndoSelf() override;

private:
    Channel* FindChannel() const;
    void Apply(int16_t face);

    RenderTree* mDocument;
    NodePath mPath;
    int16_t mNewFace;
    int16_t mOldFace = 0;
};

// A file media reading from another file, as the media files window's Replace leaves it: posted
// once the new file was read, so posting it does nothing more. The media is found again in the
// effect's media list by its address; one no longer listed is left alone.
class CReplaceMediaFileAction : public CZFXBaseAction {
public:
    CReplaceMediaFileAction(RenderTree* document, FileBasedMedia* media, const FileSpec& oldFile,
                            const FileSpec& newFile);
    ~CReplaceMediaFileAction() override;

protected:
    // The media takes the new (old) file and is tried at once, its load alert hidden; message 13
    // on the architect; marks the effect changed.
    void RedoSelf() override;
    void UndoSelf() override;

private:
    FileBasedMedia* FindMedia() const;
    void Apply(const FileSpec& file);

    RenderTree* mDocument;
    FileBasedMedia* mMedia;
    std::unique_ptr<FileSpec> mOldFile;
    std::unique_ptr<FileSpec> mNewFile;
};
