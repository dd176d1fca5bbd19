/*
 * Connects the engine to hosts whose helper library offers a monitor, a timeline cursor, a time
 * code and video specs. The constructors that take a record read the draft flag and then bind the
 * library's procedures; the Can and Has queries for those procedures just test the pointers for
 * null. The selector decides what gets bound, so showing frames and moving the cursor work only
 * during set-up calls. A free function turns the host's time code text into frames.
 */
#include "hosts/PremierePlusHost.h"

#include "hosts/HostDetection.h"

#include <cstring>

namespace {

// The address is cast to the signature the caller names, and nothing checks the two against each
// other, so Proc must match the procedure behind the string id.
template <typename Proc>
Proc BindProc(int16_t stringId)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetHostProcByStringId(stringId)));
}

}  // namespace

PremierePlusHost::PremierePlusHost(int16_t sel, PrEffectRecord** record, int32_t kind, int16_t stringBase)
    : PremiereHost(sel, record, kind, true)
{
    const PrEffectRecord* r = EffectRecord();
    // Without a record the call counts as draft.
    draftFlag = r != nullptr ? r->draft : 1;
    BindProcs(stringBase);
}

PremierePlusHost::PremierePlusHost(int16_t sel, PrFilterRecord** record, int32_t kind, int16_t stringBase)
    : PremiereHost(sel, record, kind, true)
{
    const PrFilterRecord* r = FilterRecord();
    draftFlag = r != nullptr ? r->draft : 1;
    BindProcs(stringBase);
}

// Binds nothing, so the procedure pointers stay null and the queries that test them answer false.
PremierePlusHost::PremierePlusHost(PrHandle* querySettings) : PremiereHost(querySettings, 0, true)
{
    draftFlag = 0;
}

PremierePlusHost::~PremierePlusHost() = default;

void PremierePlusHost::BindProcs(int16_t stringBase)
{
    if (!IsHostHelperLoaded() || stringBase == 0)
        return;
    // HasQualitySetting compares against this value, which is set whether or not the lookups below
    // find anything.
    sourceCount = 99;
    // The ids count up from the base: with base 200, showing a frame is 201, the cursor calls are
    // 203 to 205 and the video specs 206.
    if (selector == prSelectorSetup) {
        takeFrameProc = BindProc<PrTakeFrameProc>(int16_t(stringBase + 1));
        getTimeCodeProc = BindProc<PrGetTimeCodeProc>(int16_t(stringBase + 2));
        setTimeCursorProc = BindProc<PrSetTimeCursorProc>(int16_t(stringBase + 3));
        setTimeCursorExProc = BindProc<PrSetTimeCursorExProc>(int16_t(stringBase + 4));
        getTimeCursorProc = BindProc<PrGetTimeCursorProc>(int16_t(stringBase + 5));
    }
    getVideoSpecsProc = BindProc<PrGetVideoSpecsProc>(int16_t(stringBase + 6));
}

void PremierePlusHost::SetCurrentFrame(int32_t frame, bool moveHostCursor)
{
    // The engine's frame changes even when the host's cursor does not move: SetTimeCursor's answer
    // is dropped.
    currentFrame = frame;
    if (moveHostCursor)
        SetTimeCursor(frame);
}

bool PremierePlusHost::HasVideoSpecs()
{
    return getVideoSpecsProc != nullptr;
}

bool PremierePlusHost::HasQualitySetting()
{
    return sourceCount == 99;
}

bool PremierePlusHost::GetVideoSpecs(int32_t* width, int32_t* height, float* rate)
{
    const int32_t result =
        getVideoSpecsProc != nullptr ? getVideoSpecsProc(width, height, rate, privateData) : kUnboundProc;
    return result == 0;
}

bool PremierePlusHost::IsDraftQuality()
{
    return draftFlag != 0;
}

bool PremierePlusHost::CanSetTimeCursor()
{
    return setTimeCursorProc != nullptr || setTimeCursorExProc != nullptr;
}

bool PremierePlusHost::CanGetTimeCursor()
{
    return getTimeCursorProc != nullptr;
}

bool PremierePlusHost::CanShowFrame()
{
    return takeFrameProc != nullptr;
}

bool PremierePlusHost::HasTimeCode()
{
    return getTimeCodeProc != nullptr;
}

bool PremierePlusHost::SetTimeCursor(int32_t frame)
{
    if (!CanSetTimeCursor())
        return false;
    int32_t result = kUnboundProc;
    // The extended call is preferred because it also carries a show flag, set only when a monitor
    // procedure is bound and the updateMonitor preference is on.
    if (setTimeCursorExProc != nullptr) {
        const bool show = CanShowFrame() && prefs.updateMonitor != 0;
        result = setTimeCursorExProc(frame, show ? 1 : 0, privateData);
    } else {
        result = setTimeCursorProc(frame, privateData);
    }
    return result == 0;
}

bool PremierePlusHost::GetTimeCursor(int32_t* frame)
{
    const int32_t result = getTimeCursorProc != nullptr ? getTimeCursorProc(frame, privateData) : kUnboundProc;
    return result == 0;
}

bool PremierePlusHost::ShowFrame(PixWorld& frame)
{
    int32_t width = 0, height = 0;
    float rate = 0;
    if (!CanShowFrame() || !HasVideoSpecs() || !GetVideoSpecs(&width, &height, &rate))
        return false;
    PixWorld shown(frame);  // shares the frame's pixels
    if (shown.Width() != width || shown.Height() != height) {
        // The host's sizes are outside input: a size no world can have shows nothing.
        if (width <= 0 || height <= 0 || width > XGWorld::kMaxWidth || height > 0x7FFF)
            return false;
        // Rect holds 16-bit sides, so the range test has to come before these casts.
        if (!shown.SetBounds(Rect{0, 0, int16_t(height), int16_t(width)}) || !shown.HasPixels())
            return false;
        shown.StretchFrom(this, &frame);
    }
    // The record and the pointer to it are locals, valid for the host only until takeFrameProc
    // returns.
    PrFrameBufferRecord record;
    DescribeWorld(shown, record);
    PrFrameBufferRecord* master = &record;
    return takeFrameProc(&master, privateData) == 0;
}

int32_t PremierePlusHost::GetStartTimeCode()
{
    if (!HasTimeCode())
        return 0;
    char text[256];
    std::memset(text, 0, sizeof text);
    if (getTimeCodeProc(text, privateData) == 0)
        return 0;
    text[sizeof text - 1] = '\0';  // whatever the host wrote, the text ends inside the buffer
    return TimeCodeTextToFrames(text, GetTimeCodeFormat());
}

void PremierePlusHost::BeginModal()
{
    EditorHost::BeginModal();
}

void PremierePlusHost::EndModal()
{
    EditorHost::EndModal();
}

int32_t TimeCodeTextToFrames(const char* text, uint8_t format)
{
    // Up to four fields of digits, the last one the frames.
    int64_t fields[4] = {0, 0, 0, 0};
    int count = 0;
    bool inNumber = false;
    // Any other character ends a number, so ':' and ';' separate alike; a fifth number stops the
    // scan.
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (!inNumber) {
                if (count == 4)
                    break;
                ++count;
                inNumber = true;
            }
            int64_t& field = fields[count - 1];
            // Digits are dropped once a field reaches 1000000, which keeps it below ten million
            // and the 64-bit arithmetic further down free of overflow.
            if (field < 1000000)
                field = field * 10 + (*p - '0');
        } else {
            inNumber = false;
        }
    }
    int64_t hms[4] = {0, 0, 0, 0};  // hours, minutes, seconds, frames
    // Aligns the fields to the right: "10:05" fills seconds and frames, giving 10 * 30 + 5 = 305
    // in format 1.
    for (int i = 0; i < count; ++i)
        hms[4 - count + i] = fields[i];
    const int64_t rate = format == 0 ? 25 : 30;
    int64_t frames = ((hms[0] * 60 + hms[1]) * 60 + hms[2]) * rate + hms[3];
    if (format == 2) {
        // Two frame numbers are skipped every minute except each tenth.
        const int64_t minutes = hms[0] * 60 + hms[1];
        // "00:10:00:00" is 18000 frames at 30 a second; nine of the ten minutes skip two numbers,
        // which leaves 18000 - 18 = 17982.
        frames -= 2 * (minutes - minutes / 10);
    }
    if (frames < 0)
        frames = 0;
    return frames > INT32_MAX ? INT32_MAX : int32_t(frames);
}
