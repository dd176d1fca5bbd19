// The compositing effect in the shell: its zone-thread frame, its hooks and its dialog.
#pragma once
#include "keying/composite/CompositeKeyer.h"

namespace keying {
namespace composite {

// The keyer of the last run (its tables serve the calibrations).
extern CompositeKeyer gKeyer;

void CompositeLaunchZoneThreads();
void CompositeLaunchZoneThreads(int zones);
// Makes this module's shell run the compositing effect.
void InstallCompositeEffect();

}  // namespace composite
}  // namespace keying
