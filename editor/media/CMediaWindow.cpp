#include "editor/media/CMediaWindow.h"
#include "base/EditorSeam.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/timeline/CFaceTrackView.h"
#include "editor/timeline/CPaneTable.h"
#include "engine/EffectContext.h"
#include "engine/FileBasedMedia.h"
#include "framework/LButtonControls.h"
#include "framework/LStaticText.h"
#include "framework/LTableSelector.h"
#include "framework/UReanimator.h"
#include "media/FileChooser.h"
#include "port/ErrorBox.h"
#include "port/LException.h"
#include "port/QuickDraw.h"

namespace {

enum : MessageT {
    msg_CellClicked = 'clcC',
    msg_Search = 'Srch',
    msg_Replace = 'Rplc',
    msg_Reveal = 'Rvl ',
    msg_Done = 900,
};

enum : int16_t { kRowHeight = 16 };

// Shows the wait cursor for a block and puts the previous one back however it ends.
class StWaitCursor {
public:
    StWaitCursor() : mPrevious(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
    ~StWaitCursor() { SetCursor(mPrevious); }
    StWaitCursor(const StWaitCursor&) = delete;
    StWaitCursor& operator=(const StWaitCursor&) = delete;

private:
    HCURSOR mPrevious;
};

// Makes this window the owner of the alerts shown for a block: an alert about the file the user
// just chose comes up in front of the window it was chosen in and holds that window (its Done,
// Search and Replace) until it is answered, instead of hiding behind the host's window while the
// window goes on, or goes away, under it.
class StAlertOwner {
public:
    explicit StAlertOwner(HWND owner) : mPrevious(MainWindowHandle)
    {
        if (owner != nullptr)
            MainWindowHandle = owner;
    }
    ~StAlertOwner() { MainWindowHandle = mPrevious; }
    StAlertOwner(const StAlertOwner&) = delete;
    StAlertOwner& operator=(const StAlertOwner&) = delete;

private:
    HWND mPrevious;
};

// Keeps the media's load alerts hidden for a block.
class StAlertSuppression {
public:
    StAlertSuppression() { ++EditorAlertSuppression; }
    ~StAlertSuppression() { --EditorAlertSuppression; }
    StAlertSuppression(const StAlertSuppression&) = delete;
    StAlertSuppression& operator=(const StAlertSuppression&) = delete;
};

}  // namespace

CMediaWindow::CMediaWindow(LStream* stream) : LWindow(stream) {}

CMediaWindow::~CMediaWindow() = default;

template <typename T>
T* CMediaWindow::FindPane(PaneIDT id)
{
    T* pane = dynamic_cast<T*>(FindPaneByID(id));
    if (pane == nullptr)
        throw LException('nilP');
    return pane;
}

void CMediaWindow::FinishCreateSelf()
{
    LWindow::FinishCreateSelf();
    UReanimator::LinkListenerToControls(this, this, kViewResource);
}

void CMediaWindow::DrawSelf()
{
    Rect frame;
    if (!CalcLocalFrameRect(frame))
        return;
    ApplyForeAndBackColors();
    EraseRectangle(&frame);
}

void CMediaWindow::SetRenderTree(RenderTree* document)
{
    RenderTreeDependent::SetRenderTree(document);
    mMediaTable = FindPane<CPaneTable>('PnTb');
    mInUseCount = FindPane<LStaticText>('MFIU');
    mMissingCount = FindPane<LStaticText>('MFMG');
    mRevealButton = FindPane<LPushButton>('Rvl ');
    mReplaceButton = FindPane<LPushButton>('Rplc');
    mSearchButton = FindPane<LPushButton>('Srch');
    mMediaTable->InitTable(document, new LTableSingleSelector(mMediaTable));
    mMediaTable->AddListener(this);
    FillMediaTable();
    UpdateButtons();
}

void CMediaWindow::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case msg_CellClicked:
        UpdateButtons();
        break;
    case msg_Search:
        SearchSelected();
        break;
    case msg_Replace:
        ReplaceSelected();
        break;
    case msg_Reveal:
        RevealSelected();
        break;
    case msg_Done:
        // The button that says so is one of the window's panes: the window goes once the press is
        // over, through its close box's path.
        if (HWND native = GetNativeWindow())
            PostMessageA(native, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void CMediaWindow::FillMediaTable()
{
    EffectContext* context = GetContext();
    if (mMediaTable == nullptr || context == nullptr)
        return;
    mMediaTable->InsertCols(1, 0);
    TableIndexT row = 1;
    int32_t missing = 0;
    for (BaseMedia* media = context->GetMediaList(); media != nullptr; media = media->GetNextMedia()) {
        StWaitCursor cursor;
        auto* file = dynamic_cast<FileBasedMedia*>(media);
        if (file == nullptr || BaseMedia::GetUseCount(file) <= 0)
            continue;
        if (file->IsMissing())
            ++missing;
        auto* view = new CFaceTrackView(file, mDocument);
        try {
            view->FinishCreate();
            view->ResizeFrameBy(0, kRowHeight, false);
            mMediaTable->InsertRows(1, row - 1);
        } catch (...) {
            delete view;
            throw;
        }
        // The table owns the row from here.
        mMediaTable->SetCellPane(STableCell(row, 1), view);
        mMediaTable->SetRowHeight(kRowHeight, row, row);
        if (row == 1)
            mMediaTable->SelectCell(STableCell(1, 1));
        ++row;
    }
    mInUseCount->SetValue(int32_t(row - 1));
    mMissingCount->SetValue(missing);
}

FileBasedMedia* CMediaWindow::GetSelectedMedia()
{
    if (mMediaTable == nullptr || mMediaTable->GetTableSelector() == nullptr)
        return nullptr;
    const STableCell cell = mMediaTable->GetTableSelector()->GetFirstSelectedCell();
    if (cell.IsNullCell())
        return nullptr;
    auto* row = dynamic_cast<CFaceTrackView*>(mMediaTable->GetCellPane(cell));
    return row != nullptr ? dynamic_cast<FileBasedMedia*>(row->GetMedia()) : nullptr;
}

void CMediaWindow::UpdateButtons()
{
    if (mRevealButton == nullptr || mReplaceButton == nullptr || mSearchButton == nullptr)
        return;
    FileBasedMedia* media = GetSelectedMedia();
    if (media == nullptr) {
        mRevealButton->Disable();
        mReplaceButton->Disable();
        mSearchButton->Disable();
        return;
    }
    mRevealButton->Enable();
    mReplaceButton->Enable();
    if (media->HasLoadFailed())
        mSearchButton->Enable();
    else
        mSearchButton->Disable();
}

void CMediaWindow::RevealSelected()
{
    if (FileBasedMedia* media = GetSelectedMedia())
        media->GetFile().ExploreFolder(GetNativeWindow());
}

void CMediaWindow::SearchSelected()
{
    FileBasedMedia* media = GetSelectedMedia();
    if (media == nullptr)
        return;
    FileSpec newFile = media->GetFile();
    const FileSpec oldFile = newFile;
    if (!newFile.LocateMissingFile(GetNativeWindow()))
        return;
    StAlertOwner owner(GetNativeWindow());
    TakeNewFile(*media, newFile, oldFile, true);
}

void CMediaWindow::ReplaceSelected()
{
    FileBasedMedia* media = GetSelectedMedia();
    if (media == nullptr)
        return;
    const bool wasMissing = media->HasLoadFailed();
    FileTypeList list;
    switch (media->GetTypeByte()) {
    case BaseMedia::kStillPicture:
        list = gPictureFileTypes;
        break;
    case BaseMedia::kVectorFile:
        list = gVectorFileTypes;
        break;
    default:
        list = gMovieFileTypes;
        break;
    }
    FileSpec newFile = media->GetFile();
    const FileSpec oldFile = newFile;
    if (!newFile.ChooseToOpen(GetNativeWindow(), list, 0))
        return;
    StAlertOwner owner(GetNativeWindow());
    TakeNewFile(*media, newFile, oldFile, wasMissing);
}

void CMediaWindow::TakeNewFile(FileBasedMedia& media, const FileSpec& newFile, const FileSpec& oldFile,
                               bool countsAsMissing)
{
    StWaitCursor cursor;
    media.SetFile(newFile);
    if (media.IsMissing()) {
        media.SetFile(oldFile);
        // Putting the old file back forgets that it was missing; learn it again, without telling
        // the user a second time.
        StAlertSuppression quiet;
        media.IsMissing();
        return;
    }
    EditorDocumentChanged = 1;
    mDocument->GetArchitect().BroadcastMessage(msg_MediaChanged);
    if (countsAsMissing && mMissingCount != nullptr)
        mMissingCount->SetValue(mMissingCount->GetValue() - 1);
    UpdateButtons();
    Refresh();
}
