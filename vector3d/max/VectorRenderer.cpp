/*
 * Holds the renderer's settings and carries a render from start to finish. Save, Load and Clone
 * move the settings, with ChunkField mapping each saved id to its field. Open suspends scene
 * redraw, gathers geometry and lights into records, calls RenderBeginAll and creates the movie
 * file in SWF mode; Close finishes that file, reports the result and calls RenderEndAll. Both
 * clean up through EndRun when something throws, so records, device and redraw are let go of in
 * one place. outputFailed carries a failed file creation from Open to Close, which then shows no
 * second message.
 */
#include "vector3d/max/VectorRenderer.h"

#include "sdk/max/Interface.h"
#include "sdk/max/MaxDebug.h"
#include "vector3d/SwfDevice.h"
#include "vector3d/max/LightRecord.h"
#include "vector3d/max/NodeInstance.h"
#include "vector3d/max/ReferenceWalks.h"
#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/VectorRenderFrame.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The parameters in saved order, each written and read whole.
const USHORT kChunkOrder[] = {kChunkFills,        kChunkOutlines,       kChunkHighlights, kChunkIntersections,
                              kChunkReservedFlag, kChunkOutputFileName, kChunkOutputMode};

const char kAccessFailed[] = "Unable to access the file specified in the Render Scene dialog.";

// False with the message in text when the file system cannot take the name as it stands.
bool OutputNameFits(const char* name, bool tooLong, char* text, size_t textSize)
{
    // Measures the longest path component: "C:\out\movie.swf" has parts of 2, 3 and 9 characters,
    // so longestPart ends as 9.
    size_t longestPart = 0, part = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        part = *c == '\\' || *c == '/' ? 0 : part + 1;
        longestPart = part > longestPart ? part : longestPart;
    }
    char full[MAX_PATH];
    // The call returns 0 on failure and the needed size when the buffer is too small, so a nonzero
    // result below MAX_PATH means the whole path fitted, with a relative name already expanded.
    const DWORD fullLength = GetFullPathNameA(name, MAX_PATH, full, nullptr);
    if (!tooLong && longestPart <= 255 && fullLength != 0 && fullLength < MAX_PATH)
        return true;
    std::snprintf(text, textSize,
                  "%s\n\nThe output file name is too long: a file name takes at most 255 characters and the whole "
                  "path at most %d. Choose a shorter name or folder for the output file.",
                  kAccessFailed, MAX_PATH - 1);
    return false;
}

// Says why the output file could not be created and what the user can change.
void DescribeUnwritableOutput(const char* name, char* text, size_t textSize)
{
    char folder[kOutputFileNameSize];
    std::snprintf(folder, sizeof folder, "%s", name);
    char* slash = std::strrchr(folder, '\\');
    char* forward = std::strrchr(folder, '/');
    // Windows accepts both separators, so the later of the two ends the folder part.
    if (forward != nullptr && (slash == nullptr || forward > slash))
        slash = forward;
    // A file directly in a root, such as "C:\movie.swf" or "\movie.swf", skips the folder test:
    // cutting at that slash would leave "C:" or nothing to look up.
    if (slash != nullptr && slash > folder && slash[-1] != ':') {
        *slash = '\0';
        const DWORD attributes = GetFileAttributesA(folder);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            std::snprintf(text, textSize,
                          "%s\n\nThe folder '%s' does not exist. Choose an existing folder for the output file '%s'.",
                          kAccessFailed, folder, name);
            return;
        }
    }
    std::snprintf(text, textSize,
                  "%s\n\nThe file '%s' cannot be written: the place may be read-only or protected, or the file may "
                  "be read-only or open in another program. Choose another name or folder for the output file.",
                  kAccessFailed, name);
}

}  // namespace

// Save and Load both take address and byte count from here, so they cannot disagree about a field.
// The fields that keep size 4 must stay four bytes wide. An unknown id gives null and size 0.
void* VectorRenderer::ChunkField(USHORT id, ULONG& size)
{
    size = 4;
    switch (id) {
    case kChunkFills:
        return &fills;
    case kChunkOutlines:
        return &outlines;
    case kChunkHighlights:
        return &highlights;
    case kChunkIntersections:
        return &intersections;
    case kChunkReservedFlag:
        return &reservedFlag;
    case kChunkOutputFileName:
        size = kOutputFileNameSize;
        return outputFileName;
    case kChunkOutputMode:
        return &outputMode;
    }
    size = 0;
    return nullptr;
}

VectorRenderer::VectorRenderer()
{
    renderView.context = &renderContext;
    // VectorRenderFrame and the context's instance lookups reach the renderer through owner, so it
    // is set before any run.
    renderContext.owner = this;
    renderContext.renderer = this;
    SetDefaults();
}

VectorRenderer::~VectorRenderer()
{
    // A run the host never closed lets go of what it built.
    FreeRunRecords();
    delete swfDevice;
    swfDevice = nullptr;
    // The tables hold bare pointers, so resizing deletes no record; FreeRunRecords has to come
    // first.
    instances.Resize(0);
    lights.Resize(0);
    materialLibrary.DeleteAll();
}

Class_ID VectorRenderer::ClassID()
{
    return kStrokonClassId;
}

void VectorRenderer::SetDefaults()
{
    fills = outlines = highlights = intersections = reservedFlag = 1;
    outputFileName[0] = '\0';
    outputNameTooLong = false;
    outputMode = kOutputScreen;
    panelState = 0;
    ownerWindow = nullptr;
    job = nullptr;
    swfDevice = nullptr;
    reservedWord = 0;
}

void VectorRenderer::ResetParams()
{
    DebugPrint("**** Resetting parameters.\n");
    // The job and device references are cleared, not deleted.
    SetDefaults();
}

// Each setting counts as on for any nonzero value and gives one bit: all four on make 15, fills
// and outlines alone make 9.
uint32_t VectorRenderer::PassMask() const
{
    return uint32_t((fills != 0) * 8 + (intersections != 0) * 4 + (highlights != 0) * 2 + (outlines != 0));
}

IOResult VectorRenderer::Save(ISave* isave)
{
    for (USHORT id : kChunkOrder) {
        ULONG size = 0;
        const void* field = ChunkField(id, size);
        ULONG written = 0;
        char name[kOutputFileNameSize];
        if (field == outputFileName && outputNameTooLong) {
            // Saved without its end, so the next load still refuses it.
            std::memcpy(name, outputFileName, sizeof name);
            // Overwrites the terminator in a local copy, leaving the name in memory usable as a
            // string. With no zero left in the field, Load sets outputNameTooLong again.
            name[kOutputFileNameSize - 1] = '~';
            field = name;
        }
        isave->BeginChunk(id);
        isave->Write(field, size, &written);
        isave->EndChunk();
    }
    return IO_OK;
}

IOResult VectorRenderer::Load(ILoad* iload)
{
    while (iload->OpenChunk() == IO_OK) {
        ULONG size = 0;
        void* field = ChunkField(iload->CurChunkID(), size);
        // A chunk with an unknown id is closed unread, so the remaining chunks still load.
        if (field != nullptr) {
            ULONG read = 0;
            // Cleared first, so a chunk shorter than the field leaves zeros behind the name.
            if (field == outputFileName)
                std::memset(outputFileName, 0, sizeof outputFileName);
            const IOResult result = iload->Read(field, size, &read);
            if (result != IO_OK) {
                outputFileName[kOutputFileNameSize - 1] = '\0';
                return result;
            }
        }
        iload->CloseChunk();
    }
    // A name saved without its terminator was longer than the field: the run refuses it.
    outputNameTooLong = std::memchr(outputFileName, 0, sizeof outputFileName) == nullptr;
    // Must come after the memchr test, which would otherwise find this zero every time.
    outputFileName[kOutputFileNameSize - 1] = '\0';
    return IO_OK;
}

// Copies settings only. Job, movie device, owner window and run records keep the constructor's
// fresh values, so the two renderers share no run state. The name goes over whole together with
// its too-long flag, so the copy saves the same way. Null when memory runs out.
ReferenceTarget* VectorRenderer::Clone(RemapDir& remap)
{
    VectorRenderer* copy = new (std::nothrow) VectorRenderer;
    if (copy == nullptr)
        return nullptr;
    copy->fills = fills;
    copy->outlines = outlines;
    copy->highlights = highlights;
    copy->intersections = intersections;
    copy->reservedFlag = reservedFlag;
    std::memcpy(copy->outputFileName, outputFileName, sizeof outputFileName);
    copy->outputNameTooLong = outputNameTooLong;
    copy->outputMode = outputMode;
    copy->panelState = panelState;
    copy->reservedWord = reservedWord;
    return copy;
}

void VectorRenderer::ScanNode(INode* node)
{
    const int children = node->NumberOfChildren();
    // Children are visited before any test on the node itself, so a hidden node or one without an
    // object still has its subtree scanned.
    for (int i = 0; i < children; ++i) {
        INode* child = node->GetChildNode(i);
        if (child != nullptr)
            ScanNode(child);
    }
    const int hidden = node->IsNodeHidden(TRUE);
    const ObjectState& os = node->EvalWorldState(0, TRUE);
    Object* object = os.obj;
    if (object == nullptr)
        return;
    const SClass_ID kind = object->SuperClassID();
    if (kind == GEOMOBJECT_CLASS_ID) {
        // Hidden geometry is kept only when the host asked for hidden objects. Lights get no such
        // test, so a hidden light still gets a record.
        if ((hidden && !rendHidden) || !object->IsRenderable())
            return;
        // Open resets the counter to 0, so numbers start at 1. A number is used up even if its
        // instance cannot be stored.
        ++nodeCounter;
        NodeInstance* instance = new (std::nothrow) NodeInstance(node, materialLibrary, nodeCounter);
        if (instance == nullptr)
            return;
        // A negative result means the table could not take the entry. The instance is deleted
        // before it is linked, so the table and instanceList hold the same records.
        if (instances.Append(1, &instance, 25) < 0) {
            delete instance;
            return;
        }
        // Linking at the head makes the list run newest first, the reverse of the table.
        instance->next = instanceList;
        instanceList = instance;
    } else if (kind == LIGHT_CLASS_ID) {
        LightObject* light = static_cast<LightObject*>(object);
        if (light->GetUseLight())
            light->GetShadow();
        LightRecord* record = new (std::nothrow) LightRecord(node, materialLibrary);
        if (record != nullptr && lights.Append(1, &record, 5) < 0)
            delete record;
    }
}

// Returns 0 only after an exception. A movie file that could not be created still gives 1, with
// outputFailed set.
int VectorRenderer::Open(INode* scene, INode* vnode, ViewParams* vp, RendParams& rp, HWND hwnd,
                         DefaultLight* defLights, int numDefLights)
{
    bool begun = false;
    try {
        Interface* ip = GetCOREInterface();
        if (ip != nullptr) {
            ip->DisableSceneRedraw();
            // Notes that an EnableSceneRedraw is owed, which EndRun settles.
            redrawSuspended = true;
        }
        rendHidden = rp.rendHidden;
        environmentMap = rp.envMap;
        atmosphere = rp.atmos;
        // The host's objects find them in the render context while they render.
        renderContext.envMap = environmentMap;
        renderContext.atmos = atmosphere;
        defaultLights = defLights;
        defaultLightCount = numDefLights;

        // Lets go of what a run without a Close left behind before the scan fills the tables
        // again.
        FreeRunRecords();
        nodeCounter = 0;
        instanceList = nullptr;
        materialLibrary.DeleteAll();

        sceneRoot = scene;
        viewNode = vnode;
        renderView.context = &renderContext;
        if (vp != nullptr)
            viewParams = *vp;

        DebugPrint("**** Scanning for nodes.\n");
        if (scene != nullptr) {
            // The scan starts at the root's children; the root itself gets no record.
            const int children = scene->NumberOfChildren();
            for (int i = 0; i < children; ++i) {
                INode* child = scene->GetChildNode(i);
                if (child != nullptr)
                    ScanNode(child);
            }
        }
        DebugPrint("\tFound %d nodes\n", instances.Count());
        DebugPrint("\tFound %d lights\n", lights.Count());
        // Default lights are used only when the scan stored no light. A scene light that is
        // switched off still has a record and so keeps them out.
        if (lights.Count() == 0 && defLights != nullptr && numDefLights > 0) {
            for (int i = 0; i < numDefLights; ++i) {
                LightRecord* record = new (std::nothrow) LightRecord(defLights[i]);
                if (record != nullptr && lights.Append(1, &record, 5) < 0)
                    delete record;
            }
            DebugPrint("\tUsing %d default lights\n", numDefLights);
        }

        MtlBaseLib& library = materialLibrary;
        WalkReferences(atmosphere, [&library](ReferenceMaker* m) { AddTextureMap(m, library); });
        WalkReferences(environmentMap, [&library](ReferenceMaker* m) { AddTextureMap(m, library); });

        // Set before the call, so that a throw partway through still sends the matching render end
        // from the handler.
        begun = true;
        RenderBeginAll(*this);

        outputFailed = false;
        // With an empty name SWF mode makes no device and leaves outputFailed false, and Close
        // then reports an error.
        if (outputFileName[0] != '\0' && outputMode == kOutputSwf) {
            delete swfDevice;
            swfDevice = nullptr;
            char text[kOutputFileNameSize + 400];
            if (!OutputNameFits(outputFileName, outputNameTooLong, text, sizeof text)) {
                outputFailed = true;
            } else {
                swfDevice = new (std::nothrow) SwfDevice(outputFileName, 1.0f, 0, 0, 0, 0);
                if (swfDevice == nullptr || !swfDevice->IsOpen()) {
                    delete swfDevice;
                    swfDevice = nullptr;
                    outputFailed = true;
                    DescribeUnwritableOutput(outputFileName, text, sizeof text);
                }
            }
            // The mode stays as the user chose it: the run fails and the user mends the name.
            if (outputFailed)
                MessageBoxA(ip != nullptr ? ip->GetMAXHWnd() : nullptr, text, "Strokon3D - Error", MB_ICONEXCLAMATION);
        }

        // Any choice of render time other than a single frame counts as a range, for which Close
        // names a file pattern in Illustrator mode.
        rangeFlag = ip != nullptr && ip->GetRendTimeType() != REND_TIMESINGLE ? 1 : 0;
        openFlag = 1;
        return 1;
    } catch (...) {
        // Nothing may unwind into the host, and a failed start leaves it as it was.
        EndRun(begun);
        return 0;
    }
}

void VectorRenderer::Close(HWND hwnd)
{
    bool ended = false;
    try {
        DebugPrint("**** Renderer doing final-frame stuff.\n");
        bool success;
        // A failure that Open has already shown counts as settled. Without a device, Illustrator
        // mode counts as a success and SWF mode as an error.
        if (outputMode == kOutputScreen || outputFailed) {
            success = true;
        } else if (swfDevice != nullptr) {
            success = swfDevice->Close();
            delete swfDevice;
            swfDevice = nullptr;
        } else {
            success = outputMode == kOutputIllustratorNames;
        }
        if (outputMode != kOutputScreen && !outputFailed) {
            char text[650];
            if (success && outputMode == kOutputIllustratorNames && rangeFlag) {
                char pattern[kOutputFileNameSize + 16];
                MakeNumberedAiName(outputFileName, -1, pattern, sizeof pattern);
                std::snprintf(text, sizeof text, "Rendered to files '%s'.", pattern);
                MessageBoxA(ownerWindow, text, "Strokon3D", MB_OK);
            } else if (success) {
                std::snprintf(text, sizeof text, "Rendered to file '%s'.", outputFileName);
                MessageBoxA(ownerWindow, text, "Strokon3D", MB_OK);
            } else {
                std::snprintf(text, sizeof text, "Error occurred while attempting to render to file '%s'.",
                              outputFileName);
                MessageBoxA(ownerWindow, text, "Strokon3D  -  Error", MB_ICONEXCLAMATION);
            }
        }
        DebugPrint("**** Renderer going down.\n");
        // Set before RenderEndAll, so if that call throws, the handler's EndRun does not send the
        // render end a second time. A throw further up leaves it false and the end is still sent.
        ended = true;
        RenderEndAll(*this);
        EndRun(false);
    } catch (...) {
        EndRun(!ended);
    }
}

// Ends a run from any state and can be repeated: a second call finds empty tables, a null device
// and redraw already restored. The render end goes out first, while the node and light records
// still exist.
void VectorRenderer::EndRun(bool sendRenderEnd)
{
    if (sendRenderEnd) {
        try {
            RenderEndAll(*this);
        } catch (...) {
            // The rest is let go of all the same.
        }
    }
    FreeRunRecords();
    materialLibrary.DeleteAll();
    delete swfDevice;
    swfDevice = nullptr;
    openFlag = 0;
    if (redrawSuspended) {
        // Cleared before the call, so redraw is not enabled twice even if the host throws here and
        // EndRun is entered again.
        redrawSuspended = false;
        try {
            if (Interface* ip = GetCOREInterface())
                ip->EnableSceneRedraw();
        } catch (...) {
            // Nothing may unwind into the host.
        }
    }
}

// Deletes the records, then empties the tables and gives back their storage. instanceList links
// those same records, so it has to be cleared with them. Empty tables are fine.
void VectorRenderer::FreeRunRecords()
{
    for (int i = 0; i < instances.Count(); ++i)
        delete instances[i];
    instances.ZeroCount();
    instances.Shrink();
    instanceList = nullptr;
    for (int i = 0; i < lights.Count(); ++i)
        delete lights[i];
    lights.ZeroCount();
    lights.Shrink();
}

void MakeNumberedAiName(const char* name, int frame, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return;
    char numbered[32];
    if (frame < 0)
        std::snprintf(numbered, sizeof numbered, "????.ai");
    else
        std::snprintf(numbered, sizeof numbered, "%04d.ai", frame);
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    size_t dot = 0;
    // Searches backwards for the last dot and stops before index 0, so a leading dot does not
    // count as the start of an extension.
    for (size_t i = length; i-- > 1;)
        if (name[i] == '.') {
            dot = i;
            break;
        }
    // Without a "." after the first character the numbered part is the whole name.
    const size_t keep = dot > 0 ? dot : 0;
    // The precision is held below outSize, and snprintf cuts the result to the buffer and
    // terminates it. A null name gives just the numbered part.
    std::snprintf(out, outSize, "%.*s%s", int(keep < outSize ? keep : outSize - 1), name != nullptr ? name : "",
                  numbered);
}
