/*
 * Puts flavors into data handlers backed by a data object, a drag or the system clipboard, and
 * reads them back through the same set of calls. The fixture tests share one data object holding
 * two flavors, which is attached before each test and detached after it. The clipboard tests write
 * in one scope and read in a later one, because a writer hands over its flavors only when it is
 * destroyed. The drag and clipboard tests start with no OLE users and must be back at none after
 * ReleaseOleAtEditorClose, so a reference left behind by one would fail the next.
 */
#include "port/DragManager.h"
#include "port/XClipboardDataHandler.h"
#include "port/XDataObject.h"
#include "port/XDragDataHandler.h"
#include "tests/support/OleTestFixture.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

// The length comes from the handle, so zero bytes in the data are kept. The handle must not be
// null.
std::string HandleBytes(Handle h)
{
    return std::string(static_cast<const char*>(h->data), size_t(GetMemHandleSize(h)));
}

// The bytes of one format as another program sees the system clipboard.
bool RawClipboard(const char* name, std::string* bytes)
{
    // False means either that the clipboard could not be opened or that the format is absent; in
    // both cases the output string is left as it was.
    if (!OpenClipboard(nullptr))
        return false;
    // Registering a name that is already registered returns the same format number in every
    // program, so the name alone finds the data.
    HANDLE data = GetClipboardData(RegisterClipboardFormatA(name));
    if (data != nullptr) {
        const char* p = static_cast<const char*>(GlobalLock(data));
        // GlobalSize may exceed the size asked for at allocation, which is why callers compare
        // only the leading bytes. The memory belongs to the clipboard, so it is unlocked but not
        // freed.
        bytes->assign(p, GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return data != nullptr;
}

const std::string kHundred(100, 'h');
const OSType kNoType = FourCC('?', '?', '?', '?');

class DataHandlers : public OleTest {
protected:
    void SetUp() override
    {
        OleTest::SetUp();
        mData = new XDataObject;
        mHandler.SetDataObject(mData);
        // Gives up the creation reference; from here the handler's own reference keeps the object
        // alive.
        mData->Release();
        ASSERT_EQ(mHandler.AddFlavor('TEXT', "text", 4, 0), noErr);
        ASSERT_EQ(mHandler.AddFlavor('Kyfe', kHundred.data(), 100, 0), noErr);
    }
    void TearDown() override
    {
        // The handler is a member and outlives TearDown, so it must drop the object here, before
        // the base class finishes its own teardown.
        mHandler.SetDataObject(nullptr);
        OleTest::TearDown();
    }

    XDataObject* mData = nullptr;
    XDataHandler mHandler;
};

}  // namespace

TEST_F(DataHandlers, FlavorsAreListedInTheOrderTheyWereAdded)
{
    uint16_t count = 0;
    EXPECT_EQ(mHandler.CountFlavors(&count), noErr);
    EXPECT_EQ(count, 2);
    // Indexes count from 1. Both 0 and 3 lie outside the two flavors, and they answer noErr with
    // the placeholder type rather than an error.
    const struct {
        uint16_t index;
        OSType type;
    } cases[] = {{1, 'TEXT'}, {2, 'Kyfe'}, {3, kNoType}, {0, kNoType}};
    for (const auto& c : cases) {
        OSType type = 0;
        EXPECT_EQ(mHandler.GetFlavorType(c.index, &type), noErr);
        EXPECT_EQ(type, c.type) << c.index;
    }
    // Starts at 7 so that the 0 is seen to be written, even for a flavor that does not exist.
    uint32_t flags = 7;
    EXPECT_EQ(mHandler.GetFlavorFlags('none', &flags), noErr);
    EXPECT_EQ(flags, 0u);
}

TEST_F(DataHandlers, ReadsCopyAtMostTheBlock)
{
    int32_t blockSize = 0;
    ASSERT_EQ(mHandler.GetFlavorDataSize('Kyfe', &blockSize), noErr);
    EXPECT_GE(blockSize, 100);  // the system may round the block up

    char buffer[300];
    std::memset(buffer, '-', sizeof(buffer));
    // The size is the room on entry and the bytes copied on return. With room for 4 and offset 10,
    // only bytes 10 to 13 of the buffer change.
    int32_t size = 4;
    EXPECT_EQ(mHandler.GetFlavorData('Kyfe', buffer, &size, 10), noErr);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::string(buffer, 16), "----------hhhh--");  // the offset moves the destination
    // More room than the block holds: the size comes back lowered to the block's.
    size = 200;
    EXPECT_EQ(mHandler.GetFlavorData('Kyfe', buffer, &size, 0), noErr);
    EXPECT_EQ(size, blockSize);

    // A null handle is replaced by a new one, while the 10-byte handle below is resized to the
    // block. The caller disposes of both.
    Handle fresh = nullptr;
    ASSERT_EQ(mHandler.GetFlavorDataHandle('Kyfe', &fresh), noErr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetMemHandleSize(fresh), blockSize);
    EXPECT_EQ(HandleBytes(fresh).substr(0, 100), kHundred);
    Handle small = NewMemHandle(10);
    ASSERT_EQ(mHandler.GetFlavorDataHandle('Kyfe', &small), noErr);
    EXPECT_EQ(GetMemHandleSize(small), blockSize);
    EXPECT_EQ(HandleBytes(small).substr(0, 100), kHundred);
    DisposeMemHandle(fresh);
    DisposeMemHandle(small);

    // An absent flavor: the data object's answer mapped, outputs empty, a given handle untouched.
    Handle untouched = NewMemHandle(3);
    // Set to a nonzero value again so that the failing read has something to clear.
    size = 4;
    EXPECT_EQ(mHandler.GetFlavorData('none', buffer, &size, 0), badDragFlavorErr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(mHandler.GetFlavorDataSize('none', &size), badDragFlavorErr);
    EXPECT_EQ(mHandler.GetFlavorDataHandle('none', &untouched), badDragFlavorErr);
    EXPECT_EQ(GetMemHandleSize(untouched), 3);
    DisposeMemHandle(untouched);
}

TEST(DataHandlerWithoutObject, EveryCallAnswersBadDragReference)
{
    XDataHandler handler;
    // The outputs start with values other than the expected answers, so a call that fails without
    // writing them is caught.
    uint16_t count = 5;
    OSType type = 0;
    int32_t size = 8;
    uint32_t flags = 1;
    char buffer[8];
    Handle h = nullptr;
    EXPECT_EQ(handler.CountFlavors(&count), badDragRefErr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(handler.GetFlavorType(1, &type), badDragRefErr);
    EXPECT_EQ(type, kNoType);
    EXPECT_EQ(handler.GetFlavorDataSize('TEXT', &size), badDragRefErr);
    EXPECT_EQ(size, 0);
    size = 8;
    EXPECT_EQ(handler.GetFlavorData('TEXT', buffer, &size, 0), badDragRefErr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(handler.GetFlavorDataHandle('TEXT', &h), badDragRefErr);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(handler.AddFlavor('TEXT', "x", 1, 0), badDragRefErr);
    // Flags are the exception: they answer noErr and 0 even with no data object.
    EXPECT_EQ(handler.GetFlavorFlags('TEXT', &flags), noErr);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(handler.GetDataObject(), nullptr);
}

TEST(DragDataHandler, ReadsWhatTheDragCarries)
{
    ASSERT_EQ(CountOleUsers(), 0);
    DragReference drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    EXPECT_EQ(AddDragItemFlavor(drag, 1, 'ZEkf', "keys", 4, 0), noErr);
    uint16_t items = 0;
    EXPECT_EQ(CountDragItems(drag, &items), noErr);
    EXPECT_EQ(items, 1);
    {
        // The handler's scope ends before DisposeDrag, so it has let go of the drag's data by
        // then.
        XDragDataHandler handler(drag, 1);
        OSType type = 0;
        handler.GetFlavorType(1, &type);
        EXPECT_EQ(type, OSType('ZEkf'));
        char buffer[4];
        int32_t size = 4;
        EXPECT_EQ(handler.GetFlavorData('ZEkf', buffer, &size, 0), noErr);
        EXPECT_EQ(std::string(buffer, 4), "keys");
    }
    DisposeDrag(drag);
    ReleaseOleAtEditorClose();
    EXPECT_EQ(CountOleUsers(), 0);
}

TEST(ClipboardDataHandler, WrittenFlavorsReachOtherProgramsUnderTheirReversedName)
{
    ASSERT_EQ(CountOleUsers(), 0);
    // Emptied first, so that data from an earlier run cannot pass for this test's own.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    const std::string tracks = "tracks of mixed kinds";
    {
        XClipboardDataHandler writer(true);
        ASSERT_EQ(writer.AddFlavor('Kyfe', tracks.data(), int32_t(tracks.size()), 0), noErr);
        // Nothing changes until the writer goes.
        std::string raw;
        EXPECT_FALSE(RawClipboard("efyK", &raw));
    }
    {
        XClipboardDataHandler reader(false);
        uint16_t count = 0;
        ASSERT_EQ(reader.CountFlavors(&count), noErr);
        ASSERT_GE(count, 1);
        OSType type = 0;
        EXPECT_EQ(reader.GetFlavorType(1, &type), noErr);
        // A multi-character literal is an int; the cast gives both sides the same type.
        EXPECT_EQ(type, OSType('Kyfe'));
        Handle data = nullptr;
        ASSERT_EQ(reader.GetFlavorDataHandle('Kyfe', &data), noErr);
        EXPECT_EQ(HandleBytes(data).substr(0, tracks.size()), tracks);
        DisposeMemHandle(data);
    }
    std::string raw;
    // The code 'Kyfe' stored low byte first reads as efyK in memory, and that is the format name
    // other programs look up.
    ASSERT_TRUE(RawClipboard("efyK", &raw));
    EXPECT_EQ(raw.substr(0, tracks.size()), tracks);

    // The editor's close renders the clipboard for good and shuts OLE down.
    ReleaseOleAtEditorClose();
    EXPECT_EQ(CountOleUsers(), 0);
    EXPECT_FALSE(OleIsInitialized());
    // Cleared so that the bytes from the read before the shutdown cannot satisfy the check after
    // it.
    raw.clear();
    ASSERT_TRUE(RawClipboard("efyK", &raw));
    EXPECT_EQ(raw.substr(0, tracks.size()), tracks);
}

TEST(ClipboardDataHandler, AWriterWithNothingAddedStillTakesTheClipboard)
{
    ASSERT_EQ(CountOleUsers(), 0);
    { XClipboardDataHandler(true).AddFlavor('Kyfe', "old", 3, 0); }
    { XClipboardDataHandler writer(true); }
    {
        // The first writer, a temporary, published "old" at the end of its statement. The second
        // added nothing, yet its destruction replaced that content, so the flavor is gone and the
        // handle stays null.
        XClipboardDataHandler reader(false);
        Handle data = nullptr;
        EXPECT_NE(reader.GetFlavorDataHandle('Kyfe', &data), noErr);
        EXPECT_EQ(data, nullptr);
    }
    ReleaseOleAtEditorClose();
    EXPECT_EQ(CountOleUsers(), 0);
}
