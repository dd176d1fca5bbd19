#include "mapping/CylinderSupport.h"

void CylinderSupport::RunCylinderResample(PixWorld* destination)
{
    (void)destination;
}
