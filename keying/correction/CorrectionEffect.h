// The backing correction effect in the shell: one wave of zone threads per frame, its hooks and
// its dialog.
#pragma once
#include "keying/correction/BackingCorrection.h"

namespace keying {
namespace correction {

void CorrectionLaunchZoneThreads();
void CorrectionLaunchZoneThreads(int zones);
void InstallCorrectionEffect();

}  // namespace correction
}  // namespace keying
