// Reads and writes flavors (typed blocks of bytes named by four-character types) on an OLE data
// object. Each type travels as the clipboard format of Scrap.h's mapping, in global memory.
// Results: 0, -1850 without a data object, -108 without memory, else the OLE failure as the Drag
// Manager maps it.
//
//     XDataHandler reader;  reader.SetDataObject(object);   // or a clipboard or drag handler
//     uint16_t n;  reader.CountFlavors(&n);
//     OSType type;  reader.GetFlavorType(1, &type);       // '????' past the last one
//     Handle data = nullptr;  reader.GetFlavorDataHandle(type, &data);
#pragma once
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <ole2.h>

class XDataHandler {
public:
    XDataHandler() = default;
    virtual ~XDataHandler();
    XDataHandler(const XDataHandler&) = delete;
    XDataHandler& operator=(const XDataHandler&) = delete;

    // Keeps its own reference to the object (null lets go).
    void SetDataObject(IDataObject* dataObject);
    // The object with a reference for the caller to release; null when there is none.
    IDataObject* GetDataObject();

    // The formats the object offers for reading.
    virtual OSErr CountFlavors(uint16_t* count);
    // The type of format number index (from 1); '????' with result 0 past the last one.
    virtual OSErr GetFlavorType(uint16_t index, OSType* type);
    // The size of the flavor's global block, which may be larger than what was written.
    virtual OSErr GetFlavorDataSize(OSType type, int32_t* size);
    // No flags are kept: always 0.
    virtual OSErr GetFlavorFlags(OSType type, uint32_t* flags);
    // Copies at most *size bytes from the start of the flavor to destination + offset and sets
    // *size to what was copied (0 on failure).
    virtual OSErr GetFlavorData(OSType type, void* destination, int32_t* size, uint32_t offset);
    // The whole flavor into *handle: a new handle when it is null, else resized. On failure the
    // handle is left as it was.
    virtual OSErr GetFlavorDataHandle(OSType type, Handle* handle);
    // A copy of the bytes becomes the data object's (the flags are not kept).
    virtual OSErr AddFlavor(OSType type, const void* data, int32_t size, uint32_t flags);

protected:
    IDataObject* mDataObject = nullptr;
};
