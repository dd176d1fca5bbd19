// Descriptions of the engine parameters that hosted plug-ins declare (ids moduleId x 65536 + i and
// the Y components 1000 above), kept beside the engine's own table, which asks here for ids it
// does not hold.
#pragma once
#include "engine/ParamDescription.h"
#include <cstdint>

void SetHostedParamDescription(int32_t id, const ParamDescription& description);
const ParamDescription* FindHostedParamDescription(int32_t id);
void ClearHostedParamDescriptions();
// Makes the engine's table answer hosted ids from here.
void InstallHostedParamDescriptions();
