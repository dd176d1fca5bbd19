// Marks a vector file, which this engine does not draw: it never holds pixels and never fails.
#pragma once
#include "engine/FileBasedMedia.h"

class VectorFileMedia : public FileBasedMedia {
public:
    explicit VectorFileMedia(const ContextDependent& owner);
    VectorFileMedia(const ContextDependent& owner, const FileSpec& file);
    VectorFileMedia(const ContextDependent& owner, const VectorFileMedia& other);
    VectorFileMedia(EffectContext* context, const FileSpec& file);
    ~VectorFileMedia() override;

    BaseMedia* Clone() override;
    // Answers false, shows nothing and leaves load failed clear.
    bool LoadFile(PixWorld& into) override;
};
