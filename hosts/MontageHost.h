// A Montage host: the generic services under the "MT_" export names (string base 200).
#pragma once
#include "hosts/PremierePlusHost.h"

class MontageHost : public PremierePlusHost {
public:
    static constexpr int32_t kHostKind = 512;
    static constexpr int16_t kStringBase = 200;

    MontageHost(int16_t selector, PrEffectRecord** record);
    MontageHost(int16_t selector, PrFilterRecord** record);
    ~MontageHost() override;
};
