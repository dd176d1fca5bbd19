/*
 * Moves blocks of bytes between the Toolbox's flavor calls and an OLE data object, in both
 * directions. SetDataObject supplies the object the other calls work on; until then those that
 * count, look up, read or add answer badDragRefErr. Reads by type build a request with FormatFor,
 * fetch the block through a FlavorMedium and copy out of it before that goes out of scope.
 * AddFlavor runs the other way, filling a new global block and passing it to SetData. Counting and
 * indexing each walk a fresh enumerator, so no position is kept between calls.
 */
#include "port/XDataHandler.h"
#include "port/DragManager.h"
#include "port/Scrap.h"
#include <cstring>

namespace {

const OSType kNoType = FourCC('?', '?', '?', '?');

// Reading, querying and adding share this one request, so a flavor added here is found again under
// the same format and medium kind. An lindex of -1 asks for the whole content and is the one value
// XDataObject::Find accepts.
FORMATETC FormatFor(OSType type)
{
    FORMATETC format = {};
    format.cfFormat = CLIPFORMAT(ScrapTypeToFormat(type));
    format.ptd = nullptr;
    format.dwAspect = DVASPECT_CONTENT;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    return format;
}

// One flavor's medium from the data object, released when it goes. Another program's object may
// answer with some other kind of medium than the global block asked for: that counts as no data.
class FlavorMedium {
public:
    FlavorMedium(IDataObject* dataObject, OSType type) : mMedium()
    {
        FORMATETC format = FormatFor(type);
        const HRESULT result = dataObject->GetData(&format, &mMedium);
        if (FAILED(result)) {
            mResult = DropResultToOSErr(result);
            return;
        }
        // Set before the kind is checked: GetData succeeded, so even a stream or a null block must
        // go through ReleaseStgMedium in the destructor.
        mHeld = true;
        mResult = mMedium.tymed == TYMED_HGLOBAL && mMedium.hGlobal != nullptr ? OSErr(noErr) : OSErr(cantGetFlavorErr);
    }
    ~FlavorMedium()
    {
        if (mHeld)
            ReleaseStgMedium(&mMedium);
    }
    FlavorMedium(const FlavorMedium&) = delete;
    FlavorMedium& operator=(const FlavorMedium&) = delete;

    OSErr Result() const { return mResult; }
    SIZE_T Size() const { return GlobalSize(mMedium.hGlobal); }
    // Copies the first count bytes; false when the block cannot be read.
    bool CopyTo(void* destination, SIZE_T count) const
    {
        // A zero count succeeds without a lock, as an empty block may have nothing to lock.
        if (count == 0)
            return true;
        const void* bytes = GlobalLock(mMedium.hGlobal);
        if (bytes == nullptr)
            return false;
        std::memcpy(destination, bytes, count);
        GlobalUnlock(mMedium.hGlobal);
        return true;
    }

private:
    STGMEDIUM mMedium;
    bool mHeld = false;
    OSErr mResult = noErr;
};

// Sizes answered as the signed 32-bit counts of the Toolbox.
int32_t ClampedSize(SIZE_T size)
{
    // Without the clamp a 3 GB block, 0xC0000000 bytes, would turn into a negative size.
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(size);
}

}  // namespace

XDataHandler::~XDataHandler()
{
    SetDataObject(nullptr);
}

void XDataHandler::SetDataObject(IDataObject* dataObject)
{
    // The new reference is taken before the old one is dropped, so that setting the object already
    // held cannot destroy it in between.
    if (dataObject != nullptr)
        dataObject->AddRef();
    if (mDataObject != nullptr)
        mDataObject->Release();
    mDataObject = dataObject;
}

IDataObject* XDataHandler::GetDataObject()
{
    if (mDataObject != nullptr)
        mDataObject->AddRef();
    return mDataObject;
}

OSErr XDataHandler::CountFlavors(uint16_t* count)
{
    *count = 0;
    if (mDataObject == nullptr)
        return badDragRefErr;
    IEnumFORMATETC* formats = nullptr;
    const HRESULT result = mDataObject->EnumFormatEtc(DATADIR_GET, &formats);
    if (FAILED(result))
        return DropResultToOSErr(result);
    if (result == S_OK && formats != nullptr) {
        formats->Reset();
        FORMATETC format;
        // Another program's enumerator that never ends stops at the largest count we can answer.
        while (*count < 0xFFFF && formats->Next(1, &format, nullptr) == S_OK) {
            // Next hands the target device over as the receiver's memory, which would leak on each
            // turn; freeing null is harmless.
            CoTaskMemFree(format.ptd);
            ++*count;
        }
    }
    if (formats != nullptr)
        formats->Release();
    return noErr;
}

OSErr XDataHandler::GetFlavorType(uint16_t index, OSType* type)
{
    *type = kNoType;
    if (mDataObject == nullptr)
        return badDragRefErr;
    IEnumFORMATETC* formats = nullptr;
    const HRESULT result = mDataObject->EnumFormatEtc(DATADIR_GET, &formats);
    if (FAILED(result))
        return DropResultToOSErr(result);
    if (formats == nullptr)
        return noErr;
    formats->Reset();
    FORMATETC format = {};
    bool found = index > 0;
    for (uint16_t i = 0; i < index; ++i) {
        if (formats->Next(1, &format, nullptr) != S_OK) {
            found = false;
            break;
        }
        CoTaskMemFree(format.ptd);
    }
    formats->Release();
    if (found)
        *type = FormatToScrapType(format.cfFormat);
    return noErr;
}

OSErr XDataHandler::GetFlavorDataSize(OSType type, int32_t* size)
{
    *size = 0;
    if (mDataObject == nullptr)
        return badDragRefErr;
    FlavorMedium medium(mDataObject, type);
    if (medium.Result() != noErr)
        return medium.Result();
    *size = ClampedSize(medium.Size());
    return noErr;
}

OSErr XDataHandler::GetFlavorFlags(OSType type, uint32_t* flags)
{
    *flags = 0;
    if (mDataObject != nullptr) {
        FORMATETC format = FormatFor(type);
        mDataObject->QueryGetData(&format);  // asked, but no flags are kept either way
    }
    return noErr;
}

OSErr XDataHandler::GetFlavorData(OSType type, void* destination, int32_t* size, uint32_t offset)
{
    const int32_t asked = *size;
    *size = 0;
    if (mDataObject == nullptr)
        return badDragRefErr;
    FlavorMedium medium(mDataObject, type);
    if (medium.Result() != noErr)
        return medium.Result();
    // The offset moves the destination, not the source.
    const SIZE_T blockSize = medium.Size();
    // A negative count asks for nothing. With a 16-byte block, asking 10 copies 10 and asking 100
    // copies 16. The destination needs room for offset + n bytes.
    const SIZE_T n = asked <= 0 ? 0 : (SIZE_T(asked) < blockSize ? SIZE_T(asked) : blockSize);
    if (!medium.CopyTo(static_cast<char*>(destination) + offset, n))
        return cantGetFlavorErr;
    *size = int32_t(n);
    return noErr;
}

OSErr XDataHandler::GetFlavorDataHandle(OSType type, Handle* handle)
{
    if (mDataObject == nullptr)
        return badDragRefErr;
    FlavorMedium medium(mDataObject, type);
    if (medium.Result() != noErr)
        return medium.Result();
    const SIZE_T blockSize = medium.Size();
    // Refused rather than clamped as in GetFlavorDataSize: a handle cut short would pass for the
    // whole flavor.
    if (blockSize > 0x7FFFFFFF)
        return memFullErr;
    const int32_t n = int32_t(blockSize);
    // A new handle stays in target until the bytes are in, so a *handle that is still null tells
    // the failure path below that the handle was made here and must be disposed of.
    Handle target = *handle;
    if (target == nullptr) {
        target = NewMemHandle(n);
        if (MemError() != noErr) {
            DisposeMemHandle(target);
            return memFullErr;
        }
    } else {
        SetMemHandleSize(target, n);
        if (MemError() != noErr)
            return memFullErr;
    }
    if (!medium.CopyTo(target->data, SIZE_T(n))) {
        if (*handle == nullptr)
            DisposeMemHandle(target);
        return cantGetFlavorErr;
    }
    *handle = target;
    return noErr;
}

OSErr XDataHandler::AddFlavor(OSType type, const void* data, int32_t size, uint32_t)
{
    if (mDataObject == nullptr)
        return badDragRefErr;
    // Null data is accepted for an empty flavor; the block is then made with size 0 and left
    // unfilled.
    if (size < 0 || (size > 0 && data == nullptr))
        return paramErr;
    HGLOBAL block = GlobalAlloc(GMEM_SHARE, SIZE_T(size));
    if (block == nullptr)
        return memFullErr;
    if (size > 0) {
        void* bytes = GlobalLock(block);
        if (bytes == nullptr) {
            GlobalFree(block);
            return memFullErr;
        }
        std::memcpy(bytes, data, size_t(size));
        GlobalUnlock(block);
    }
    FORMATETC format = FormatFor(type);
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    medium.pUnkForRelease = nullptr;
    // From here on the data object owns the block, unless it refuses it.
    const HRESULT result = mDataObject->SetData(&format, &medium, TRUE);
    if (FAILED(result)) {
        GlobalFree(block);
        return DropResultToOSErr(result);
    }
    return noErr;
}
