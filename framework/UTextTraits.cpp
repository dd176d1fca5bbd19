/*
 * Reads text traits from a resource and applies them to the current port. Loading fills the record
 * with the system traits first and replaces them only after a complete read, so callers get usable
 * values whatever the result.
 */
#include "framework/UTextTraits.h"
#include "framework/LStream.h"
#include "port/LException.h"
#include "port/QuickDraw.h"
#include "port/Resources.h"
#include <cstring>

void UTextTraits::LoadSystemTraits(TextTraitsRecord& traits)
{
    std::memset(&traits, 0, sizeof(traits));
    traits.size = 12;
    traits.justification = teFlushDefault;
    traits.mode = 1;  // srcOr
}

bool UTextTraits::LoadTextTraits(int16_t id, TextTraitsRecord& traits)
{
    LoadSystemTraits(traits);
    if (id == kSystemTextTraits)
        return false;
    Handle resource = LoadMacResource('Txtr', id);
    if (resource == nullptr)
        return false;
    LDataStream stream(resource->data, GetMemHandleSize(resource));
    ReleaseResource(resource);
    // Filled apart from traits, so a record that breaks off midway leaves the system values whole.
    TextTraitsRecord read;
    try {
        read.size = stream.ReadInt16();
        read.style = stream.ReadInt16();
        read.justification = stream.ReadInt16();
        read.mode = stream.ReadInt16();
        read.color.red = uint16_t(stream.ReadInt16());
        read.color.green = uint16_t(stream.ReadInt16());
        read.color.blue = uint16_t(stream.ReadInt16());
        read.fontNumber = stream.ReadInt16();
        read.fontName[0] = 0;
        // The name may be absent: a 16-byte record ends after the font number and keeps an empty
        // name.
        if (!stream.AtEnd())
            stream.ReadPString(read.fontName);
    } catch (const LException&) {
        return false;  // a short record counts as none
    }
    traits = read;
    return true;
}

int16_t UTextTraits::SetPortTextTraits(int16_t id)
{
    TextTraitsRecord traits;
    // The result is not needed, as traits holds the system record when loading answers false.
    LoadTextTraits(id, traits);
    SetPortTextTraits(traits);
    return traits.justification;
}

void UTextTraits::SetPortTextTraits(const TextTraitsRecord& traits)
{
    XGrafPort* port = nullptr;
    GetPort(&port);
    if (port == nullptr)
        return;
    port->TextFace(traits.style);
    port->SetForeColor(&traits.color);
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    port->SetBackColor(&white);
}
