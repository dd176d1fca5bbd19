// The fuzz loop of settings blobs: whole effects (the host's blob, a "*.zfx" file) cut, flipped
// and lied about, read from memory that ends at a no-access page. A read may refuse the blob (an
// error word); an effect it takes is rendered into a small frame and written out again, and that
// write must succeed.
#pragma once
#include "base/StreamInPointer.h"
#include "engine/EffectContext.h"
#include "tests/support/FuzzLoop.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/TestHost.h"
#include "tests/support/WrittenBytes.h"

namespace fuzz {

class SettingsBlobs {
public:
    explicit SettingsBlobs(std::vector<Bytes> seeds) : mSeeds(std::move(seeds)) {}

    Outcome Read(const Bytes& blob)
    {
        TestHost host;
        host.transition = false;
        host.GetFrameWorld()->SetBounds(Rect{0, 0, 12, 16});
        EffectContext effect(host, false);
        StreamInPointer<BigEndian> in(mGuard.Place(blob), int32_t(blob.size()));
        EffectContext::Read(in, effect);
        if (in.GetBytesLeft() < 0)
            return kFault;
        if (in.GetError() != noErr)
            return kRefused;
        // Whatever was accepted can be rendered and written out again.
        effect.Render(true);
        OSErr error = 1;
        WrittenBytes([&effect](Stream& out) { EffectContext::Write(out, effect); }, &error);
        return error == noErr ? kTaken : kFault;
    }

    Stats Run(uint64_t iterations, double seconds, uint32_t seed)
    {
        return MutationLoop("settings blobs", mSeeds, iterations, seconds, seed,
                            [this](const Bytes& blob) { return Read(blob); });
    }

private:
    std::vector<Bytes> mSeeds;
    GuardedBuffer mGuard;
};

}  // namespace fuzz
