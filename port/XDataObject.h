// The data object of every drag and clipboard copy: an ordered list of formats, each with the
// medium that holds its data, filled by SetData and read by GetData. Only HGLOBAL media are
// copied and handed out; formats are clipboard format numbers.
#pragma once
#include "port/XOleManager.h"
#include <vector>

class XDataObject : public IDataObject, public XOleManager {
public:
    // The creator owns the first reference.
    XDataObject();

    // IUnknown.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDataObject.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** enumerator) override;

    // Releases every stored medium in list order.
    virtual ~XDataObject();

    int32_t CountEntries() const { return int32_t(mEntries.size()); }

    class XEnumFormats;

private:
    struct Entry {
        FORMATETC format;  // its target device is a copy of its own
        STGMEDIUM medium;  // owned
    };
    // The first entry of the format whose medium kind shares a bit with the request; null when
    // none. DV_E_LINDEX or DV_E_FORMATETC in *result.
    const Entry* Find(const FORMATETC& format, HRESULT* result) const;

    ULONG mRefCount = 1;
    std::vector<Entry> mEntries;
};

// The enumerator over one data object's formats. It keeps the data object alive and walks its
// list by position, so formats added meanwhile are met at the end.
class XDataObject::XEnumFormats final : public IEnumFORMATETC {
public:
    explicit XEnumFormats(XDataObject* dataObject);
    XEnumFormats(const XEnumFormats& other);
    ~XEnumFormats();
    XEnumFormats& operator=(const XEnumFormats&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Copies up to count formats from the cursor on; S_OK when count were copied, else S_FALSE.
    // The receiver frees each copy's target device, as every enumerator's caller does.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** enumerator) override;

private:
    ULONG mRefCount = 1;
    XDataObject* mDataObject;  // counted
    size_t mCursor = 0;        // the next entry to hand out
};
