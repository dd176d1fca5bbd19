// Connects the plug-in hosting to the engine: the plug-in filter slot makes its handlers here, and
// the engine's parameter table answers hosted parameter ids from here. Run once at load.
#pragma once

void InstallAEPluginHost();
