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
    f.CarbonIntensity = chain->CarbonIntensity();
    f.GHGSaving = chain->IsComputable() ? chain->GHGSavingOf(f.CarbonIntensity) : 0;
    f.DataReportedShare = chain->DataReportedShare();
    f.MeetsVoluntaryScheme = chain->MeetsVoluntaryScheme();
    return f;
}

} // namespace

void InstallChainReportFigures()
{
    SetChainFiguresReader(&ReadFuelChain);
}
