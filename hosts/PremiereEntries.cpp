/*
 * Answers calls made with Premiere-format records by running the engine on a short-lived host
 * object and turning the outcome into a result code. zfxEffect and xFilter share RunPremiereEntry,
 * which loads the helper library, lets ChoosePremiereHost pick a class, builds it with the
 * MakeHost overload for the record type and passes it to RunHostEffect. The host is destroyed
 * before the entry returns, and its destructor can still hand settings back. xEffectQuery does no
 * detection and walks the media of an effect context instead.
 */
#include "hosts/PremiereEntries.h"

#include "engine/HostMedia.h"
#include "hosts/DVisionHost.h"
#include "engine/EffectContext.h"
#include "hosts/HostDetection.h"
#include "hosts/M100Host.h"
#include "hosts/MontageHost.h"
#include "hosts/PremierePlusHost.h"
#include "engine/RunHostEffect.h"

#include <cstring>
#include <memory>

namespace {

// choice.hostKind is passed on just for the generic and default cases; the other classes are built
// without it. The plain PremiereHost gets import set, so it tries the host's handle services.
std::unique_ptr<PremiereHost> MakeHost(const PremiereHostChoice& choice, int16_t selector, PrEffectRecord** record)
{
    switch (choice.hostClass) {
    case PremiereHostClass::kDVision:
        return std::unique_ptr<PremiereHost>(new DVisionHost(selector, record));
    case PremiereHostClass::kMontage:
        return std::unique_ptr<PremiereHost>(new MontageHost(selector, record));
    case PremiereHostClass::kMedia100:
        return std::unique_ptr<PremiereHost>(new M100Host(selector, record));
    case PremiereHostClass::kGeneric:
        return std::unique_ptr<PremiereHost>(new PremierePlusHost(selector, record, choice.hostKind, choice.stringBase));
    default:
        return std::unique_ptr<PremiereHost>(new PremiereHost(selector, record, choice.hostKind, true));
    }
}

// Keep the cases in step with the overload above, or one program would get different hosts for
// effects and filters.
std::unique_ptr<PremiereHost> MakeHost(const PremiereHostChoice& choice, int16_t selector, PrFilterRecord** record)
{
    switch (choice.hostClass) {
    case PremiereHostClass::kDVision:
        return std::unique_ptr<PremiereHost>(new DVisionHost(selector, record));
    case PremiereHostClass::kMontage:
        return std::unique_ptr<PremiereHost>(new MontageHost(selector, record));
    case PremiereHostClass::kMedia100:
        // Read with the filter record's own offsets: a filter record has no extension block.
        return std::unique_ptr<PremiereHost>(new M100Host(selector, record));
    case PremiereHostClass::kGeneric:
        return std::unique_ptr<PremiereHost>(new PremierePlusHost(selector, record, choice.hostKind, choice.stringBase));
    default:
        return std::unique_ptr<PremiereHost>(new PremiereHost(selector, record, choice.hostKind, true));
    }
}

// What the host is told when the call was abandoned: never success.
int32_t AbandonedResult(int16_t selector)
{
    return selector == prSelectorExecute ? prResultRenderFailed : prResultNotSaved;
}

// The engine's render failure is translated for execute calls only. Other values keep their sign
// when widened: -1 stays -1, not 65535.
int32_t ResultForHost(int16_t selector, int16_t result)
{
    if (selector == prSelectorExecute && result == RunHostEffectRenderFailed)
        return prResultRenderFailed;
    return int32_t(result);  // sign-extended
}

template <class Record>
int32_t RunPremiereEntry(int16_t selector, Record** record)
{
    if (selector != prSelectorExecute && selector != prSelectorSetup)
        return prResultOK;
    // Nothing unwinds into the host.
    try {
        // Without the helper library no host is built: nothing was saved or rendered.
        if (!LoadHostHelperLibrary(kHostLibraryString))
            return AbandonedResult(selector);
        const PremiereHostChoice choice = ChoosePremiereHost();
        // Declared outside the inner try so that its handler can still show an alert; null there
        // means construction failed.
        std::unique_ptr<PremiereHost> host;
        try {
            host = MakeHost(choice, selector, record);
            if (!host->IsRecordUsable())
                return prResultParamError;
            return ResultForHost(selector, RunHostEffect(*host));
        } catch (...) {
            if (selector == prSelectorSetup && host != nullptr)
                host->ShowOutOfMemoryAlert();
            return AbandonedResult(selector);
        }
    } catch (...) {
        // Reached when loading, detection or the alert itself throws.
        return AbandonedResult(selector);
    }
}

}  // namespace

int32_t PR_CALL zfxEffect(int16_t selector, PrEffectRecord** record)
{
    return RunPremiereEntry(selector, record);
}

int32_t PR_CALL xFilter(int16_t selector, PrFilterRecord** record)
{
    return RunPremiereEntry(selector, record);
}

int32_t PR_CALL xEffectQuery(PrEffectQueryRecord* query)
{
    try {
        if (query == nullptr || query->kind != 1)
            return prResultBadQuery;
        // Filled locally and copied at the end, so a query that throws halfway leaves inputUsed
        // unchanged.
        uint8_t used[sizeof query->inputUsed] = {};
        {
            PremierePlusHost host(&query->settings);
            EffectContext context(host, true);
            for (BaseMedia* media = context.FirstMedia(); media != nullptr; media = media->GetNextMedia()) {
                HostMedia* input = dynamic_cast<HostMedia*>(media);
                // The input number indexes the array directly, so both ends are checked; media
                // without uses are skipped.
                if (input != nullptr && input->GetUseCount() > 0 && input->GetInput() >= 0 &&
                    input->GetInput() < int16_t(sizeof used))
                    used[input->GetInput()] = 1;
            }
        }
        std::memcpy(query->inputUsed, used, sizeof used);
        return prResultOK;
    } catch (...) {
        return prResultBadQuery;
    }
}
