// Text traits: 'Txtr' resources naming the font, size, style, justification and colour of a
// pane's text. Record (big-endian): size (2), style (2), justification (2: 0 left, 1 centre,
// -1 right), transfer mode (2), colour (3 x 2), font number (2), font name (Str255).
// The port draws with its default font; of a record only the style and the colour take effect,
// with a white background; the justification is for the panes that place their text.
#pragma once
#include "port/MacTypes.h"

enum : int16_t { teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2 };

struct TextTraitsRecord {
    int16_t size;
    int16_t style;
    int16_t justification;
    int16_t mode;
    RGBColor color;
    int16_t fontNumber;
    Str255 fontName;
};

class UTextTraits {
public:
    enum : int16_t { kSystemTextTraits = 0 };
    // The record of resource id; false, with the system record (12 points, plain, left, black),
    // when there is none.
    static bool LoadTextTraits(int16_t id, TextTraitsRecord& traits);
    static void LoadSystemTraits(TextTraitsRecord& traits);
    // Makes the traits the current port's; answers their justification.
    static int16_t SetPortTextTraits(int16_t id);
    static void SetPortTextTraits(const TextTraitsRecord& traits);
};
