/*
 * Changes what a media node shows, its channel's face, or the file behind a medium, as undoable
 * steps. For a media change, one setter call prepares a modified copy of the node's medium and
 * InstallMedia keeps it beside a copy of the old one; the node itself changes only when the action
 * is performed. Nodes are looked up by path at the time of use, while the file action searches the
 * effect's media list for its medium. Changes are announced with msg_MediaChanged after they are
 * made, so listeners read the new state.
 */
#include "editor/undo/MediaActions.h"
#include "base/EditorSeam.h"
#include "editor/document/TrackArchitect.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "engine/BaseMedia.h"
#include "engine/Channel.h"
#include "engine/EffectContext.h"
#include "engine/FileBasedMedia.h"
#include "engine/MediaFactory.h"
#include "engine/MediaNode.h"
#include "engine/MovieFileMedia.h"
#include "engine/SolidColorMedia.h"
#include "engine/VectorFileMedia.h"
#include "media/FileChooser.h"
#include "media/FileSpec.h"
#include "port/LException.h"
#include "port/QuestionBox.h"
#include <memory>

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// Looked up afresh on each call because a node may have been replaced since the action was built.
// Null covers a missing document, a dead path and a node that has no media node.
MediaNode* MediaNodeAt(RenderTree* document, const NodePath& path)
{
    RenderTreeNode* node = document != nullptr ? document->FindNodeByPath(path) : nullptr;
    return node != nullptr ? node->GetMediaNode() : nullptr;
}

// The kinds that are picked through the file dialog and built as FileBasedMedia or a class derived
// from it.
bool IsFileKind(uint8_t kind)
{
    return kind == BaseMedia::kMovieFile || kind == BaseMedia::kStillPicture || kind == BaseMedia::kVectorFile;
}

// Puts the previous cursor back however the load ends.
class WaitCursorScope {
public:
    // A null instance asks Windows for a system cursor. IDC_WAIT is a resource number in pointer
    // form, wide under UNICODE, hence the cast. SetCursor returns the cursor it replaces.
    WaitCursorScope() : mPrevious(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
    ~WaitCursorScope() { SetCursor(mPrevious); }
    // A copy would put the cursor back a second time, and too early.
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    HCURSOR mPrevious;
};

}  // namespace

// ---- CChangeMediaAction ----

CChangeMediaAction::CChangeMediaAction(RenderTree* document, const NodePath& path)
    : CZFXBaseAction(kUndoTextList, kChangeMediaText, false), mDocument(document), mPath(path)
{
}

// The action owns both media; either may still be null when no change was prepared.
CChangeMediaAction::~CChangeMediaAction()
{
    delete mNewMedia;
    delete mOldMedia;
}

BaseMedia* CChangeMediaAction::GetCurrentMedia() const
{
    MediaNode* node = MediaNodeAt(mDocument, mPath);
    return node != nullptr ? node->GetMedia() : nullptr;
}

// Takes ownership of the candidate and frees it on each path that does not keep it. Nothing
// reaches the node here; the pair only waits for RedoSelf and UndoSelf.
void CChangeMediaAction::InstallMedia(BaseMedia* candidate)
{
    std::unique_ptr<BaseMedia> owned(candidate);
    BaseMedia* current = GetCurrentMedia();
    // A null candidate is a cancelled dialog or a failed load. In these cases an earlier pair, if
    // there is one, stays.
    if (current == nullptr || candidate == nullptr || current->IsSameSource(candidate))
        return;
    // Cloned before the old pair is deleted: if Clone throws, the action keeps its previous pair
    // and the candidate is freed.
    std::unique_ptr<BaseMedia> old(current->Clone());
    delete mNewMedia;
    delete mOldMedia;
    mNewMedia = owned.release();
    mOldMedia = old.release();
}

// Like the other setters, it starts from the node's present medium, not from mNewMedia. Two setter
// calls before posting therefore do not add up: a kept second candidate replaces the first.
void CChangeMediaAction::SetMediaMode(uint8_t alphaMode)
{
    BaseMedia* current = GetCurrentMedia();
    if (current == nullptr || current->GetAlphaMode() == alphaMode)
        return;
    std::unique_ptr<BaseMedia> candidate(current->Clone());
    candidate->SetAlphaMode(alphaMode);
    InstallMedia(candidate.release());
}

void CChangeMediaAction::SetFileMediaMode(int32_t displayMode)
{
    // The cast gives null both for a missing medium and for one not based on a file, so one test
    // covers the two cases.
    FileBasedMedia* current = dynamic_cast<FileBasedMedia*>(GetCurrentMedia());
    if (current == nullptr || current->GetAspectMode() == displayMode)
        return;
    std::unique_ptr<BaseMedia> candidate(current->Clone());
    // The static cast relies on Clone keeping the class that the dynamic cast has just confirmed
    // on the original.
    static_cast<FileBasedMedia*>(candidate.get())->SetAspectMode(displayMode);
    InstallMedia(candidate.release());
}

void CChangeMediaAction::SetSolidColor(uint32_t color)
{
    SolidColorMedia* current = dynamic_cast<SolidColorMedia*>(GetCurrentMedia());
    if (current == nullptr || current->GetColor() == color)
        return;
    std::unique_ptr<BaseMedia> candidate(current->Clone());
    static_cast<SolidColorMedia*>(candidate.get())->SetColor(color);
    InstallMedia(candidate.release());
}

// GetStartFrame and SetTimingA belong together, as do GetFirstMovieFrame and SetTimingB in the
// next method; mixing the pairs would compare one value and write the other.
void CChangeMediaAction::SetMovieMediaFirstValue(int32_t value)
{
    MovieFileMedia* current = dynamic_cast<MovieFileMedia*>(GetCurrentMedia());
    if (current == nullptr || current->GetStartFrame() == value)
        return;
    std::unique_ptr<BaseMedia> candidate(current->Clone());
    static_cast<MovieFileMedia*>(candidate.get())->SetTimingA(value);
    InstallMedia(candidate.release());
}

void CChangeMediaAction::SetMovieMediaSecondValue(int32_t value)
{
    MovieFileMedia* current = dynamic_cast<MovieFileMedia*>(GetCurrentMedia());
    if (current == nullptr || current->GetFirstMovieFrame() == value)
        return;
    std::unique_ptr<BaseMedia> candidate(current->Clone());
    static_cast<MovieFileMedia*>(candidate.get())->SetTimingB(value);
    InstallMedia(candidate.release());
}

void CChangeMediaAction::SetMediaFromSource(HWND parent, uint8_t kind)
{
    BaseMedia* current = GetCurrentMedia();
    EffectContext* effect = mDocument != nullptr ? mDocument->GetContext() : nullptr;
    if (effect == nullptr)
        return;
    BaseMedia* candidate = nullptr;
    if (current != nullptr && current->GetMediaType() == kind) {
        // Within its kind: another file, another colour; a host input has nothing to replace.
        if (IsFileKind(kind)) {
            // The dialog starts from the present file, and ChooseFileMedia gets the medium's own
            // type byte.
            FileBasedMedia* file = dynamic_cast<FileBasedMedia*>(current);
            if (file != nullptr)
                candidate = ChooseFileMedia(parent, file->GetFile(), current->GetTypeByte());
        } else if (kind == BaseMedia::kSolidColor) {
            SolidColorMedia* solid = dynamic_cast<SolidColorMedia*>(current);
            if (solid != nullptr)
                candidate = PickSolidColor(parent, solid->GetColor(), true);
        }
    } else if (IsFileKind(kind)) {
        candidate = ChooseFileMedia(parent, FileSpec(), kind);
    } else if (kind == BaseMedia::kSolidColor) {
        // False accepts the start colour. Going from a movie to a solid and confirming black is a
        // real change and gives a black medium, whereas confirming black on a medium that is
        // already black gives nothing.
        candidate = PickSolidColor(parent, kOpaqueBlack, false);
    } else {
        candidate = NewMediaOfType(*effect, kind, 0);
    }
    InstallMedia(candidate);
}

// Relies on SetMediaFromSource having checked the document and its context; the caller owns the
// result. Null means cancelled, or unchanged where a change is required.
BaseMedia* CChangeMediaAction::PickSolidColor(HWND parent, uint32_t start, bool onlyWhenChanged)
{
    uint32_t color = start;
    if (!PickColor(parent, nullptr, &color))
        return nullptr;
    if (onlyWhenChanged && color == start)
        return nullptr;
    return new SolidColorMedia(*mDocument->GetContext(), color);
}

BaseMedia* CChangeMediaAction::ChooseFileMedia(HWND parent, const FileSpec& start, uint8_t kind)
{
    // Kinds other than still picture and vector file get the movie list.
    const FileTypeList list =
        kind == BaseMedia::kStillPicture ? gPictureFileTypes : (kind == BaseMedia::kVectorFile ? gVectorFileTypes
                                                                                                : gMovieFileTypes);
    FileSpec chosen(start);
    // Choosing the same file again counts as a cancel, so it makes no undo step.
    if (!chosen.ChooseToOpen(parent, list, 0) || chosen == start)
        return nullptr;
    EffectContext& effect = *mDocument->GetContext();
    std::unique_ptr<FileBasedMedia> media;
    if (kind == BaseMedia::kVectorFile)
        media.reset(new VectorFileMedia(effect, chosen));
    else if (kind == BaseMedia::kMovieFile)
        media.reset(new MovieFileMedia(effect, chosen, 0, 0));
    else
        media.reset(new FileBasedMedia(effect, chosen, BaseMedia::kStillPicture));
    {
        // The inner block limits the wait cursor to the load, and the destructor restores the
        // previous one even if Update throws.
        WaitCursorScope cursor;
        media->Update(true);
    }
    // On a failed load the unique_ptr deletes the medium and InstallMedia later receives null, so
    // a broken file never becomes the new medium.
    if (media->HasLoadFailed())
        return nullptr;
    return media.release();
}

// True once InstallMedia has kept a candidate; a cancelled or unchanged choice on a fresh action
// leaves it false.
bool CChangeMediaAction::IsPostable() const
{
    return mNewMedia != nullptr;
}

void CChangeMediaAction::Install(BaseMedia* media)
{
    MediaNode* node = MediaNodeAt(mDocument, mPath);
    if (media == nullptr || node == nullptr)
        return;
    // The node takes a fresh copy: the action's own media are never shared with the effect.
    node->SetMedia(media->Clone());
    mDocument->GetArchitect().BroadcastMessage(msg_MediaChanged);
}

void CChangeMediaAction::RedoSelf()
{
    // Install makes the same node check, but silently. Testing here as well keeps the effect from
    // being marked changed when nothing was installed.
    if (mNewMedia == nullptr || MediaNodeAt(mDocument, mPath) == nullptr)
        return;
    Install(mNewMedia);
    CZFXBaseAction::RedoSelf();
}

void CChangeMediaAction::UndoSelf()
{
    if (mOldMedia == nullptr || MediaNodeAt(mDocument, mPath) == nullptr)
        return;
    Install(mOldMedia);
    CZFXBaseAction::UndoSelf();
}

// ---- CFaceChangeAction ----

CFaceChangeAction::CFaceChangeAction(RenderTree* document, const NodePath& path, int16_t newFace)
    : CZFXBaseAction(kUndoTextList, CChangeMediaAction::kChangeMediaText, false),
      mDocument(document),
      mPath(path),
      mNewFace(newFace)
{
    // Read at construction, before the change, because the channel holds only the new face
    // afterwards.
    if (Channel* channel = FindChannel())
        mOldFace = channel->GetOrientation();
}

Channel* CFaceChangeAction::FindChannel() const
{
    MediaNode* node = MediaNodeAt(mDocument, mPath);
    return node != nullptr ? node->GetOwnerChannel() : nullptr;
}

bool CFaceChangeAction::IsPostable() const
{
    return mNewFace != mOldFace && FindChannel() != nullptr;
}

// Does not test for a missing channel: a caller must have found it first, as RedoSelf does through
// IsPostable and UndoSelf does directly.
void CFaceChangeAction::Apply(int16_t face)
{
    FindChannel()->SetOrientation(face);
    mDocument->BroadcastMessage(msg_MediaChanged);
}

void CFaceChangeAction::RedoSelf()
{
    // Not postable: performed once by the undoer, and nothing to do.
    if (!IsPostable())
        return;
    Apply(mNewFace);
    CZFXBaseAction::RedoSelf();
}

void CFaceChangeAction::UndoSelf()
{
    if (FindChannel() == nullptr)
        return;
    Apply(mOldFace);
    CZFXBaseAction::UndoSelf();
}

// ---- CReplaceMediaFileAction ----

CReplaceMediaFileAction::CReplaceMediaFileAction(RenderTree* document, FileBasedMedia* media,
                                                 const FileSpec& oldFile, const FileSpec& newFile)
    : CZFXBaseAction(kUndoTextList, CChangeMediaAction::kChangeMediaText, true),
      mDocument(document),
      mMedia(media),
      mOldFile(new FileSpec(oldFile)),
      mNewFile(new FileSpec(newFile))
{
}

CReplaceMediaFileAction::~CReplaceMediaFileAction() = default;

// mMedia may point to a medium deleted since, so it is only compared with the entries of the list
// and handed out when found there. A null mMedia matches nothing.
FileBasedMedia* CReplaceMediaFileAction::FindMedia() const
{
    EffectContext* context = mDocument != nullptr ? mDocument->GetContext() : nullptr;
    if (context == nullptr)
        return nullptr;
    for (BaseMedia* media = context->GetMediaList(); media != nullptr; media = media->GetNextMedia())
        if (media == mMedia)
            return mMedia;
    return nullptr;
}

void CReplaceMediaFileAction::Apply(const FileSpec& file)
{
    // A medium no longer in the effect is skipped without an error or a message.
    FileBasedMedia* media = FindMedia();
    if (media == nullptr)
        return;
    media->SetFile(file);
    // The file is tried now, so that the windows show at once whether it is missing; the user was
    // told about it when it was first found missing.
    ++EditorAlertSuppression;
    try {
        // Called for the check it makes; the result is not needed here.
        media->IsMissing();
    } catch (...) {
        // The suppression is a count, so it nests: started from 1 it goes to 2 and back to 1, and
        // the outer suppression holds. Without this step an exception would leave the count raised
        // and alerts suppressed.
        --EditorAlertSuppression;
        throw;
    }
    --EditorAlertSuppression;
    mDocument->GetArchitect().BroadcastMessage(msg_MediaChanged);
}

// The constructor passes alreadyDone as true, where the other two actions pass false: the file is
// taken as replaced already, so this serves redoes after an undo.
void CReplaceMediaFileAction::RedoSelf()
{
    Apply(*mNewFile);
    CZFXBaseAction::RedoSelf();
}

void CReplaceMediaFileAction::UndoSelf()
{
    Apply(*mOldFile);
    CZFXBaseAction::UndoSelf();
}
