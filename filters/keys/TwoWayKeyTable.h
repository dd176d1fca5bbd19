// The two way key: the RGB linear color key, except that a pixel closer to the keep colour than
// 3 x Keep Similarity is pushed that much farther from the key colour before its factor is read,
// so colours near the keep colour survive the key.
#pragma once
#include <cstdint>

class ColorKeyTable;
class Host;
class PixWorld;

class TwoWayKeyTable {
public:
    // Both tables on the heap; ok is false when either cannot be had.
    TwoWayKeyTable(float similarity, float keepSimilarity, float softness, uint32_t keyColour, uint32_t keepColour);
    ~TwoWayKeyTable();
    TwoWayKeyTable(const TwoWayKeyTable&) = delete;
    TwoWayKeyTable& operator=(const TwoWayKeyTable&) = delete;

    // The factor 0..255 of a pixel; only while ok.
    int32_t PixelAlpha(const uint32_t* pixel) const;
    void KeySpan(const uint32_t* source, uint32_t* destination, int32_t n) const;
    void operator()(const uint32_t* source, uint32_t* destination, int32_t n) const
    {
        KeySpan(source, destination, n);
    }

    ColorKeyTable* keyTable;
    ColorKeyTable* keepTable;
    bool ok;
    int32_t keepThreshold;  // 0 .. 765
};

// When the tables or the row groups cannot be had the host's out-of-memory alert is shown, the
// destination is left as it was and the answer is false.
bool TwoWayKeyRows(Host* host, PixWorld* source, PixWorld* destination, float similarity, float keepSimilarity,
                   float softness, uint32_t keyColour, uint32_t keepColour, float left, float top, float right,
                   float bottom, uint8_t region, uint8_t elsewhereTransparent);
