/*
 * Calls the OLE drag-and-drop objects directly through their COM methods, without running a real
 * drag. Data goes in through SetData and comes back through GetData or an enumerator, and
 * reference counts are read along the way to show who holds what. Drop targets pass their
 * notifications to globally installed tracking and receive handlers, which record what they were
 * given in globals and answer what the test put there. The lifetime tests at the end follow the
 * count of OLE users, and the first of them needs that count to be 0 when it starts.
 */
#include "port/DragManager.h"
#include "port/XDataObject.h"
#include "port/XDropSource.h"
#include "port/XDropTarget.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/OleTestFixture.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

// Registering the same name again gives the same number, and registered formats lie above the
// predefined ones, so this cannot collide with CF_TEXT.
const CLIPFORMAT kFormat = CLIPFORMAT(RegisterClipboardFormatA("zfxT"));

// The defaults describe the whole content (lindex -1) in global memory. The tests change one
// argument at a time to see which mismatch gives which error.
FORMATETC Format(CLIPFORMAT format = kFormat, DWORD tymed = TYMED_HGLOBAL, LONG lindex = -1)
{
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, lindex, tymed};
}

// The text goes in without a terminating NUL, so the size of the block is its only length. The
// caller owns the block.
HGLOBAL Block(const std::string& text)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size());
    std::memcpy(GlobalLock(block), text.data(), text.size());
    GlobalUnlock(block);
    return block;
}

// pUnkForRelease stays null, so ReleaseStgMedium frees the block itself unless the medium has been
// handed over before.
STGMEDIUM Medium(const std::string& text)
{
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = Block(text);
    return medium;
}

// Takes the length from GlobalSize because the block has no terminator. The block stays with its
// owner.
std::string Bytes(HGLOBAL block)
{
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    std::string text(bytes, GlobalSize(block));
    GlobalUnlock(block);
    return text;
}

// The reference count as it stands, read without changing it.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

}  // namespace

using OleObjects = OleTest;

TEST_F(OleObjects, DataObjectKeepsEveryEntryAndAnswersTheFirst)
{
    XDataObject* data = new XDataObject;
    FORMATETC format = Format();
    STGMEDIUM first = Medium("first"), second = Medium("second");
    // TRUE hands the medium over on success, so first and second are not released here. Their
    // handles serve only for comparison afterwards.
    EXPECT_EQ(data->SetData(&format, &first, TRUE), S_OK);
    EXPECT_EQ(data->SetData(&format, &second, TRUE), S_OK);
    EXPECT_EQ(data->CountEntries(), 2);

    STGMEDIUM out = {};
    ASSERT_EQ(data->GetData(&format, &out), S_OK);
    EXPECT_EQ(out.hGlobal, first.hGlobal);
    EXPECT_EQ(Bytes(out.hGlobal), "first");
    // With pUnkForRelease set, ReleaseStgMedium releases that object instead of freeing the block.
    // The count of 2 is the test's own reference plus the one travelling in the medium.
    EXPECT_EQ(out.pUnkForRelease, static_cast<IUnknown*>(data));
    EXPECT_EQ(References(data), 2u);
    // The receiver's release gives back the reference and leaves the block with the data object.
    ReleaseStgMedium(&out);
    EXPECT_EQ(References(data), 1u);
    ASSERT_EQ(data->GetData(&format, &out), S_OK);
    EXPECT_EQ(out.hGlobal, first.hGlobal);
    EXPECT_EQ(Bytes(out.hGlobal), "first");
    ReleaseStgMedium(&out);

    // Each request differs from the stored entry in one field: a wrong index has its own error,
    // while a wrong medium or clipboard format answers DV_E_FORMATETC.
    FORMATETC lindexZero = Format(kFormat, TYMED_HGLOBAL, 0);
    FORMATETC asStream = Format(kFormat, TYMED_ISTREAM);
    FORMATETC absent = Format(CF_TEXT);
    EXPECT_EQ(data->GetData(&lindexZero, &out), DV_E_LINDEX);
    EXPECT_EQ(data->GetData(&asStream, &out), DV_E_FORMATETC);
    EXPECT_EQ(data->GetData(&absent, &out), DV_E_FORMATETC);
    EXPECT_EQ(data->QueryGetData(&format), S_OK);
    EXPECT_EQ(data->QueryGetData(&lindexZero), DV_E_LINDEX);
    EXPECT_EQ(data->GetDataHere(&format, &out), E_NOTIMPL);
    FORMATETC canonical = {};
    EXPECT_EQ(data->GetCanonicalFormatEtc(&format, &canonical), DATA_S_SAMEFORMATETC);

    // A copied medium must be global memory; the caller keeps its own block.
    STGMEDIUM stream = {};
    stream.tymed = TYMED_ISTREAM;
    EXPECT_EQ(data->SetData(&asStream, &stream, FALSE), DV_E_TYMED);
    EXPECT_EQ(data->CountEntries(), 2);
    FORMATETC text = Format(CF_TEXT);
    STGMEDIUM mine = Medium("copied");
    EXPECT_EQ(data->SetData(&text, &mine, FALSE), S_OK);
    // The caller's block is freed before the read, so the bytes that come back can only be from a
    // copy.
    ReleaseStgMedium(&mine);
    ASSERT_EQ(data->GetData(&text, &out), S_OK);
    EXPECT_EQ(Bytes(out.hGlobal), "copied");
    ReleaseStgMedium(&out);

    // A stream handed over stays the data object's however often it is read.
    IStream* shared = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &shared), S_OK);
    STGMEDIUM given = {};
    given.tymed = TYMED_ISTREAM;
    given.pstm = shared;
    // The second reference goes with the medium to the data object; the first stays with the test.
    shared->AddRef();
    EXPECT_EQ(data->SetData(&asStream, &given, TRUE), S_OK);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(data->GetData(&asStream, &out), S_OK);
        EXPECT_EQ(out.pstm, shared);
        ReleaseStgMedium(&out);
    }
    // The two are the test's and the data object's. The references lent out by the two reads have
    // been given back.
    EXPECT_EQ(References(shared), 2u);

    // Destroying the data object drops its reference to the stream, which leaves the test's as the
    // last one.
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(shared->Release(), 0u);
}

TEST_F(OleObjects, DataObjectStoresNothingWhenItsEntryCannotBeMade)
{
    XDataObject* data = new XDataObject;
    FORMATETC format = Format();
    STGMEDIUM medium = Medium("kept by the caller");
    {
        // The failure is confined to this block, so the checks after it can allocate again.
        FailingAllocation fail(0);
        EXPECT_EQ(data->SetData(&format, &medium, TRUE), E_OUTOFMEMORY);
    }
    EXPECT_EQ(data->CountEntries(), 0);
    EXPECT_EQ(Bytes(medium.hGlobal), "kept by the caller");
    // A failed SetData does not take the medium even though TRUE was passed, so freeing it is
    // still the caller's job.
    ReleaseStgMedium(&medium);
    data->Release();
}

TEST_F(OleObjects, EnumeratorWalksTheFormatsInOrder)
{
    XDataObject* data = new XDataObject;
    const CLIPFORMAT formats[] = {CF_TEXT, kFormat, CLIPFORMAT(RegisterClipboardFormatA("zfxU"))};
    for (CLIPFORMAT f : formats) {
        FORMATETC format = Format(f);
        STGMEDIUM medium = Medium("x");
        ASSERT_EQ(data->SetData(&format, &medium, TRUE), S_OK);
    }
    IEnumFORMATETC* walk = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &walk), S_OK);
    data->Release();  // the enumerator keeps it alive

    FORMATETC got[2] = {};
    // Starts at a value that no call here would report, so a count left unwritten shows.
    ULONG fetched = 99;
    EXPECT_EQ(walk->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].cfFormat, formats[0]);
    EXPECT_EQ(got[1].cfFormat, formats[1]);
    // Two of the three formats are already taken, so asking for two more yields one and S_FALSE.
    // The cursor is then at the end, and skipping one more also answers S_FALSE.
    EXPECT_EQ(walk->Next(2, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].cfFormat, formats[2]);
    EXPECT_EQ(walk->Skip(1), S_FALSE);

    EXPECT_EQ(walk->Reset(), S_OK);
    EXPECT_EQ(walk->Skip(2), S_OK);
    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(walk->Clone(&clone), S_OK);
    // COM allows a null count only when a single element is asked for.
    EXPECT_EQ(walk->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].cfFormat, formats[2]);
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);  // the clone kept the cursor it was made with
    EXPECT_EQ(got[0].cfFormat, formats[2]);
    clone->Release();

    // Starts as a non-null dummy to show that a failed Clone sets the result to null.
    IEnumFORMATETC* none = reinterpret_cast<IEnumFORMATETC*>(1);
    {
        FailingAllocation fail(0);
        EXPECT_EQ(walk->Clone(&none), E_OUTOFMEMORY);
    }
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(walk->Release(), 0u);
}

TEST_F(OleObjects, DropSourceEndsOnEscapeOrReleaseAndTakesAllowedFeedback)
{
    DragReference drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    IDropSource* source = drag->dropSource;
    const struct {
        BOOL escape;
        DWORD keys;
        HRESULT answer;
    } cases[] = {
        {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {TRUE, 0, DRAGDROP_S_CANCEL},
        {FALSE, 0, DRAGDROP_S_DROP},
        {FALSE, MK_RBUTTON, DRAGDROP_S_DROP},
        {FALSE, MK_LBUTTON | MK_SHIFT, S_OK},
    };
    // Escape wins over the state of the buttons. Otherwise the drag goes on only while the left
    // button is held, so the right button alone counts as a release.
    for (const auto& c : cases)
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.answer) << c.escape << " " << c.keys;

    drag->allowableActions = DROPEFFECT_COPY;
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    EXPECT_EQ(GetDragDropAction(drag), kDragActionCopy);
    source->GiveFeedback(DROPEFFECT_MOVE);  // not allowed: left out
    EXPECT_EQ(GetDragDropAction(drag), kDragActionCopy);
    // No action is accepted although it is not in the allowed mask, and it clears the copy chosen
    // earlier.
    source->GiveFeedback(DROPEFFECT_NONE);
    EXPECT_EQ(GetDragDropAction(drag), kDragActionNothing);
    DisposeDrag(drag);
}

namespace {

// The allowed mask is the one in force when the message arrived, before the handler chose an
// action.
struct TrackingCall {
    int16_t message;
    DragActions allowed;
};
// The handlers are plain functions, so they share their records and prepared answers with the
// tests through these globals. SetUp resets them before each test.
std::vector<TrackingCall> gTracking;
OSErr gTrackingAnswer = noErr;
DragActions gActionToChoose = kDragActionNothing;
OSErr gReceiveAnswer = noErr;
IDataObject* gReceivedData = nullptr;
DragActions gReceivedAllowed = 0;

OSErr RecordTracking(int16_t message, HWND, void*, DragReference drag)
{
    DragActions allowed = 0;
    GetDragAllowableActions(drag, &allowed);
    gTracking.push_back({message, allowed});
    SetDragDropAction(drag, gActionToChoose);
    return gTrackingAnswer;
}

OSErr RecordReceive(HWND, void*, DragReference drag)
{
    // Kept without a reference of its own, so it is good only for comparing addresses.
    gReceivedData = drag->dataObject;
    GetDragAllowableActions(drag, &gReceivedAllowed);
    return gReceiveAnswer;
}

class DropTargets : public OleTest {
protected:
    void SetUp() override
    {
        OleTest::SetUp();
        gTracking.clear();
        gTrackingAnswer = noErr;
        gActionToChoose = kDragActionNothing;
        gReceiveAnswer = noErr;
        gReceivedData = nullptr;
        gReceivedAllowed = 0;
        mWindow = CreateWindowExA(0, "STATIC", "target", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        mTarget = new XDropTarget(mWindow);
        mData = new XDataObject;
    }
    void TearDown() override
    {
        // Handlers are installed for the whole program rather than for one target, so they are
        // taken out here to keep them from reaching later tests.
        RemoveTrackingHandler(nullptr, nullptr);
        RemoveReceiveHandler(nullptr, nullptr);
        // A count of 0 shows that neither object was left holding a reference to the other or
        // leaked one.
        EXPECT_EQ(mTarget->Release(), 0u);
        EXPECT_EQ(mData->Release(), 0u);
        DestroyWindow(mWindow);
        OleTest::TearDown();
    }

    HWND mWindow = nullptr;
    XDropTarget* mTarget = nullptr;
    XDataObject* mData = nullptr;
};

}  // namespace

TEST_F(DropTargets, WithoutHandlersEveryNotificationIsNotImplemented)
{
    DWORD effect = DROPEFFECT_COPY;
    const POINTL point = {10, 10};
    EXPECT_EQ(mTarget->DragEnter(mData, MK_LBUTTON, point, &effect), E_NOTIMPL);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));  // written only after a handler's success
    EXPECT_EQ(mTarget->DragOver(MK_LBUTTON, point, &effect), E_NOTIMPL);
    EXPECT_EQ(mTarget->Drop(mData, 0, point, &effect), E_NOTIMPL);
    // An entry that no handler took must not leave the data object held.
    EXPECT_EQ(References(mData), 1u);
}

TEST_F(DropTargets, NotificationsBecomeTrackingMessagesAndTheChosenAction)
{
    InstallTrackingHandler(RecordTracking, nullptr, nullptr);
    const POINTL point = {10, 10};
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    gActionToChoose = kDragActionCopy;
    EXPECT_EQ(mTarget->DragEnter(mData, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(References(mData), 2u);  // held from entering to leaving

    // A handler that answers 0 without choosing reports no action.
    gActionToChoose = kDragActionNothing;
    // The effect is both input and output: it brings in what the source allows and returns the
    // chosen action. The last call left it at copy, so both are offered again.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(mTarget->DragOver(MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    // The handler's error decides the result: a refusal becomes a cancel, another error
    // E_UNEXPECTED.
    gTrackingAnswer = dragNotAcceptedErr;
    EXPECT_EQ(mTarget->DragOver(MK_LBUTTON, point, &effect), DRAGDROP_S_CANCEL);
    gTrackingAnswer = paramErr;
    EXPECT_EQ(mTarget->DragOver(MK_LBUTTON, point, &effect), E_UNEXPECTED);
    gTrackingAnswer = noErr;
    EXPECT_EQ(mTarget->DragLeave(), S_OK);
    EXPECT_EQ(References(mData), 1u);

    // Entering offers both messages what the source allows, whatever the first one chose.
    const std::vector<std::pair<int16_t, DragActions>> expected = {
        {1, 3}, {2, 3}, {3, 3}, {3, 1}, {3, 0}, {4, 0}, {5, 0}};
    // Entering sends messages 1 and 2, the three DragOver calls send 3 each, and leaving sends 4
    // and 5, which makes seven.
    ASSERT_EQ(gTracking.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(gTracking[i].message, expected[i].first) << i;
        // The mask is compared for the entering messages only: copy (1) and move (2) together give
        // 3.
        if (gTracking[i].message <= 2) {
            EXPECT_EQ(gTracking[i].allowed, expected[i].second) << i;
        }
    }
}

TEST_F(DropTargets, RefusedDropCancelsAndLetsGoOfTheData)
{
    InstallTrackingHandler(RecordTracking, nullptr, nullptr);
    InstallReceiveHandler(RecordReceive, nullptr, nullptr);
    const POINTL point = {10, 10};
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(mTarget->DragEnter(mData, MK_LBUTTON, point, &effect), S_OK);
    ASSERT_EQ(References(mData), 2u);
    gReceiveAnswer = dragNotAcceptedErr;
    // Differs from the effect given on entering, so the mask seen by the receive handler must come
    // from the drop itself.
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(mTarget->Drop(mData, 0, point, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(gReceivedData, static_cast<IDataObject*>(mData));
    EXPECT_EQ(gReceivedAllowed, DragActions(DROPEFFECT_MOVE));  // what the source allows
    EXPECT_EQ(References(mData), 1u);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_MOVE));  // the drop does not write the effect

    // A refused drop leaves the target usable: it can be entered again and accept the next drop.
    gReceiveAnswer = noErr;
    effect = DROPEFFECT_COPY;
    mTarget->DragEnter(mData, MK_LBUTTON, point, &effect);
    EXPECT_EQ(mTarget->Drop(mData, 0, point, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(References(mData), 1u);
}

TEST(OleLifetime, TheEditorsCloseShutsOleDownOnceItsLastUserGoes)
{
    ASSERT_EQ(CountOleUsers(), 0);
    ReleaseOleAtEditorClose();  // never used: nothing to give back
    EXPECT_EQ(CountOleUsers(), 0);
    EXPECT_FALSE(OleIsInitialized());

    XDataObject* data = new XDataObject;  // the first use: its own count and the editor's hold
    EXPECT_TRUE(OleIsInitialized());
    EXPECT_EQ(CountOleUsers(), 2);
    XDropTarget* target = new XDropTarget(nullptr);
    EXPECT_EQ(CountOleUsers(), 3);
    target->Release();
    EXPECT_EQ(CountOleUsers(), 2);

    ReleaseOleAtEditorClose();
    EXPECT_EQ(CountOleUsers(), 1);
    EXPECT_TRUE(OleIsInitialized());
    ReleaseOleAtEditorClose();  // the hold is given back once only
    EXPECT_EQ(CountOleUsers(), 1);
    // QueryInterface still works while a user remains, and it adds a second reference. That is why
    // the data object needs two releases below and OLE shuts down only at the second.
    void* object = nullptr;
    EXPECT_EQ(data->QueryInterface(IID_IDataObject, &object), S_OK);
    data->Release();

    EXPECT_EQ(data->Release(), 0u);  // the last user: OLE shuts down
    EXPECT_EQ(CountOleUsers(), 0);
    EXPECT_FALSE(OleIsInitialized());

    EXPECT_EQ(OSErrToHResult(noErr), S_OK);
    EXPECT_EQ(OSErrToHResult(unimpErr), E_NOTIMPL);
    EXPECT_EQ(OSErrToHResult(memFullErr), E_OUTOFMEMORY);
    EXPECT_EQ(OSErrToHResult(dragNotAcceptedErr), DRAGDROP_S_CANCEL);
    EXPECT_EQ(OSErrToHResult(userCanceledErr), E_UNEXPECTED);
}

TEST(OleLifetime, ObjectsAnswerNotRunningOnceOleIsDown)
{
    XDropTarget* target = new XDropTarget(nullptr);
    ReleaseOleAtEditorClose();
    // Still counted, so OLE stays up until the target goes; then shut it down under it.
    ShutdownOle();
    // A non-null start shows that the refused query clears the result.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(target->QueryInterface(IID_IDropTarget, &object), OLE_E_NOTRUNNING);
    EXPECT_EQ(object, nullptr);
    // The object can still be released after the shutdown, and its release brings the user count
    // back to 0.
    target->Release();
    EXPECT_EQ(CountOleUsers(), 0);
}
