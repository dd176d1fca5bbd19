// A stand-in for the QuickTime Media Layer client library: the entry points the engine binds,
// over the small movie and picture files described in ToyQuickTimeFiles.h, with a call log and
// calls that can be made to fail, for tests. Every record handed out is checked when it comes back.
#include "port/MacTypes.h"
#include "sdk/quicktime/QuickTimeClient.h"
#include "testhosts/quicktime/ToyQuickTimeFiles.h"

#include <windows.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#define QT_EXPORT extern "C" __declspec(dllexport)

// Held by value inside its track record, so a Media handed out points into the track and ends with
// it.
struct QTMediaRecord {
    OSType type;
};
// Made by NewMovieFromFile and deleted by DisposeMovie together with the movie; gTracks holds the
// same pointer so that a Track can be checked without its movie.
struct QTTrackRecord {
    QTMediaRecord media;
    bool enabled;
};
// Filled from the file by NewMovieFromFile. The setters change only these fields; MoviesTask is
// what turns them into pixels.
struct QTMovieRecord {
    TimeScale scale;
    TimeValue duration;
    QTRect box;
    std::vector<QTTrackRecord*> tracks;
    // Borrowed, not owned: DisposeGWorld sets it back to null in each movie that still points at
    // the world.
    GWorldPtr gworld = nullptr;
    TimeValue time = 0;
    bool active = false;
};
// Describes pixels owned by the caller of NewGWorldFromPtr. base is the pixel at (bounds.left,
// bounds.top), which need not be (0, 0).
struct QTGWorldRecord {
    QTRect bounds;
    uint8_t* base;
    int32_t rowBytes;
};
struct QTComponentRecord {
    QTRect bounds;
    uint32_t flags;
    uint32_t seed;
    GWorldPtr gworld = nullptr;
};

namespace {

// Each QT_EXPORT function holds this for its whole run. The helpers in this namespace take no lock
// themselves and count on their caller's.
std::recursive_mutex gLock;
// The answer of the last call that went through Finish; GetMoviesError reads it without clearing
// it.
OSErr gError = noErr;
std::vector<std::string> gLog;
// Codes to force, by the name of the call. An entry stays in force for repeated calls until
// QTStandIn_FailCall removes it.
std::map<std::string, OSErr> gFailures;
// The content of each open movie file, read once by OpenMovieFile, so NewMovieFromFile parses
// memory and no file handle stays open.
std::map<int16_t, std::vector<uint8_t>> gOpenFiles;
int16_t gNextRefNum = 1;
// The live records. A pointer from a caller is looked up here by its value before it is followed,
// so a null or disposed one is answered with an error instead of being read.
std::set<QTMovieRecord*> gMovies;
std::set<QTTrackRecord*> gTracks;
std::set<QTGWorldRecord*> gWorlds;
std::set<QTComponentRecord*> gImporters;
bool gInitialized = false;
int gEntered = 0;

// The calls the log keeps.
const size_t kLogLines = 1 << 16;

// The largest file the stand-in reads: its files are a few dozen bytes.
const size_t kLargestFile = 1 << 16;

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format text.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    char text[160];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 159 characters and its terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // A long run (a fuzz loop's million files) keeps only the latest calls: the log must not grow
    // without bound, and a test reads a few dozen lines after clearing it.
    if (gLog.size() >= kLogLines)
        gLog.erase(gLog.begin(), gLog.begin() + kLogLines / 2);
    gLog.push_back(text);
}

// The call's own result, or the failure a test asked for.
OSErr Finish(const char* call, OSErr result)
{
    // A forced code replaces only the answer. Whatever the call did before it got here stays done,
    // so a call that must leave nothing behind has to look in gFailures earlier, as
    // NewGWorldFromPtr does.
    auto failure = gFailures.find(call);
    gError = failure != gFailures.end() ? failure->second : result;
    return gError;
}

uint32_t BE32(const uint8_t* p)
{
    // Each byte is widened before its shift, so a first byte of 0x80 or more does not run into the
    // sign bit of an int. 5A 51 54 4D gives 0x5A51544D, the movie magic.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int16_t BE16(const uint8_t* p)
{
    // Going through uint16_t keeps the sign: FF F6 becomes 0xFFF6 and then -10, so boxes may have
    // negative edges.
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

QTRect ReadRect(const uint8_t* p)
{
    return QTRect{BE16(p), BE16(p + 2), BE16(p + 4), BE16(p + 6)};
}

// The whole file, or false when it is missing, empty or too large.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // The size is checked before the buffer is made, so an oversized file costs no memory.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= LONGLONG(kLargestFile);
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD got = 0;
        // A short read counts as a failure; the parsers may then take bytes.size() as the true
        // length of the file.
        ok = ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size();
    }
    CloseHandle(file);
    return ok;
}

// The name is a Pascal string: its first byte is the length and no terminator is needed. It holds
// the whole path; vRefNum and parID play no part.
std::string SpecPath(const FSSpec* spec)
{
    return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
}

// Fills the part of area that lies inside the world, asking pixel for each colour. Coordinates
// given to pixel count from area's own corner, not from the clipped one, so clipping never shifts
// the pattern: with area.left -10 and a world starting at 0, the first column drawn gets x = 10.
void Paint(QTGWorldRecord* world, const QTRect& area, uint32_t (*pixel)(int x, int y, uint32_t key), uint32_t key)
{
    // The overlap of the two rectangles. When they do not meet, bottom is not above top or right
    // not above left, and the loops write nothing.
    const int top = area.top > world->bounds.top ? area.top : world->bounds.top;
    const int bottom = area.bottom < world->bounds.bottom ? area.bottom : world->bounds.bottom;
    const int left = area.left > world->bounds.left ? area.left : world->bounds.left;
    const int right = area.right < world->bounds.right ? area.right : world->bounds.right;
    for (int v = top; v < bottom; ++v) {
        // Rows count from the world's own top: with bounds.top 10, v = 12 starts 2 * rowBytes
        // after base.
        uint8_t* row = world->base + ptrdiff_t(v - world->bounds.top) * world->rowBytes;
        for (int h = left; h < right; ++h) {
            const uint32_t value = pixel(h - area.left, v - area.top, key);
            // Copied bytewise because base and rowBytes need not be multiples of 4. On a
            // little-endian machine the bytes land as blue, green, red, alpha, the order of
            // k32BGRAPixelFormat.
            std::memcpy(row + size_t(h - world->bounds.left) * 4, &value, 4);
        }
    }
}

// The unsigned sums wrap harmlessly before the mask. At x = 100, y = 60, t = 40: blue is 340 & 255
// = 84, green 310 & 255 = 54, red 162, so the pixel is 0xFFA23654.
uint32_t MoviePixel(int x, int y, uint32_t t)
{
    const uint32_t blue = (3u * uint32_t(x) + t) & 255, green = (5u * uint32_t(y) + (t >> 2)) & 255;
    const uint32_t red = (uint32_t(x) + uint32_t(y) + (t >> 4)) & 255;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// The seed's low byte shifts blue and the next one green. At x = 5, y = 3 with seed 0x0201: blue
// is 6, green 5, red 5 ^ 3 = 6, so the pixel is 0xFF060506.
uint32_t PicturePixel(int x, int y, uint32_t seed)
{
    const uint32_t blue = (uint32_t(x) + seed) & 255, green = (uint32_t(y) + (seed >> 8)) & 255;
    const uint32_t red = (uint32_t(x) ^ uint32_t(y)) & 255;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// Null answers false as well, since only records made with new enter the set.
bool LiveMovie(Movie movie)
{
    return gMovies.count(movie) != 0;
}

}  // namespace

// Test controls.
QT_EXPORT void QTStandIn_FailCall(const char* name, OSErr code)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    // A null name lifts all forced failures, noErr lifts one. A stored code is therefore never
    // noErr, and finding an entry is enough to know that the call must fail.
    if (name == nullptr)
        gFailures.clear();
    else if (code == noErr)
        gFailures.erase(name);
    else
        gFailures[name] = code;
}

// Copies the log out, one call per line, cut to size with its terminator. The answer is the full
// length without the terminator, so a caller can ask with null first and then bring length + 1
// bytes. "EnterMovies" and "DisposeMovie" make 12 + 13 = 25; with size 10, 9 characters are copied
// and the answer is still 25.
QT_EXPORT int32_t QTStandIn_GetLog(char* out, int32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    std::string text;
    for (const std::string& line : gLog)
        text += line + "\n";
    if (out != nullptr && size > 0) {
        const size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    }
    return int32_t(text.size());
}

QT_EXPORT void QTStandIn_ClearLog()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    gLog.clear();
}

// Movies, importers, worlds and open movie files not yet given back.
QT_EXPORT int32_t QTStandIn_LiveObjects()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    // Tracks are left out because they come and go with their movie.
    return int32_t(gMovies.size() + gImporters.size() + gWorlds.size() + gOpenFiles.size());
}

// The library itself.
QT_EXPORT OSErr InitializeQTML(int32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("InitializeQTML(%ld)", long(flags));
    gInitialized = true;
    return Finish("InitializeQTML", noErr);
}

QT_EXPORT void TerminateQTML()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("TerminateQTML");
    gInitialized = false;
}

QT_EXPORT OSErr EnterMovies()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("EnterMovies");
    // Refused while the library is not initialized, which includes the time after TerminateQTML.
    // The count below goes by the final answer, so a forced failure does not count as an entry.
    OSErr result = Finish("EnterMovies", gInitialized ? OSErr(noErr) : OSErr(unimpErr));
    if (result == noErr)
        ++gEntered;
    return result;
}

QT_EXPORT void ExitMovies()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("ExitMovies");
    if (gEntered > 0)
        --gEntered;
}

QT_EXPORT OSErr GetMoviesError()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    return gError;
}

QT_EXPORT OSErr FSMakeFSSpec(int16_t vRefNum, int32_t dirID, ConstStr255Param name, FSSpec* spec)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (spec == nullptr || name == nullptr)
        return Finish("FSMakeFSSpec", paramErr);
    spec->vRefNum = vRefNum;
    spec->parID = dirID;
    // Copies the length byte and that many characters, 256 bytes at most.
    std::memcpy(spec->name, name, size_t(name[0]) + 1);
    const std::string path = SpecPath(spec);
    // The spec is already filled in here, so the caller has it even when the answer is -43, file
    // not found.
    return Finish("FSMakeFSSpec", GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? OSErr(-43) : OSErr(noErr));
}

QT_EXPORT OSErr OpenMovieFile(const FSSpec* file, int16_t* refNum, int8_t permission)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("OpenMovieFile(%d)", int(permission));
    std::vector<uint8_t> bytes;
    if (file == nullptr || refNum == nullptr)
        return Finish("OpenMovieFile", paramErr);
    if (!ReadWholeFile(SpecPath(file).c_str(), bytes))
        return Finish("OpenMovieFile", -43);
    // Numbers run from 1 to 32767 and then start at 1 again, so zero and negative values never
    // name an open file.
    const int16_t ref = gNextRefNum++;
    if (gNextRefNum <= 0)
        gNextRefNum = 1;
    gOpenFiles[ref] = bytes;
    *refNum = ref;
    return Finish("OpenMovieFile", noErr);
}

QT_EXPORT OSErr CloseMovieFile(int16_t refNum)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("CloseMovieFile");
    // erase answers how many entries went, so closing the same number twice is an error. Movies
    // made from the file live on, as they keep nothing of its bytes.
    return Finish("CloseMovieFile", gOpenFiles.erase(refNum) != 0 ? OSErr(noErr) : OSErr(toyqt::kInvalidObjectErr));
}

QT_EXPORT OSErr NewMovieFromFile(Movie* movie, int16_t refNum, int16_t*, StringPtr, int16_t flags, Boolean*)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("NewMovieFromFile(%d)", int(flags));
    if (movie == nullptr)
        return Finish("NewMovieFromFile", paramErr);
    *movie = nullptr;
    auto file = gOpenFiles.find(refNum);
    if (file == gOpenFiles.end())
        return Finish("NewMovieFromFile", toyqt::kInvalidObjectErr);
    const std::vector<uint8_t>& b = file->second;
    // The fixed part is 22 bytes: magic 4, time scale 4, duration 4, box 8, track count 2. The
    // size is tested first so that the magic is not read from a shorter file.
    if (b.size() < 22 || BE32(b.data()) != toyqt::kMovieMagic)
        return Finish("NewMovieFromFile", toyqt::kNotAMovieErr);
    const int16_t count = BE16(&b[20]);
    // Two tracks need 22 + 2 * 4 = 30 bytes; more than needed is accepted. The sign is tested
    // before count is turned into a size_t, where a negative value would become huge.
    if (count < 0 || count > toyqt::kMaxTracks || b.size() < 22 + size_t(count) * 4)
        return Finish("NewMovieFromFile", toyqt::kNotAMovieErr);
    QTMovieRecord* made = new QTMovieRecord;
    made->scale = TimeScale(BE32(&b[4]));
    made->duration = TimeValue(BE32(&b[8]));
    made->box = ReadRect(&b[12]);
    made->active = (flags & newMovieActive) != 0;
    for (int16_t i = 0; i < count; ++i) {
        // Tracks start enabled. The type of track i is at 22 + 4 * i, so the second one is read
        // from byte 26.
        QTTrackRecord* track = new QTTrackRecord{{BE32(&b[22 + size_t(i) * 4])}, true};
        made->tracks.push_back(track);
        gTracks.insert(track);
    }
    gMovies.insert(made);
    *movie = made;
    return Finish("NewMovieFromFile", noErr);
}

QT_EXPORT void DisposeMovie(Movie movie)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("DisposeMovie");
    if (!LiveMovie(movie)) {
        Finish("DisposeMovie", toyqt::kInvalidObjectErr);
        return;
    }
    // Each track leaves gTracks before it is deleted, so a Track or Media the caller still holds
    // is refused from now on.
    for (QTTrackRecord* track : movie->tracks) {
        gTracks.erase(track);
        delete track;
    }
    gMovies.erase(movie);
    delete movie;
    Finish("DisposeMovie", noErr);
}

// Zero also stands for a dead movie; GetMoviesError, asked right after, tells that from a zero in
// the file. The same goes for GetMovieDuration and GetMovieTrackCount.
QT_EXPORT TimeScale GetMovieTimeScale(Movie movie)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (!LiveMovie(movie)) {
        Finish("GetMovieTimeScale", toyqt::kInvalidObjectErr);
        return 0;
    }
    Finish("GetMovieTimeScale", noErr);
    return movie->scale;
}

QT_EXPORT TimeValue GetMovieDuration(Movie movie)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (!LiveMovie(movie)) {
        Finish("GetMovieDuration", toyqt::kInvalidObjectErr);
        return 0;
    }
    Finish("GetMovieDuration", noErr);
    return movie->duration;
}

QT_EXPORT int32_t GetMovieTrackCount(Movie movie)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (!LiveMovie(movie)) {
        Finish("GetMovieTrackCount", toyqt::kInvalidObjectErr);
        return 0;
    }
    Finish("GetMovieTrackCount", noErr);
    return int32_t(movie->tracks.size());
}

// Tracks are numbered from 1: index 1 answers tracks[0], and 0 or count + 1 is refused.
QT_EXPORT Track GetMovieIndTrack(Movie movie, int32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (!LiveMovie(movie) || index < 1 || size_t(index) > movie->tracks.size()) {
        Finish("GetMovieIndTrack", toyqt::kInvalidObjectErr);
        return nullptr;
    }
    Finish("GetMovieIndTrack", noErr);
    return movie->tracks[size_t(index - 1)];
}

QT_EXPORT Media GetTrackMedia(Track track)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (gTracks.count(track) == 0) {
        Finish("GetTrackMedia", toyqt::kInvalidObjectErr);
        return nullptr;
    }
    Finish("GetTrackMedia", noErr);
    return &track->media;
}

QT_EXPORT void GetMediaHandlerDescription(Media media, OSType* mediaType, StringPtr creatorName, OSType* manufacturer)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    bool known = false;
    // There is no set of media, so the address is compared with that of the media inside each live
    // track. media is not followed until a match is found.
    for (QTTrackRecord* track : gTracks)
        known = known || &track->media == media;
    if (!known) {
        Finish("GetMediaHandlerDescription", toyqt::kInvalidObjectErr);
        return;
    }
    // Each output is optional and may be null.
    if (mediaType != nullptr)
        *mediaType = media->type;
    // A zero length byte makes an empty Pascal string.
    if (creatorName != nullptr)
        creatorName[0] = 0;
    if (manufacturer != nullptr)
        *manufacturer = 0;
    Finish("GetMediaHandlerDescription", noErr);
}

QT_EXPORT void GetMovieBox(Movie movie, QTRect* box)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("GetMovieBox");
    if (!LiveMovie(movie) || box == nullptr) {
        Finish("GetMovieBox", toyqt::kInvalidObjectErr);
        return;
    }
    *box = movie->box;
    Finish("GetMovieBox", noErr);
}

// Moves where MoviesTask paints and how much of it. Nothing is scaled: the pattern starts at the
// new top left corner, and a larger box shows more of it.
QT_EXPORT void SetMovieBox(Movie movie, const QTRect* box)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    // The log line reads the box's fields, so a null box goes unlogged and is refused below.
    if (box != nullptr)
        Log("SetMovieBox(%d,%d,%d,%d)", box->top, box->left, box->bottom, box->right);
    if (!LiveMovie(movie) || box == nullptr) {
        Finish("SetMovieBox", toyqt::kInvalidObjectErr);
        return;
    }
    movie->box = *box;
    Finish("SetMovieBox", noErr);
}

QT_EXPORT void SetMovieActive(Movie movie, Boolean active)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("SetMovieActive(%d)", int(active));
    if (!LiveMovie(movie)) {
        Finish("SetMovieActive", toyqt::kInvalidObjectErr);
        return;
    }
    movie->active = active != 0;
    Finish("SetMovieActive", noErr);
}

QT_EXPORT void SetTrackEnabled(Track track, Boolean enabled)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (gTracks.count(track) == 0) {
        // The type of a dead track cannot be read, so the log shows a question mark in its place.
        Log("SetTrackEnabled(?,%d)", int(enabled));
        Finish("SetTrackEnabled", toyqt::kInvalidObjectErr);
        return;
    }
    const OSType t = track->media.type;
    // Taken apart from the high byte down, so the log shows the type as text: 0x76696465 appears
    // as vide.
    Log("SetTrackEnabled(%c%c%c%c,%d)", char(t >> 24), char(t >> 16), char(t >> 8), char(t), int(enabled));
    track->enabled = enabled != 0;
    Finish("SetTrackEnabled", noErr);
}

QT_EXPORT void SetMovieGWorld(Movie movie, CGrafPtr port, GDHandle)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("SetMovieGWorld");
    // A null port is accepted and detaches the movie from its world.
    if (!LiveMovie(movie) || (port != nullptr && gWorlds.count(port) == 0)) {
        Finish("SetMovieGWorld", toyqt::kInvalidObjectErr);
        return;
    }
    movie->gworld = port;
    Finish("SetMovieGWorld", noErr);
}

QT_EXPORT void SetMovieTimeValue(Movie movie, TimeValue time)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("SetMovieTimeValue(%ld)", long(time));
    if (!LiveMovie(movie)) {
        Finish("SetMovieTimeValue", toyqt::kInvalidObjectErr);
        return;
    }
    // Stored as given, not held to the duration. The picture changes only at the next MoviesTask.
    movie->time = time;
    Finish("SetMovieTimeValue", noErr);
}

QT_EXPORT void MoviesTask(Movie movie, int32_t)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("MoviesTask");
    if (!LiveMovie(movie)) {
        Finish("MoviesTask", toyqt::kInvalidObjectErr);
        return;
    }
    // One enabled picture track is enough, and several still give a single frame.
    bool picture = false;
    for (QTTrackRecord* track : movie->tracks)
        picture = picture || (track->enabled && (track->media.type == kVideoMediaType ||
                                                 track->media.type == kMPEGVideoMediaType));
    // An inactive movie, one without a world or one without an enabled picture track paints
    // nothing, yet the call succeeds. So the world, the active state and the time must be set
    // before this call for a frame to appear.
    if (movie->active && picture && movie->gworld != nullptr && gWorlds.count(movie->gworld) != 0)
        Paint(movie->gworld, movie->box, MoviePixel, uint32_t(movie->time));
    Finish("MoviesTask", noErr);
}

QT_EXPORT OSErr GetGraphicsImporterForFile(const FSSpec* file, ComponentInstance* importer)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("GetGraphicsImporterForFile");
    if (file == nullptr || importer == nullptr)
        return Finish("GetGraphicsImporterForFile", paramErr);
    *importer = nullptr;
    std::vector<uint8_t> b;
    if (!ReadWholeFile(SpecPath(file).c_str(), b))
        return Finish("GetGraphicsImporterForFile", -43);
    // The picture file's fields take 20 bytes: magic 4, bounds 8, flags 4, seed 4.
    if (b.size() < 20 || BE32(b.data()) != toyqt::kPictureMagic)
        return Finish("GetGraphicsImporterForFile", toyqt::kBadPictureErr);
    QTComponentRecord* made = new QTComponentRecord{ReadRect(&b[4]), BE32(&b[12]), BE32(&b[16])};
    gImporters.insert(made);
    *importer = made;
    // The importer is stored before the code is answered. A caller that goes by -9995 alone and
    // does not close it leaves it counted in QTStandIn_LiveObjects.
    return Finish("GetGraphicsImporterForFile", (made->flags & toyqt::kAnswerSuccessCode) ? OSErr(-9995) : OSErr(noErr));
}

QT_EXPORT ComponentResult GraphicsImportGetBoundsRect(GraphicsImportComponent importer, QTRect* bounds)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (gImporters.count(importer) == 0 || bounds == nullptr)
        return Finish("GraphicsImportGetBoundsRect", toyqt::kInvalidObjectErr);
    *bounds = importer->bounds;
    return Finish("GraphicsImportGetBoundsRect", noErr);
}

QT_EXPORT ComponentResult GraphicsImportSetGWorld(GraphicsImportComponent importer, CGrafPtr port, GDHandle)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("GraphicsImportSetGWorld");
    // As with a movie, null detaches the importer from its world.
    if (gImporters.count(importer) == 0 || (port != nullptr && gWorlds.count(port) == 0))
        return Finish("GraphicsImportSetGWorld", toyqt::kInvalidObjectErr);
    importer->gworld = port;
    return Finish("GraphicsImportSetGWorld", noErr);
}

QT_EXPORT ComponentResult GraphicsImportDraw(GraphicsImportComponent importer)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("GraphicsImportDraw");
    // Unlike MoviesTask, drawing without a world is an error here.
    if (gImporters.count(importer) == 0 || importer->gworld == nullptr || gWorlds.count(importer->gworld) == 0)
        return Finish("GraphicsImportDraw", toyqt::kInvalidObjectErr);
    // Tested before painting, so a picture that fails leaves the world's pixels as they were.
    if (importer->flags & toyqt::kDrawFails)
        return Finish("GraphicsImportDraw", toyqt::kBadPictureErr);
    Paint(importer->gworld, importer->bounds, PicturePixel, importer->seed);
    return Finish("GraphicsImportDraw", noErr);
}

QT_EXPORT OSErr CloseComponent(ComponentInstance importer)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("CloseComponent");
    // Taking the pointer out of the set is also the check: an unknown or already closed importer
    // never reaches the delete.
    if (gImporters.erase(importer) == 0)
        return Finish("CloseComponent", toyqt::kInvalidObjectErr);
    delete importer;
    return Finish("CloseComponent", noErr);
}

QT_EXPORT OSErr NewGWorldFromPtr(GWorldPtr* world, uint32_t pixelFormat, const QTRect* bounds, CTabHandle, GDHandle,
                                 GWorldFlags, Ptr base, int32_t rowBytes)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("NewGWorldFromPtr(%d)", int(rowBytes));
    if (world == nullptr)
        return Finish("NewGWorldFromPtr", paramErr);
    *world = nullptr;
    // A row must hold the full width, 4 bytes a pixel: 100 columns need rowBytes of at least 400.
    // More is allowed as padding, and a height of zero is accepted.
    if (pixelFormat != k32BGRAPixelFormat || bounds == nullptr || base == nullptr ||
        int32_t(bounds->right - bounds->left) * 4 > rowBytes || bounds->bottom < bounds->top)
        return Finish("NewGWorldFromPtr", paramErr);
    // Looked up before a record is made, so a forced failure leaves the world null and nothing
    // live. Finish swaps the noErr for the stored code.
    if (gFailures.count("NewGWorldFromPtr") != 0)
        return Finish("NewGWorldFromPtr", noErr);
    // The caller's memory is used in place, not copied, so it has to outlive each draw into this
    // world.
    QTGWorldRecord* made = new QTGWorldRecord{*bounds, reinterpret_cast<uint8_t*>(base), rowBytes};
    gWorlds.insert(made);
    *world = made;
    return Finish("NewGWorldFromPtr", noErr);
}

QT_EXPORT void DisposeGWorld(GWorldPtr world)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Log("DisposeGWorld");
    if (gWorlds.erase(world) == 0) {
        Finish("DisposeGWorld", toyqt::kInvalidObjectErr);
        return;
    }
    // Movies and importers still pointing here are detached before the record goes. MoviesTask
    // then paints nothing and GraphicsImportDraw answers an error.
    for (QTMovieRecord* movie : gMovies)
        if (movie->gworld == world)
            movie->gworld = nullptr;
    for (QTComponentRecord* importer : gImporters)
        if (importer->gworld == world)
            importer->gworld = nullptr;
    // Only the record is freed; the pixels stay with the caller.
    delete world;
    Finish("DisposeGWorld", noErr);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
