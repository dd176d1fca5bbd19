#include "editor/media/CMediaWindow.h"
#include "base/EditorSeam.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/timeline/CFaceTrackView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/undo/MediaActions.h"
#include "engine/EffectContext.h"
#include "engine/FileBasedMedia.h"
#include "framework/LButtonControls.h"
#include "framework/LStaticText.h"
#include "framework/LTableSelector.h"
#include "framework/UReanimator.h"
#include "media/DefaultFolders.h"
#include "media/FileChooser.h"
#include "port/ErrorBox.h"
#include "port/LException.h"
#include "port/QuickDraw.h"
#include "port/StringHelpers.h"
#include <string>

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

bool IsFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Where the chooser for a replacement starts: the file's own folder while it is there; else the
// folder media files are chosen from; else the nearest folder above the file that is left. A
// folder that is gone would leave the dialog wherever the process last was.
std::string ReplacementFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        return std::string();
    std::string folder = path.substr(0, slash + 1);
    if (IsFolder(folder))
        return folder;
    std::string media = GetChooserFolder(0);
    if (media.empty()) {
        Str255 stored = {0};
        GetDefaultMediaFolder(stored);
        PStringToString(stored, media);
    }
    if (IsFolder(media))
        return media;
    while (folder.size() > 1) {
        const size_t up = folder.find_last_of('\\', folder.size() - 2);
        if (up == std::string::npos)
            break;
        folder.resize(up + 1);
        if (IsFolder(folder))
            return folder;
    }
    return std::string();
}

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
    // Undo and Redo of a replacement change the files behind the rows.
    document->GetArchitect().AddListener(this);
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
    case msg_MediaChanged:
        CountMissing();
        UpdateButtons();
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

void CMediaWindow::CountMissing()
{
    if (mMediaTable == nullptr || mMissingCount == nullptr)
        return;
    TableIndexT rows = 0, cols = 0;
    mMediaTable->GetTableSize(rows, cols);
    int32_t missing = 0;
    for (TableIndexT row = 1; row <= rows; ++row)
        if (auto* view = dynamic_cast<CFaceTrackView*>(mMediaTable->GetCellPane(STableCell(row, 1))))
            if (auto* file = dynamic_cast<FileBasedMedia*>(view->GetMedia()))
                missing += file->HasLoadFailed() ? 1 : 0;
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
    TakeNewFile(*media, newFile, oldFile);
}

void CMediaWindow::ReplaceSelected()
{
    FileBasedMedia* media = GetSelectedMedia();
    if (media == nullptr)
        return;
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
    std::string path;
    oldFile.GetPathString(path);
    const size_t slash = path.find_last_of('\\');
    const std::string folder = ReplacementFolder(path);
    if (slash != std::string::npos && !folder.empty() && folder != path.substr(0, slash + 1) &&
        folder.size() + path.size() - slash - 1 <= 255) {
        // The chooser starts in the folder of the file it is handed, and offers its name.
        Str255 offered;
        StringToPString(folder + path.substr(slash + 1), offered);
        newFile.SetPath(offered);
    }
    if (!newFile.ChooseToOpen(GetNativeWindow(), list, 0))
        return;
    StAlertOwner owner(GetNativeWindow());
    if (TakeNewFile(*media, newFile, oldFile))
        LCommander::PostAnAction(new CReplaceMediaFileAction(mDocument, media, oldFile, newFile));
}

bool CMediaWindow::TakeNewFile(FileBasedMedia& media, const FileSpec& newFile, const FileSpec& oldFile)
{
    StWaitCursor cursor;
    const bool wasMissing = media.HasLoadFailed();
    media.SetFile(newFile);
    if (media.IsMissing()) {
        media.SetFile(oldFile);
        // Putting the old file back forgets that it was missing; learn it again, without telling
        // the user a second time.
        StAlertSuppression quiet;
        media.IsMissing();
        return false;
    }
    EditorDocumentChanged = 1;
    // The window hears this too: it counts the missing files again.
    mDocument->GetArchitect().BroadcastMessage(msg_MediaChanged);
    if (wasMissing)
        SelectNextMissing();
    UpdateButtons();
    Refresh();
    return true;
}

void CMediaWindow::SelectNextMissing()
{
    if (mMediaTable == nullptr || mMediaTable->GetTableSelector() == nullptr)
        return;
    TableIndexT rows = 0, cols = 0;
    mMediaTable->GetTableSize(rows, cols);
    const TableIndexT current = mMediaTable->GetTableSelector()->GetFirstSelectedCell().row;
    // The rows after the selected one first, then from the top.
    for (TableIndexT step = 1; step <= rows; ++step) {
        const TableIndexT row = (current + step - 1) % rows + 1;
        if (row == current)
            continue;
        auto* view = dynamic_cast<CFaceTrackView*>(mMediaTable->GetCellPane(STableCell(row, 1)));
        auto* file = view != nullptr ? dynamic_cast<FileBasedMedia*>(view->GetMedia()) : nullptr;
        if (file != nullptr && file->HasLoadFailed()) {
            mMediaTable->SelectCell(STableCell(row, 1));
            return;
        }
    }
}
