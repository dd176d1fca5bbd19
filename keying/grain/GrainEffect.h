// The grain removal effect in the shell: two waves of zone threads per frame (the matte pass,
// then the filter pass), its hooks and its dialog.
#pragma once
#include "keying/grain/GrainRemoval.h"

namespace keying {
namespace grain {

void GrainLaunchZoneThreads();
void GrainLaunchZoneThreads(int zones);
void InstallGrainEffect();

}  // namespace grain
}  // namespace keying
