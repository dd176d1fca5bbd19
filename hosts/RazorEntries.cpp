/*
 * Serves the single entry point through which a Razor host sends numbered requests: information,
 * set-up, render and a bitmap format test. The dispatcher works out the host kind and casts the
 * untyped record to the type the request implies. Set-up and render each build a RazorHost around
 * the record and run the effect on it, then fold the result to the sign the request uses: zero or
 * positive for set-up, zero or negative for render.
 */
#include "hosts/RazorEntries.h"

#include "base/ErrorAlerts.h"
#include "hosts/HostDetection.h"
#include "hosts/RazorHost.h"
#include "hosts/RazorStrings.h"
#include "engine/RunHostEffect.h"
#include "port/StringHelpers.h"
#include "port/XDibImage.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// Kept for the life of the process: the host reads the pointers after the call.
std::mutex gInfoLock;
// The host keeps pointers into these strings, so they must not be changed once filled.
std::string gName;
std::string gDescription;
XDibImage gThumbnail108;
XDibImage gThumbnail109;

// Argument 1 is described as kind 2 with two sources, argument 2 as kind 1 with one source, and
// other values as kind 1 with two. The lock covers the first load of the shared texts and images.
int32_t Information(int32_t argument, razor::InfoRecord* info)
{
    if (info == nullptr)
        return -1;
    std::lock_guard<std::mutex> lock(gInfoLock);
    info->kind = argument == 1 ? 2 : 1;
    info->sourceCount = argument == 2 ? 1 : 2;
    if (gName.empty() && !LoadRazorString(kRazorEffectNameString, gName))
        return -1;
    info->name = gName.c_str();
    if (gDescription.empty() && !LoadRazorString(kRazorDescriptionString, gDescription))
        return -1;
    info->description = gDescription.c_str();
    info->value10 = 4;
    info->value14 = 0;
    info->value18 = 1;
    XDibImage& thumbnail = argument == 1 ? gThumbnail108 : gThumbnail109;
    // Loading is tried again on later calls for as long as the image has no header.
    if (thumbnail.header == nullptr)
        thumbnail.FromResource(argument == 1 ? 108 : 109, 24);
    info->thumbnail = thumbnail.GetBits();
    info->value3C = 0;
    return 0;
}

void FormatTest(razor::FormatTestRecord* test)
{
    if (test == nullptr)
        return;
    const BITMAPINFOHEADER* header = test->header;
    // Accepts only a single-plane, uncompressed (BI_RGB) bitmap of 32 bits a pixel; a missing
    // header answers no.
    test->answer = header != nullptr && header->biPlanes == 1 && header->biCompression == 0 &&
                   header->biBitCount == 32;
}

int32_t Setup(int32_t argument, razor::EffectRecord* record, int32_t hostKind)
{
    LoadHostHelperLibrary(kRazorCallbackLibraryString);
    int16_t sources = 2;
    if (argument == 0)
        sources = record != nullptr ? record->sourceCount : 2;
    else if (argument == 2)
        sources = 1;
    // Held by pointer so that the handler can still use the host for its alert; null there means
    // that the constructor itself threw.
    RazorHost* host = nullptr;
    int32_t result = 0;
    try {
        host = new RazorHost(hostKind, RazorHost::kSetupCall, record, sources, 0);
        result = RunHostEffect(*host);
    } catch (...) {
        if (host != nullptr)
            host->ShowOutOfMemoryAlert();
        else
            ShowErrorAlert(3);
        // Abandoned before the editor could save: the host keeps its settings.
        result = kRazorNotSaved;
    }
    delete host;
    // Without a record the saved settings had nowhere to go.
    if (record == nullptr && result == 0)
        result = kRazorNotSaved;
    return std::abs(result);
}

// Reads record before the try block's host exists, so the caller must have passed it through
// IsRenderable.
int32_t RenderPass(razor::EffectRecord* record, int32_t hostKind, uint8_t field)
{
    try {
        RazorHost host(hostKind, RazorHost::kRenderCall, record, record->sourceCount, field);
        return RunHostEffect(host);
    } catch (...) {
        return RunHostEffectRenderFailed;
    }
}

int32_t Render(razor::EffectRecord* record, int32_t hostKind)
{
    if (!RazorHost::IsRenderable(record))
        return kRazorBadRecord;
    int32_t result;
    if ((record->flags & razor::kFlagFields) == 0) {
        result = RenderPass(record, hostKind, 0);
    } else {
        const bool reversed = (record->flags & razor::kFlagFieldOrder) != 0;
        const uint8_t first = reversed ? 2 : 1;
        const uint8_t second = reversed ? 1 : 2;
        // Fields count as frames of a doubled clip; the record keeps the doubled numbers.
        record->currentFrame = int32_t(uint32_t(record->currentFrame) * 2u);
        // Frame 7 of 50 becomes 14 of 100, and the second field is rendered as 15. The host is
        // built anew for each pass and so sees the changed numbers.
        record->frameCount = int32_t(uint32_t(record->frameCount) * 2u);
        result = RenderPass(record, hostKind, first);
        if (result == 0) {
            record->currentFrame = int32_t(uint32_t(record->currentFrame) + 1u);
            result = RenderPass(record, hostKind, second);
        }
    }
    // Error codes of either sign come out negative and success stays 0.
    return -std::abs(result);
}

}  // namespace

// Matches "razor" anywhere in the executable's name, whatever its case, and answers 2; other
// programs give 0.
int32_t RazorHostKind()
{
    std::string name = GetHostExeName();
    LowerCaseString(name);
    return ContainsText(name, "razor") ? 2 : 0;
}

extern "C" int32_t __stdcall ENTRYPOINT(int32_t argument, int32_t request, void* record)
{
    try {
        const int32_t hostKind = RazorHostKind();
        switch (request) {
        case razor::kRequestInitialise:
            return 1;
        case razor::kRequestInformation:
            return Information(argument, static_cast<razor::InfoRecord*>(record));
        case razor::kRequestSetup:
            return Setup(argument, static_cast<razor::EffectRecord*>(record), hostKind);
        case razor::kRequestRender:
            return Render(static_cast<razor::EffectRecord*>(record), hostKind);
        case razor::kRequestFormatTest:
            FormatTest(static_cast<razor::FormatTestRecord*>(record));
            return 0;
        default:
            return 0;
        }
    } catch (...) {
        // Keeps exceptions from crossing into the host and answers each request with its own
        // failure value, since the requests disagree on what a failure looks like.
        switch (request) {
        case razor::kRequestInformation:
            return -1;
        case razor::kRequestSetup:
            return kRazorNotSaved;
        case razor::kRequestRender:
            return -std::abs(int32_t(RunHostEffectRenderFailed));
        default:
            return 0;
        }
    }
}
