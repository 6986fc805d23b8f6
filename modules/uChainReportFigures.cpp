/*
 * Installs a reader that turns a fuel-chain element into report figures. Any other element gives
 * default figures, and a chain with a not-computable reason reports zero carbon intensity and zero
 * saving.
 */
#include "uChainReportFigures.h"

#include "uElemFuelChain.h"
#include "uVYKSharedTypes.h"

namespace {

TChainReportFigures ReadFuelChain(TElement *element)
{
    const TDefaultsReading reading;
    TChainReportFigures f;
    auto *chain = dynamic_cast<TElemFuelChain *>(element);
    if (!chain)
        return f;
    f.NotComputable = chain->NotComputableReason();
    f.Computable = f.NotComputable.isEmpty();
    f.CarbonIntensity = f.Computable ? chain->CarbonIntensity() : 0;
    f.GHGSaving = f.Computable ? chain->GHGSavingOf(f.CarbonIntensity) : 0;
    f.DataReportedShare = chain->DataReportedShare();
    f.MeetsVoluntaryScheme = chain->MeetsVoluntaryScheme();
    return f;
}

} // namespace

void InstallChainReportFigures()
{
    SetChainFiguresReader(&ReadFuelChain);
}
