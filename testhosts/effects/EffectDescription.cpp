/*
 * Builds an effect in memory from the statements, one line at a time, and then writes it out as
 * the bytes a host would keep. The shape and filter statements append a track and make it the
 * current one, and the statements after them change that track through its first two keyframes,
 * its settings or its media. The first statement that fails ends the work with a message. Only
 * when all lines are read is the effect streamed big-endian into a memory handle, whose bytes
 * become the blob.
 */
#include "testhosts/effects/EffectDescription.h"

#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/FileBasedMedia.h"
#include "engine/FilterTrack.h"
#include "engine/HostMedia.h"
#include "engine/IdRegistry.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MediaNode.h"
#include "engine/MovieFileMedia.h"
#include "engine/SolidColorMedia.h"
#include "engine/TrackAction.h"
#include "base/Stream.h"
#include "base/StreamOutHandle.h"
#include "engine/BaseFilter.h"
#include "base/EditorHost.h"
#include "engine/EffectContext.h"
#include "port/MemoryHandles.h"

#include <sstream>

namespace {

// The result is false in every case, so that a statement can report and leave in one step with
// "return Fail(...)".
bool Fail(std::string& error, int line, const std::string& text)
{
    error = "line " + std::to_string(line) + ": " + text;
    return false;
}

// The keys of the current track, first in time first.
void OrderedKeys(KeyFrameList* keys, KeyFrame*& first, KeyFrame*& second)
{
    first = keys->GetKeyFrame(1);
    second = keys->GetKeyFrame(2);
    // Either pointer may be null here, and is then left for the caller to test. Equal times keep
    // the order of the list.
    if (first != nullptr && second != nullptr && second->GetTime() < first->GetTime())
        std::swap(first, second);
}

}  // namespace

bool WriteDescribedEffect(const std::string& text, EditorHost& host, std::vector<uint8_t>& blob, std::string& error,
                          const std::string& mediaFolder)
{
    // Emptied first, so a description that is refused leaves no bytes of an earlier one behind.
    blob.clear();
    EffectContext effect(host, false);
    EffectTrackList& tracks = *effect.GetTrackList();
    BaseTrack* track = nullptr;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The cut comes before any word is read, so it holds for names too: "name Take #2" gives
        // "Take " without the number.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "name") {
            std::string name;
            // Takes the rest of the line, so the name may contain blanks; the other statements
            // read single words.
            std::getline(words >> std::ws, name);
            Str255 p;
            // A Pascal string: the length goes in byte 0 and the text follows without a
            // terminator. The length must fit one byte, so a name of 300 characters keeps its
            // first 255.
            p[0] = uint8_t(name.size() > 255 ? 255 : name.size());
            name.copy(reinterpret_cast<char*>(p + 1), p[0]);
            effect.SetName(p);
            continue;
        }
        if (word == "shape" || word == "filter") {
            int state = 0;
            words >> state;
            // A shape may leave out its kind, as a failed read leaves state at 0. A filter has no
            // such default. The number is passed on as int8_t, so 200 travels as -56 with the same
            // eight bits.
            if (word == "filter" && (words.fail() || state < 0 || state > 255))
                return Fail(error, number, "filter needs a number 0..255");
            // Count() + 1 is the place after the last track, which keeps the tracks in the order
            // of their lines.
            track = tracks.CreateTrack(word == "shape" ? 'shap' : 'filt', int8_t(state), tracks.Count() + 1);
            if (track == nullptr)
                return Fail(error, number, "the track could not be made");
            // The statements below need two keyframes to write to, so an empty list gets its
            // defaults now.
            if (track->GetKeyFrameList()->Count() == 0)
                track->GetKeyFrameList()->ResetToDefault();
            // A new track would show the input of its own position: a card shows input 1 unless told.
            if (auto* shape = dynamic_cast<EffectTrack*>(track))
                shape->GetChannelList().GetChannel(1)->GetMediaNode()->SetMedia(
                    new HostMedia(&effect, 0, BaseMedia::kNoAlpha));
            continue;
        }
        // Everything from here on changes the current track. A misspelt word before the first
        // track is therefore reported here and not as an unknown statement.
        if (track == nullptr)
            return Fail(error, number, "'" + word + "' before any track");
        KeyFrameList* keys = track->GetKeyFrameList();
        KeyFrame *first = nullptr, *second = nullptr;
        // Looked up anew for each statement and sorted by time, so V0 goes to the earlier keyframe
        // whichever way the list holds them.
        OrderedKeys(keys, first, second);
        if (first == nullptr || second == nullptr)
            return Fail(error, number, "the track has no two keyframes");
        if (word == "keys") {
            float t0 = 0, t1 = 0;
            // Equal times are refused, which keeps first and second distinct for later statements.
            // The test is written as a negated range so that a NaN fails it too.
            if (!(words >> t0 >> t1) || !(t0 >= 0 && t0 < t1 && t1 <= 1))
                return Fail(error, number, "keys needs two times 0 <= T0 < T1 <= 1");
            first->SetTime(t0);
            second->SetTime(t1);
        } else if (word == "param") {
            int32_t id = 0;
            float v0 = 0, v1 = 0;
            if (!(words >> id >> v0))
                return Fail(error, number, "param needs an id and a value");
            // A failed read has overwritten v1, so the first value is copied: "param 5 10" holds
            // 10 throughout, while "param 5 10 20" puts 10 on the first keyframe and 20 on the
            // second.
            if (!(words >> v1))
                v1 = v0;
            first->PutFloatValue(id, v0);
            second->PutFloatValue(id, v1);
        } else if (word == "colour") {
            int32_t id = 0;
            std::string hex;
            if (!(words >> id >> hex) || hex.size() != 8)
                return Fail(error, number, "colour needs an id and AARRGGBB");
            // Read as unsigned because an opaque colour such as FF000000 is beyond a signed 32-bit
            // number.
            const uint32_t value = uint32_t(std::stoul(hex, nullptr, 16));
            first->PutValue(id, value);
            second->PutValue(id, value);
        } else if (word == "setting") {
            uint32_t id = 0;
            int32_t value = 0;
            auto* filter = dynamic_cast<FilterTrack*>(track);
            auto* shape = dynamic_cast<EffectTrack*>(track);
            IdRegistry* settings = nullptr;
            // At most one branch applies: the settings belong to a filter track's filter or to a
            // shape track's action. A track that has neither leaves the pointer null and is
            // refused below.
            if (filter != nullptr && filter->GetFilter() != nullptr)
                settings = &filter->GetFilter()->GetParams();
            else if (shape != nullptr && shape->GetTrackAction() != nullptr)
                settings = &shape->GetTrackAction()->GetParams();
            if (settings == nullptr)
                return Fail(error, number, "setting needs a filter or shape track");
            if (!(words >> id >> value) || id < 10000)
                return Fail(error, number, "setting needs an id from 10000 and a value");
            settings->Insert(id, value);
        } else if (word == "input") {
            int input = 0;
            auto* shape = dynamic_cast<EffectTrack*>(track);
            // The number is read inside the condition, after the track test, so input is only set
            // for a shape track.
            if (shape == nullptr || !(words >> input) || input < 1 || input > 2)
                return Fail(error, number, "input needs a shape track and 1 or 2");
            // Statements count inputs from 1 and HostMedia from 0: "input 2" becomes 1.
            shape->GetChannelList().GetChannel(1)->GetMediaNode()->SetMedia(
                new HostMedia(&effect, int16_t(input - 1), BaseMedia::kNoAlpha));
        } else if (word == "solid") {
            std::string hex;
            auto* shape = dynamic_cast<EffectTrack*>(track);
            if (shape == nullptr || !(words >> hex) || hex.size() != 8)
                return Fail(error, number, "solid needs a shape track and AARRGGBB");
            shape->GetChannelList().GetChannel(1)->GetMediaNode()->SetMedia(
                new SolidColorMedia(effect, uint32_t(std::stoul(hex, nullptr, 16))));
        } else if (word == "still" || word == "movie") {
            std::string file;
            auto* shape = dynamic_cast<EffectTrack*>(track);
            // The file is read as one word, so its name ends at the first blank.
            if (shape == nullptr || !(words >> file))
                return Fail(error, number, word + " needs a shape track and a file");
            // With the folder D:\media, "card.bmp" becomes D:\media\card.bmp, while "C:\card.bmp"
            // and "\card.bmp" stay as they are.
            const bool named = file.size() >= 2 && (file[1] == ':' || file[0] == '\\');
            if (!named && !mediaFolder.empty())
                file = mediaFolder + "\\" + file;
            // Measured after the folder is joined on, since the folder counts towards the limit.
            if (file.size() > 255)
                return Fail(error, number, "the file's path is longer than 255 characters");
            const FileSpec spec(file.c_str());
            // The cast gives both arms of the choice the common type BaseMedia*.
            BaseMedia* media = word == "movie" ? static_cast<BaseMedia*>(new MovieFileMedia(&effect, spec, 0, 0))
                                               : new FileBasedMedia(&effect, spec, BaseMedia::kStillPicture);
            shape->GetChannelList().GetChannel(1)->GetMediaNode()->SetMedia(media);
        } else {
            return Fail(error, number, "unknown statement '" + word + "'");
        }
    }
    // Declared outside the block because the stream fills it in and must be gone before the bytes
    // are read below.
    Handle handle = nullptr;
    {
        StreamOutHandle<BigEndian> out(handle, 1024);
        EffectContext::Write(out, effect);
        // No statement is to blame here, so the message carries the number of the last line read.
        // This return bypasses the disposal below and has to release the handle itself.
        if (out.GetError() != noErr) {
            if (handle != nullptr)
                DisposeMemHandle(handle);
            return Fail(error, number, "the effect could not be written");
        }
    }
    if (handle != nullptr) {
        const uint8_t* data = static_cast<const uint8_t*>(handle->data);
        // The bytes are copied before the handle is disposed, so the caller has only the vector to
        // look after.
        blob.assign(data, data + GetMemHandleSize(handle));
        DisposeMemHandle(handle);
    }
    return true;
}
