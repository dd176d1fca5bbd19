// Marks a vector file, which this engine does not draw: it never holds pixels and never fails.
#pragma once
#include "engine/FileBasedMedia.h"

class VectorFileMedia : public FileBasedMedia {
public:
    explicit VectorFileMedia(const ContextDependent& owner);
    VectorFileMedia(const ContextDependent& owner, const FileSpec& file);
    VectorFileMedia(const ContextDependent& owner, const VectorFileMedia& other);
    template <class C, class = typename std::enable_if<std::is_same<C, EffectContext>::value>::type>
    VectorFileMedia(C* context, const FileSpec& file) : VectorFileMedia(DependentOf(context), file)
    {
    }
    ~VectorFileMedia() override;

    BaseMedia* Clone() override;
    // Answers false, shows nothing and leaves load failed clear.
    bool LoadFile(PixWorld& into) override;
};
