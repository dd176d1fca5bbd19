/*
 * Installs the maker of hosted filter handlers and the hosted parameter descriptions.
 */
#include "aehost/AEPluginHostInstall.h"

#include "aehost/AEPluginHandler.h"
#include "aehost/HostedParamDescriptions.h"

void InstallAEPluginHost()
{
    InstallPluginFilterHandlerMaker(MakeAEPluginHandler);
    InstallHostedParamDescriptions();
}
