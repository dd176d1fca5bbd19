// The SWF movie output: an uncompressed version 3 file at 12 frames per second, one DefineShape2
// per filled region or stroke, placed at a depth equal to its id; each frame removes the previous
// frame's objects.
#pragma once
#include "vector3d/BitBuffer.h"
#include "vector3d/VectorDevice.h"

#include <cstdint>
#include <cstdio>
#include <vector>

struct SwfShape {
    uint8_t isStroke = 0;
    uint8_t isFill = 0;
    float lineWidth = 0.0f;
    RgbColor fillColour = RgbColor{128, 128, 128};
    RgbColor lineColour = RgbColor{128, 128, 128};
    std::vector<Vec2> points;
};

class SwfDevice : public VectorDevice {
public:
    // Creates the file in binary write mode and writes the prologue; the scale is always 1 and the
    // four integers are not used. IsOpen tells whether the file was created.
    SwfDevice(const char* path, float scale, int32_t unused1, int32_t unused2, int32_t unused3, int32_t unused4);
    // Writes to a stream that is already open; the device closes it.
    explicit SwfDevice(std::FILE* stream);
    // Finishes the file when Close was not called.
    ~SwfDevice() override;

    SwfDevice(const SwfDevice&) = delete;
    SwfDevice& operator=(const SwfDevice&) = delete;

    bool IsOpen() const { return open; }
    // The frame size in pixels, stored before each frame is drawn.
    void SetFrameSize(int32_t width, int32_t height);

    // Queues a stroke shape: nothing for fewer than 2 points or a width of 0; a negative width is
    // written as 0.
    void DrawStroke(const Stroke& stroke) override;
    // Queues a fill shape: nothing for fewer than 3 vertices.
    void FillPolygon(const MapCell& region, RgbColor colour) override;

    // Writes the queued shapes as one movie frame (all fills below all strokes) and empties the
    // queue.
    void WriteFrame();
    // Writes the End tag, patches the header and closes the file. False without a stream, after a
    // write error or when the movie ran out of 16-bit ids, depths or frames; the stream is closed
    // in every case.
    bool Close() override;

    int32_t FrameCount() const { return frameCount; }
    int32_t LastCharacterId() const { return lastCharacterId; }

private:
    void WritePrologue(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, uint32_t frames);
    void WriteShape(const SwfShape& shape, BitBuffer& frame);

    std::FILE* stream = nullptr;
    bool open = false;
    float scale = 1.0f;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t lastCharacterId = 0;
    int32_t previousFirstDepth = 0;
    int32_t previousEndDepth = 0;
    int32_t frameCount = 0;
    // Set when ids, depths or the frame count would pass 65535.
    bool exhausted = false;
    std::vector<SwfShape*> queue;
    int32_t penX = 0;
    int32_t penY = 0;
    int32_t boundsXMin = 0, boundsXMax = 0, boundsYMin = 0, boundsYMax = 0;
    bool boundsValid = false;
};

// Writes a RECT: Nbits 31 when forced, else the smallest that holds the four values.
void WriteRect(BitBuffer& out, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, bool forced);
// Short form when the length fits in 6 bits and no long form is forced.
void WriteTagHeader(BitBuffer& out, uint32_t code, uint32_t length, bool forceLong);
