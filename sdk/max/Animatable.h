// The roots of every scene object: animatables with their application-data chunks and work flags,
// reference makers and targets, the remap directory of cloning, and chunked saving and loading.
#pragma once
#include "sdk/max/CStr.h"
#include "sdk/max/MaxExport.h"
#include "sdk/max/MaxTypes.h"

// One block of a plug-in's data attached to an animatable. The data comes from the C run-time's
// malloc and belongs to the animatable once added.
struct AppDataChunk {
    Class_ID classID;
    SClass_ID superClassID;
    DWORD subID;
    DWORD length;
    void* data;
};

// Work flags any code may set for the length of a walk over the scene.
const DWORD A_WORK1 = 0x10000000;

class Animatable {
public:
    Animatable() {}
    virtual ~Animatable() { ClearAllAppData(); }
    Animatable(const Animatable&) = delete;
    Animatable& operator=(const Animatable&) = delete;

    virtual void GetClassName(TSTR& s) { s = ""; }
    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual SClass_ID SuperClassID() = 0;
    virtual void DeleteThis() { delete this; }
    virtual int RenderBegin(TimeValue t, ULONG flags = 0) { return 0; }
    virtual int RenderEnd(TimeValue t) { return 0; }
    virtual int NumSubs() { return 0; }
    virtual Animatable* SubAnim(int i) { return nullptr; }
    // Adds the names of the files the object reads (maps, pictures) to the table.
    virtual void EnumAuxFiles(class NameTab& names, DWORD flags) {}

    // Added beside any chunk with the same key, which stays and is the one found: a writer removes
    // the old chunk first.
    CoreExport void AddAppDataChunk(Class_ID cid, SClass_ID sid, DWORD subID, DWORD length, void* data);
    // Null when there is none.
    CoreExport AppDataChunk* GetAppDataChunk(Class_ID cid, SClass_ID sid, DWORD subID);
    // TRUE when a chunk was removed.
    CoreExport BOOL RemoveAppDataChunk(Class_ID cid, SClass_ID sid, DWORD subID);
    CoreExport void ClearAllAppData();
    // Stand-in only: how many chunks the animatable carries.
    CoreExport int AppDataChunkCount() const;

    void SetAFlag(DWORD mask) { aflag |= mask; }
    void ClearAFlag(DWORD mask) { aflag &= ~mask; }
    BOOL TestAFlag(DWORD mask) const { return (aflag & mask) != 0; }

    DWORD aflag = 0;

private:
    void* appData = nullptr;
};

class ISave;
class ILoad;
class RemapDir;
class ReferenceTarget;

class ReferenceMaker : public Animatable {
public:
    virtual int NumRefs() { return 0; }
    virtual ReferenceTarget* GetReference(int i) { return nullptr; }
    virtual IOResult Save(ISave* isave) { return IO_OK; }
    virtual IOResult Load(ILoad* iload) { return IO_OK; }
};

class ReferenceTarget : public ReferenceMaker {
public:
    virtual ReferenceTarget* Clone(RemapDir& remap) { return nullptr; }
};

// Cloning keeps a map from originals to copies; the stand-in keeps none.
class RemapDir {
public:
    virtual ~RemapDir() {}
    virtual ReferenceTarget* FindMapping(ReferenceTarget* from) { return nullptr; }
};

// Saving into chunks: each value is written between BeginChunk and EndChunk.
class ISave {
public:
    virtual ~ISave() {}
    virtual void BeginChunk(USHORT id) = 0;
    virtual void EndChunk() = 0;
    virtual IOResult Write(const void* buf, ULONG bytes, ULONG* written) = 0;
};

// Loading chunks in the order they were saved: OpenChunk answers IO_END after the last.
class ILoad {
public:
    virtual ~ILoad() {}
    virtual IOResult OpenChunk() = 0;
    virtual USHORT CurChunkID() = 0;
    virtual ULONG CurChunkLength() = 0;
    virtual IOResult Read(void* buf, ULONG bytes, ULONG* read) = 0;
    virtual IOResult CloseChunk() = 0;
};
