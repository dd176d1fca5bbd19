// The About box's modal handler: any left-button release in the thread dismisses it (keys do not),
// and each paint draws the artwork with the product and notice lines centred beneath.
#pragma once
#include "framework/StDialogHandler.h"
#include <cstdint>

class StAboutBoxDialogHandler : public StDialogHandler {
public:
    enum : int32_t { kBoxWidth = 350, kLine1Baseline = 240, kLine2Baseline = 256, kDismissed = 4 };
    enum : int16_t { kTextTraits = 12000 };

    StAboutBoxDialogHandler(int16_t viewResourceId, LCommander* superCommander)
        : StDialogHandler(viewResourceId, superCommander)
    {
    }

    void EventMouseUp(const EventRecord& event) override;
    void EventUpdate(const EventRecord& event) override;

    // The two lines, each a length-prefixed string.
    static void GetProductLine(Str255 line);
    static void GetNoticeLine(Str255 line);
    // Where a line of the given width starts so that it stands centred in the box.
    static int32_t CentredLeft(int32_t width) { return (kBoxWidth - width) / 2; }
};
