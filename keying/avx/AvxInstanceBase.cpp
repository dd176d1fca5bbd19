/*
 * Gives the keying instances their common parts: declaring parameters, finding a row's pixels,
 * copying an input, and turning host values into usable numbers. Group has to run before the
 * parameters that belong to it, because the other declarations attach to the group it stored last.
 * A pass asks RowOf for each row afresh, then steps through the pixels by the step it got back.
 */
#include "keying/avx/AvxInstanceBase.h"

#include <cmath>

namespace keying {
namespace avx {

void AvxInstanceBase::Group(const char* name, const char* id)
{
    mGroup = AddParameter(avxPGroup::New(name, id, 0), nullptr);
}

void AvxInstanceBase::Number(const char* name, const char* id, double* field, double minimum, double maximum)
{
    // The 8 is the byte size of the double behind `field`, as 4, 1 and 24 are for the fields of
    // List, Boolean and Colour; change a field's type and its size together.
    AddParameter(avxPNumber::New(name, id, field, 8, minimum, maximum, 0.1, 0, 1), mGroup);
}

void AvxInstanceBase::List(const char* name, const char* id, int32_t* field, const char* const* items)
{
    AddParameter(avxPList::New(name, id, field, 4, items, 1), mGroup);
}

void AvxInstanceBase::Boolean(const char* name, const char* id, uint8_t* field)
{
    AddParameter(avxPBoolean::New(name, id, field, 1), mGroup);
}

void AvxInstanceBase::Colour(const char* name, const char* id, double* field)
{
    AddParameter(avxPColorRGB::New(name, id, field, 24), mGroup);
}

bool AvxInstanceBase::RowOf(avxImage* image, int32_t x, int32_t y, ImageRow& row)
{
    if (image == nullptr)
        return false;
    row.pixel = image->GetPixelPtr(x, y, 0);
    row.step = image->GetPixelDelta(0);
    return row.pixel != nullptr && row.step != 0;
}

bool AvxInstanceBase::CopyPass(int32_t input, const avxRect& rect)
{
    avxImage* in = Input(input);
    avxImage* out = Output();
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        ImageRow s, d;
        // A missing image or row ends the whole pass with true, so false keeps meaning that the
        // host asked to stop.
        if (!RowOf(in, rect.left, y, s) || !RowOf(out, rect.left, y, d))
            return true;  // nothing there to copy
        for (int32_t x = rect.left; x <= rect.right; ++x) {
            d.pixel[0] = s.pixel[0];
            d.pixel[1] = s.pixel[1];
            d.pixel[2] = s.pixel[2];
            d.pixel[3] = s.pixel[3];
            s.pixel += s.step;
            d.pixel += d.step;
        }
        if (AbortRequested())
            return false;
    }
    return true;
}

double Limited(double value, double minimum, double maximum, double fallback)
{
    // Comes first because a NaN fails both comparisons below and would pass through unlimited;
    // infinities take the fallback too, not the nearer limit.
    if (!std::isfinite(value))
        return fallback;
    return value < minimum ? minimum : (value > maximum ? maximum : value);
}

int DominantChannel(const double colour[3])
{
    if (colour[2] > colour[0] && colour[2] > colour[1])
        return 2;
    if (colour[1] > colour[0] && colour[1] > colour[2])
        return 1;
    return 0;
}

// With video levels 1.0 gives int(235.5) - 16 = 219 and 0.5 gives int(126.0) - 16 = 110; without
// them 0.5 gives int(127.5) = 127.
int BackingLevel(double component, bool ccir)
{
    const double c = Limited(component, 0, 1, 0);
    // With video levels the pixels are taken 16 down (0..219); the backing level is brought to
    // the same scale, so a pixel of the backing colour compares equal to it.
    return ccir ? int(c * 219 + 16.5) - 16 : int(c * 255);
}

}  // namespace avx
}  // namespace keying
