/*
 * Registers every element and row class group, with the project classes first, then installs the
 * chain report figures once all the classes exist.
 */
#include "uModuleClasses.h"

#include "uChainReportFigures.h"
#include "uElemConversion.h"
#include "uElemCropProduction.h"
#include "uElemDepots.h"
#include "uElemDryingStorage.h"
#include "uElemFuelChain.h"
#include "uElemGeneric.h"
#include "uElemProject.h"
#include "uElemTransport.h"

void RegisterAllElementClasses()
{
    RegisterProjectElementClasses();
    RegisterFuelChainClasses();
    RegisterCropProductionClasses();
    RegisterDryingStorageClasses();
    RegisterTransportClasses();
    RegisterConversionClasses();
    RegisterDepotClasses();
    RegisterGenericClasses();
    InstallChainReportFigures();
}
