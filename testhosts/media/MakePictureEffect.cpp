// Writes a saved effect whose cards show picture and movie files, from a readable description,
// and the pictures it shows:
//
//     MakePictureEffect --pictures FOLDER          paints the demo's pictures into FOLDER
//     MakePictureEffect DESCRIPTION OUT.zfx FOLDER  writes the effect; files are named in FOLDER
//
// A description holds one statement a line ('#' starts a comment):
//     name TEXT                                  the effect's name
//     card still|movie FILE [scale S] [at X Y]   a flat card showing the file; each card lies over
//                                                 those before it. S in per cent, X and Y fractions
//                                                 of the frame (0.5 0.5 is the centre)
#include "base/EditorHost.h"
#include "base/Stream.h"
#include "base/StreamOutHandle.h"
#include "engine/BaseMedia.h"
#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/EffectContext.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/FileBasedMedia.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MediaNode.h"
#include "engine/MovieFileMedia.h"
#include "hosts/EngineServices.h"
#include "port/StringHelpers.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The value numbers WriteEffect passes to PutFloatValue; they have to agree with the engine's own
// numbering.
enum : int32_t { kScaleX = 1, kScaleY = 2, kPositionX = 4, kPositionY = 5 };
// Size of the painted pictures and also of the frame the effect is built against.
const int kWidth = 640, kHeight = 480;

// Only what building and writing an effect asks of a host.
class WritingHost : public EditorHost {
public:
    WritingHost() : EditorHost('Make') {}
    void GetSourceFrame(int16_t, PixWorld&) override {}
    void GetOutputFrame(PixWorld&) override {}
    bool IsFieldRendering() override { return false; }
    void GetHostName(Str255 out) override { out[0] = 0; }
    void FetchFrameAt(int32_t, int16_t, PixWorld&) override {}
    // Hands out the address of the member, so a caller can replace the handle that
    // GetSettingsHandle then returns.
    Handle* GetSettingsHandleRef() override { return &mSettings; }
    Handle GetSettingsHandle() override { return mSettings; }
    bool IsSetupCall() override { return false; }
    bool IsRenderCall() override { return false; }
    bool IsIdleCall() override { return false; }
    bool IsTransition() override { return true; }
    HWND GetParentWindow() override { return nullptr; }

private:
    Handle mSettings = nullptr;
};

// The defaults stand for whatever a card statement leaves out: full size, centred.
struct Card {
    bool movie = false;
    std::string file;
    float scale = 100.0f;
    float x = 0.5f, y = 0.5f;
};

// Stops at the first bad line and puts its number in error; name and cards keep what was read
// before it. A text without cards is valid.
bool Parse(const std::string& text, std::string& name, std::vector<Card>& cards, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The cut is made before any word is read, so neither a name nor a file name can contain
        // '#'.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string word;
        // Blank and comment-only lines are skipped but already counted, which keeps error numbers
        // in step with the text.
        if (!(words >> word))
            continue;
        if (word == "name") {
            std::getline(words >> std::ws, name);
            // main reads the file in binary, so a CRLF line still ends in '\r' here; elsewhere the
            // word reads drop it as white space.
            while (!name.empty() && (name.back() == ' ' || name.back() == '\r'))
                name.pop_back();
        } else if (word == "card") {
            Card card;
            std::string kind;
            // The file name is a single word and so cannot contain spaces.
            words >> kind >> card.file;
            card.movie = kind == "movie";
            if ((kind != "still" && kind != "movie") || card.file.empty()) {
                error = "line " + std::to_string(number) + ": card still|movie FILE";
                return false;
            }
            // Options come in any order, and a repeated one overrides the earlier. A bad number
            // falls through to the error: "scale big" is reported as unknown 'scale'.
            while (words >> word) {
                if (word == "scale" && words >> card.scale)
                    continue;
                if (word == "at" && words >> card.x >> card.y)
                    continue;
                error = "line " + std::to_string(number) + ": unknown '" + word + "'";
                return false;
            }
            cards.push_back(card);
        } else {
            error = "line " + std::to_string(number) + ": unknown statement '" + word + "'";
            return false;
        }
    }
    return true;
}

// Builds the effect in memory, one track a card in the order given, and streams it into a handle.
// blob is assigned only at the end, so a false return leaves it as it was.
bool WriteEffect(const std::string& name, const std::vector<Card>& cards, const std::string& folder,
                 std::vector<uint8_t>& blob)
{
    InstallEngineServices();
    WritingHost host;
    // Rect takes top, left, bottom, right, hence height before width.
    host.GetFrameWorld()->SetBounds(Rect{0, 0, kHeight, kWidth});
    Handle data = nullptr;
    {
        // This scope ends the stream and the effect before the handle's bytes are read and
        // disposed of below.
        EffectContext effect(host, false);
        Str255 text;
        CopyCToPascal(text, name.c_str());
        effect.SetName(text);
        for (const Card& card : cards) {
            // The cast is unchecked: it relies on 'shap' yielding an EffectTrack.
            auto* track = static_cast<EffectTrack*>(effect.GetTrackList()->CreateTrack('shap', 0, 1));
            if (track == nullptr)
                return false;
            const FileSpec file((folder + "\\" + card.file).c_str());
            BaseMedia* media = card.movie ? static_cast<BaseMedia*>(new MovieFileMedia(&effect, file, 0, 0))
                                          : new FileBasedMedia(&effect, file, BaseMedia::kStillPicture);
            track->GetChannelList().GetChannel(1)->GetMediaNode()->SetMedia(media);
            KeyFrameList* keys = track->GetKeyFrameList();
            // Without a keyframe the loop below would have nothing to write to, and the card's
            // scale and position would be lost.
            if (keys->Count() == 0)
                keys->ResetToDefault();
            // Keyframes count from 1. Each gets the same values, so the card does not move over
            // time.
            for (int32_t i = 1; i <= keys->Count(); ++i) {
                keys->GetKeyFrame(i)->PutFloatValue(kScaleX, card.scale);
                keys->GetKeyFrame(i)->PutFloatValue(kScaleY, card.scale);
                keys->GetKeyFrame(i)->PutFloatValue(kPositionX, card.x);
                keys->GetKeyFrame(i)->PutFloatValue(kPositionY, card.y);
            }
        }
        StreamOutHandle<BigEndian> out(data, 512);
        EffectContext::Write(out, effect);
        if (out.GetError() != noErr)
            return false;
    }
    if (data == nullptr)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data->data);
    blob.assign(bytes, bytes + GetMemHandleSize(data));
    DisposeMemHandle(data);
    return true;
}

// A 24-bit Targa, rows bottom first, of pixel(x, y) = 0xRRGGBB.
template <class F>
bool WriteTarga(const std::string& path, int width, int height, F pixel)
{
    // Width and height are stored low byte first in two bytes each: 640 is 0x0280, written 0x80,
    // 0x02. Neither may exceed 65535.
    std::vector<uint8_t> t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8),
                              uint8_t(height), uint8_t(height >> 8), 24, 0};
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = pixel(x, y);
            // Low byte first gives the blue, green, red order Targa wants.
            t.insert(t.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)});
        }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(t.data()), std::streamsize(t.size()));
    return bool(out);
}

// Blends each channel separately, from a at t = 0 to b at t = 1, dropping fractions: halfway from
// 0x3070D0 to 0xB8D8F0 is 0x74A4E0. A t far outside 0 to 1 could push a channel out of its byte.
uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    auto c = [&](int shift) {
        return uint32_t(float((a >> shift) & 255) * (1.0f - t) + float((b >> shift) & 255) * t) << shift;
    };
    return c(16) | c(8) | c(0);
}

// A sky over hills for the still, and a ball crossing a night field in 41 numbered frames.
bool PaintPictures(const std::string& folder)
{
    bool ok = WriteTarga(folder + "\\sky.tga", kWidth, kHeight, [](int x, int y) {
        // The edge stays between rows 270 and 390, y growing downwards. Ground above row 330
        // therefore gets a slightly negative t, about -0.39 at row 271, which these colours take
        // without leaving 0 to 255.
        const float hill = 330.0f + 40.0f * std::sin(float(x) / 70.0f) + 20.0f * std::sin(float(x) / 23.0f);
        if (float(y) > hill)
            return Mix(0x3C8C3Cu, 0x1E5A28u, float(y - 330) / 150.0f);
        const float dx = float(x - 500), dy = float(y - 110);
        if (dx * dx + dy * dy < 45.0f * 45.0f)
            return 0xFFE070u;
        return Mix(0x3070D0u, 0xB8D8F0u, float(y) / 360.0f);
    });
    for (int frame = 0; frame <= 40 && ok; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "\\ball%04d.tga", frame + 1);
        // An arc from the left up and down again: frame 0 is centred at (80, 240), frame 20 at
        // (320, 80), frame 40 at (560, 240) or nearly so.
        const float cx = 80.0f + 12.0f * float(frame), cy = 240.0f - 160.0f * std::sin(float(frame) / 40.0f * 3.14159f);
        ok = WriteTarga(folder + name, kWidth, kHeight, [&](int x, int y) {
            const float dx = float(x) - cx, dy = float(y) - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 60.0f)
                return Mix(0xFF6040u, 0x802010u, d / 60.0f);
            // A checkerboard of 40-pixel squares.
            return ((x / 40 + y / 40) % 2 == 0) ? 0x202040u : 0x303058u;
        });
    }
    return ok;
}

}  // namespace

// Exit codes: 0 for success, 1 for a failure while working, 2 for wrong arguments.
int main(int argc, char** argv)
{
    try {
        if (argc == 3 && std::string(argv[1]) == "--pictures")
            return PaintPictures(argv[2]) ? 0 : 1;
        if (argc != 4) {
            std::fprintf(stderr, "usage: MakePictureEffect --pictures FOLDER | DESCRIPTION OUT.zfx FOLDER\n");
            return 2;
        }
        std::ifstream in(argv[1], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string name = "Untitled", error;
        std::vector<Card> cards;
        // Reading through the buffer iterators does not set the stream's fail state, so !in means
        // the file did not open. error is then still empty, which selects "cannot read".
        if (!in || !Parse(text, name, cards, error)) {
            std::fprintf(stderr, "MakePictureEffect: %s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
            return 1;
        }
        std::vector<uint8_t> blob;
        if (!WriteEffect(name, cards, argv[3], blob)) {
            std::fprintf(stderr, "MakePictureEffect: the effect could not be written\n");
            return 1;
        }
        // Opened only once the effect is complete, so an earlier failure leaves an existing output
        // file alone.
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
        return out ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MakePictureEffect: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "MakePictureEffect: failed\n");
        return 1;
    }
}
