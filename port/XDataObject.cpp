/*
 * Stores formats with their media in a list and serves them to OLE, directly or through an
 * enumerator that walks the same list. SetData appends an entry that owns either the caller's
 * medium or a copy of it, and Find picks the entry for GetData and QueryGetData. Media stay in the
 * list until the destructor, so each one GetData lends out carries a reference that keeps its
 * block alive. Entries are only added while the object lives, which keeps an enumerator's cursor
 * valid.
 */
#include "port/XDataObject.h"
#include "port/TryAllocate.h"
#include <cstring>

namespace {

// A format's target device belongs to whoever passed it, and an enumerator's caller frees the one
// it receives: each holder gets a copy of its own. False when the copy cannot be allocated.
bool CopyTargetDevice(const DVTARGETDEVICE* device, DVTARGETDEVICE** copy)
{
    *copy = nullptr;
    if (device == nullptr)
        return true;
    const DWORD size = device->tdSize;
    if (size < sizeof(DVTARGETDEVICE))
        return true;  // not a device record: the copy goes without it
    *copy = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(size));
    if (*copy == nullptr)
        return false;
    std::memcpy(*copy, device, size);
    return true;
}

// The plain assignment still points at the source's target device until the second step replaces
// that pointer, with null if it fails. SetData's failure path relies on this when it frees ptd.
bool CopyFormat(const FORMATETC& format, FORMATETC* copy)
{
    *copy = format;
    return CopyTargetDevice(format.ptd, &copy->ptd);
}

// A copy of the whole block of a global-memory medium, shareable with other programs.
HGLOBAL CopyGlobal(HGLOBAL source)
{
    const SIZE_T size = GlobalSize(source);
    const void* bytes = GlobalLock(source);
    // Locking an empty block may fail, and that is no error: the copy is then an empty block too,
    // which leaves null to mean failure.
    if (bytes == nullptr && size > 0)
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_SHARE, size);
    if (copy != nullptr && size > 0) {
        void* target = GlobalLock(copy);
        if (target != nullptr) {
            std::memcpy(target, bytes, size);
            GlobalUnlock(copy);
        } else {
            GlobalFree(copy);
            copy = nullptr;
        }
    }
    if (bytes != nullptr)
        GlobalUnlock(source);
    return copy;
}

}  // namespace

XDataObject::XDataObject() : XOleManager(1) {}

XDataObject::~XDataObject()
{
    for (Entry& entry : mEntries) {
        // When pUnkForRelease is set, ReleaseStgMedium releases that object instead of freeing a
        // global block, so media taken over with an owner end correctly here too.
        ReleaseStgMedium(&entry.medium);
        CoTaskMemFree(entry.format.ptd);
    }
    mEntries.clear();
}

HRESULT STDMETHODCALLTYPE XDataObject::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!OleIsInitialized())
        return OLE_E_NOTRUNNING;
    if (iid != IID_IUnknown && iid != IID_IDataObject)
        return E_NOINTERFACE;
    *object = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE XDataObject::AddRef()
{
    return ++mRefCount;
}

ULONG STDMETHODCALLTYPE XDataObject::Release()
{
    if (mRefCount == 0)
        return 0;
    // The count is kept in a local because the member is gone after the delete.
    const ULONG count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

// Media kinds are bits: an entry stored as TYMED_HGLOBAL (1) answers a request for TYMED_HGLOBAL |
// TYMED_ISTREAM (5), but not one for TYMED_ISTREAM (4) alone.
const XDataObject::Entry* XDataObject::Find(const FORMATETC& format, HRESULT* result) const
{
    if (format.lindex != -1) {
        *result = DV_E_LINDEX;
        return nullptr;
    }
    // The aspect and the target device are not compared.
    for (const Entry& entry : mEntries)
        if (entry.format.cfFormat == format.cfFormat && (entry.format.tymed & format.tymed) != 0) {
            *result = S_OK;
            return &entry;
        }
    *result = DV_E_FORMATETC;
    return nullptr;
}

HRESULT STDMETHODCALLTYPE XDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (format == nullptr)
        return E_INVALIDARG;
    HRESULT result;
    const Entry* entry = Find(*format, &result);
    // QueryGetData passes a null medium: it gets Find's verdict, S_OK included, and no reference
    // is taken.
    if (entry == nullptr || medium == nullptr)
        return result;
    // The block stays ours: the receiver's ReleaseStgMedium releases the reference it gets here
    // instead of freeing the block.
    *medium = entry->medium;
    // A stream or storage is released by the receiver whatever else it holds: it gets its own.
    if (medium->tymed == TYMED_ISTREAM && medium->pstm != nullptr)
        medium->pstm->AddRef();
    if (medium->tymed == TYMED_ISTORAGE && medium->pstg != nullptr)
        medium->pstg->AddRef();
    if (medium->pUnkForRelease == nullptr)
        medium->pUnkForRelease = static_cast<IDataObject*>(this);
    // Balanced by the receiver's ReleaseStgMedium, whether the owner is this object or one that
    // came with the medium.
    medium->pUnkForRelease->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XDataObject::GetDataHere(FORMATETC*, STGMEDIUM*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE XDataObject::QueryGetData(FORMATETC* format)
{
    return GetData(format, nullptr);
}

HRESULT STDMETHODCALLTYPE XDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*)
{
    return DATA_S_SAMEFORMATETC;
}

HRESULT STDMETHODCALLTYPE XDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release)
{
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;
    Entry entry;
    if (release) {
        // A plain copy of the handles: the list takes over a medium of whatever kind, but only if
        // the entry is stored below.
        entry.medium = *medium;
    } else {
        if (medium->tymed != TYMED_HGLOBAL)
            return DV_E_TYMED;
        HGLOBAL copy = CopyGlobal(medium->hGlobal);
        if (copy == nullptr)
            return STG_E_MEDIUMFULL;
        entry.medium = STGMEDIUM{};
        entry.medium.tymed = TYMED_HGLOBAL;
        entry.medium.hGlobal = copy;
        entry.medium.pUnkForRelease = nullptr;
    }
    // An entry of the same format is not replaced: GetData keeps finding the earlier one.
    bool stored = false;
    // CopyFormat comes first so that ptd is set, to a copy or to null, before the failure path
    // frees it. Entry has no destructor, so once push_back has copied it the list alone owns the
    // medium and the device.
    if (CopyFormat(*format, &entry.format) && TryAllocationAllowed()) {
        try {
            // An exception must not leave a COM method, so a list that cannot grow ends with
            // stored still false.
            mEntries.push_back(entry);
            stored = true;
        } catch (...) {
        }
    }
    if (!stored) {
        CoTaskMemFree(entry.format.ptd);
        // A medium that was not taken stays the caller's.
        if (!release)
            ReleaseStgMedium(&entry.medium);
        return release ? E_OUTOFMEMORY : STG_E_MEDIUMFULL;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC** enumerator)
{
    // Both directions walk the same list.
    if (enumerator == nullptr)
        return E_POINTER;
    *enumerator = TryNew<XEnumFormats>(this);
    return *enumerator != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE XDataObject::DUnadvise(DWORD)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE XDataObject::EnumDAdvise(IEnumSTATDATA**)
{
    return E_NOTIMPL;
}

XDataObject::XEnumFormats::XEnumFormats(XDataObject* dataObject) : mDataObject(dataObject)
{
    mDataObject->AddRef();
}

// The clone starts at the same position, but with a count of 1 from the member's initializer and
// its own reference to the data object.
XDataObject::XEnumFormats::XEnumFormats(const XEnumFormats& other)
    : IEnumFORMATETC(), mDataObject(other.mDataObject), mCursor(other.mCursor)
{
    mDataObject->AddRef();
}

XDataObject::XEnumFormats::~XEnumFormats()
{
    mDataObject->Release();
}

HRESULT STDMETHODCALLTYPE XDataObject::XEnumFormats::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!OleIsInitialized())
        return OLE_E_NOTRUNNING;
    if (iid != IID_IUnknown && iid != IID_IEnumFORMATETC)
        return E_NOINTERFACE;
    *object = static_cast<IEnumFORMATETC*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE XDataObject::XEnumFormats::AddRef()
{
    return ++mRefCount;
}

ULONG STDMETHODCALLTYPE XDataObject::XEnumFormats::Release()
{
    if (mRefCount == 0)
        return 0;
    const ULONG count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

HRESULT STDMETHODCALLTYPE XDataObject::XEnumFormats::Next(ULONG count, FORMATETC* formats, ULONG* fetched)
{
    if (formats == nullptr && count > 0)
        return E_POINTER;
    const std::vector<Entry>& entries = mDataObject->mEntries;
    ULONG copied = 0;
    while (copied < count && mCursor < entries.size()) {
        if (!CopyFormat(entries[mCursor].format, &formats[copied])) {
            // A failure takes back the whole call. From cursor 2, when the third of three copies
            // fails, copied is 2 and the cursor 4: both devices are freed and the cursor returns
            // to 2.
            for (ULONG i = 0; i < copied; ++i)
                CoTaskMemFree(formats[i].ptd);
            mCursor -= copied;
            if (fetched != nullptr)
                *fetched = 0;
            return E_OUTOFMEMORY;
        }
        ++copied;
        ++mCursor;
    }
    if (fetched != nullptr)
        *fetched = copied;
    // Asking for 5 with 3 left gives 3 formats and S_FALSE; a count of 0 gives S_OK.
    return copied == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE XDataObject::XEnumFormats::Skip(ULONG count)
{
    const size_t size = mDataObject->mEntries.size();
    const size_t left = mCursor < size ? size - mCursor : 0;
    // Clamped to what is left: at cursor 4 of 5, Skip(3) moves by 1 and answers S_FALSE.
    const size_t skipped = count < left ? count : left;
    mCursor += skipped;
    return skipped == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE XDataObject::XEnumFormats::Reset()
{
    mCursor = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XDataObject::XEnumFormats::Clone(IEnumFORMATETC** enumerator)
{
    if (enumerator == nullptr)
        return E_POINTER;
    *enumerator = TryNew<XEnumFormats>(*this);
    return *enumerator != nullptr ? S_OK : E_OUTOFMEMORY;
}
