#include "mapping/CurvedFaces.h"

#include "engine/Channel.h"
#include "engine/MetaFrame.h"
#include "shapes/BaseShape.h"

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
        const bool outsideHides = !first->HasTransparency() && !seeThrough && !tilted && !open;
        faces.inside = !(outsideHides && first->IsSwitchedOn());
    }
    faces.outside = first->IsSwitchedOn();
    faces.mode = faces.outside && faces.inside ? 2 : (faces.inside ? 1 : 0);
    return faces;
}
