// The media files window: lists every picture, movie and vector file the edited effect uses, counts
// them and the missing ones, and opens a file's folder, searches the drives for a missing file or
// replaces a file by another. Not modal; each opening of it is a window of its own.
#pragma once
#include "editor/document/RenderTreeDependent.h"
#include "framework/LBroadcaster.h"
#include "framework/LWindow.h"

class CPaneTable;
class FileBasedMedia;
class FileSpec;
class LPushButton;
class LStaticText;

class CMediaWindow : public LWindow, public LListener, public RenderTreeDependent {
public:
    enum : uint32_t { class_ID = 'MdfW' };
    // Its view resource, and the list naming the panes it listens to.
    enum : int16_t { kViewResource = 7 };

    explicit CMediaWindow(LStream* stream);
    ~CMediaWindow() override;

    // Finds the panes ('nilP' for one missing or of another class), binds the table to the
    // document and fills it once.
    void SetRenderTree(RenderTree* document) override;
    void ListenToMessage(MessageT message, void* parameter) override;

    virtual void FillMediaTable();
    virtual void UpdateButtons();
    // The media of the selected row when it is a file; null otherwise.
    FileBasedMedia* GetSelectedMedia();
    virtual void RevealSelected();
    virtual void SearchSelected();
    virtual void ReplaceSelected();

    CPaneTable* GetMediaTable() const { return mMediaTable; }

protected:
    void FinishCreateSelf() override;
    // The content the panes leave free is erased in the window's colours.
    void DrawSelf() override;

private:
    template <typename T>
    T* FindPane(PaneIDT id);
    // The media now reads from its new file: the document and the count learn of it. Otherwise the
    // media goes back to the old file and the answer is false.
    bool TakeNewFile(FileBasedMedia& media, const FileSpec& newFile, const FileSpec& oldFile);
    // The missing count from the rows' files as they stand.
    void CountMissing();
    // Once a missing file was found, the next one still missing is selected, ready for Search.
    void SelectNextMissing();

    CPaneTable* mMediaTable = nullptr;
    LStaticText* mInUseCount = nullptr;
    LStaticText* mMissingCount = nullptr;
    LPushButton* mRevealButton = nullptr;
    LPushButton* mReplaceButton = nullptr;
    LPushButton* mSearchButton = nullptr;
};
