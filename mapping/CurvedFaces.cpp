/*
 * Decides from a shape's channels and wrap values which sides of a curved surface need drawing,
 * then gets those sides' images ready. The choice is a plain value made first; the image holder
 * takes it, renders the chosen channels' tracks, turns the images in place and exposes them until
 * it is destroyed. In single-face mode both sides share channel 1, so its refresh, turn and
 * release must each happen just once.
 */
#include "mapping/CurvedFaces.h"

#include "engine/Channel.h"
#include "engine/MetaFrame.h"
#include "shapes/BaseShape.h"

namespace {

// Turns a channel's own image by the channel's orientation (1, 2, 3; others leave it).
void Orient(Channel& channel)
{
    // Only the low byte counts: 0x0102 turns the image as 2 does.
    const int16_t how = int16_t(channel.GetOrientation() & 0xFF);
    if (how >= 1 && how <= 3)
        channel.GetImage().Flip(how);
}

}  // namespace

CurvedFaces ChooseCurvedFaces(BaseShape& shape, int32_t wrapParam, bool tilted)
{
    CurvedFaces faces;
    MetaFrame* values = shape.GetMetaFrame();
    Channel* first = shape.GetChannel(1);
    Channel* second = shape.IsSingleFace() ? first : shape.GetChannel(2);
    if (values == nullptr || first == nullptr)
        return faces;
    // Exact comparisons: only the values themselves close and fill the surface.
    const bool seeThrough = !(values->GetFloatValue(3) == 100.0f && values->GetFloatValue(45) == 100.0f);
    const bool open = values->GetFloatValue(wrapParam) != 100.0f;
    if (second != nullptr && second->IsSwitchedOn()) {
        // The inside is dropped only if every condition holds, the outside channel being on
        // included; a wrap of 99.9 already keeps it.
        const bool outsideHides = !first->HasTransparency() && !seeThrough && !tilted && !open;
        faces.inside = !(outsideHides && first->IsSwitchedOn());
    }
    faces.outside = first->IsSwitchedOn();
    faces.mode = faces.outside && faces.inside ? 2 : (faces.inside ? 1 : 0);
    return faces;
}

CurvedFaceImages::CurvedFaceImages(BaseShape& shape, const CurvedFaces& faces)
    : first(shape.GetChannel(1)), second(shape.IsSingleFace() ? first : shape.GetChannel(2))
{
    // This and the later early returns leave both image pointers null, even if the other face was
    // ready.
    if ((faces.outside && first == nullptr) || (faces.inside && second == nullptr))
        return;
    PixWorld* front = nullptr;
    PixWorld* back = nullptr;
    if (faces.outside) {
        first->RenderTracks();
        if (!first->GetImage().HasPixels())
            return;
        Orient(*first);
        front = &first->GetImage();
    }
    if (faces.inside) {
        // In single-face mode the inside is channel 1's image, refreshed and turned above.
        if (second != first)
            second->RenderTracks();
        else if (!faces.outside)
            first->RenderTracks();
        if (!second->GetImage().HasPixels())
            return;
        // A second Flip on the shared image would turn it twice.
        if (second != first || !faces.outside)
            Orient(*second);
        back = &second->GetImage();
    }
    // A lone chosen face fills both pointers.
    outside = front ? front : back;
    inside = back ? back : front;
}

CurvedFaceImages::~CurvedFaceImages()
{
    // Both channels are released, even one whose face was not chosen.
    if (first != nullptr)
        first->ReleasePixelsUnlessKept();
    if (second != nullptr && second != first)
        second->ReleasePixelsUnlessKept();
}
