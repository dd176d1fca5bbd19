#include "engine/VectorFileMedia.h"
#include "engine/EffectContext.h"

VectorFileMedia::VectorFileMedia(EffectContext* context, const FileSpec& file)
    : VectorFileMedia(*ThrowIfNil(context), file)
{
}

VectorFileMedia::VectorFileMedia(const ContextDependent& owner) : FileBasedMedia(owner, kVectorFile) {}

VectorFileMedia::VectorFileMedia(const ContextDependent& owner, const FileSpec& file)
    : FileBasedMedia(owner, file, kVectorFile)
{
}

VectorFileMedia::VectorFileMedia(const ContextDependent& owner, const VectorFileMedia& other)
    : FileBasedMedia(owner, other)
{
}

VectorFileMedia::~VectorFileMedia() = default;

// A clone must stay a vector file, or it would try to read the file as a picture.
BaseMedia* VectorFileMedia::Clone()
{
    return new VectorFileMedia(*this, *this);
}

bool VectorFileMedia::LoadFile(PixWorld&)
{
    return false;
}
