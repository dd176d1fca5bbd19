/*
 * Builds a PremierePlusHost with the Montage kind and string base, for effect and filter records.
 */
#include "hosts/MontageHost.h"

MontageHost::MontageHost(int16_t sel, PrEffectRecord** record) : PremierePlusHost(sel, record, kHostKind, kStringBase)
{
}

MontageHost::MontageHost(int16_t sel, PrFilterRecord** record) : PremierePlusHost(sel, record, kHostKind, kStringBase)
{
}

MontageHost::~MontageHost() = default;
