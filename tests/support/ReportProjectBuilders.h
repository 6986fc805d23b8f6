#pragma once

// Small projects for the report tests, on the defaults the data module has
// loaded: months of fuel chains without modules, so that a chain's carbon
// intensity is the one it is given.

#include "uDefaults.h"
#include "uElemFuelChain1.h"
#include "uElemGeneric.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// A project of that company type under the scheme in force (as the program
// makes a new one), open in no data module.
inline std::unique_ptr<TElemProject> NewProject(int companyType)
{
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
    project->CompanyTypeProp()->SetAsInteger(companyType);
    if (const TdmMarlo *dm = dmMarlo())
        project->SetScheme(dm->SchemeType());
    return project;
}

// The month of that number in the project's year of the code (both made
// when missing).
inline TElemMonth *Month(TElemProject *project, int yearCode, int period)
{
    TElemYear *year = project->YearByCode(yearCode);
    if (!year) {
        year = CreateElement<TElemYear>(project);
        year->SetYearCode(yearCode);
    }
    auto *month = CreateElement<TElemMonth>(year);
    month->CaptionProp()->SetAsText(QString::number(period));
    return month;
}

// Sets a list property to the item of that text in the loaded defaults.
inline void Pick(TVYKList *property, const char *itemText)
{
    TDefMap *map = dmMarlo()->Defaults()->Versions->Version(0)->Maps->MapByIdent(property->MapName());
    const int index = map->IndexOfItemText(QString::fromUtf8(itemText));
    if (index < 0)
        ADD_FAILURE() << "no item " << itemText;
    else
        property->SetAsText(map->ItemGuid(index));
}

// A biodiesel chain from Spain with a voluntary scheme: its batch, carbon
// intensity, feedstock and litres.
inline TElemFuelChain1 *Chain(TElemMonth *month, const char *batch, double ci, const char *feedstock = "Wheat",
                              double litres = 1000)
{
    auto *chain = CreateElement<TElemFuelChain1>(month);
    chain->InternalBatch->SetAsText(QString::fromUtf8(batch));
    Pick(chain->FuelTypeProduced, "Biodiesel");
    Pick(chain->FeedstockType, feedstock);
    Pick(chain->CountryOrigin, "Spain");
    Pick(chain->LandUse301105, "Cropland");
    Pick(chain->GHGdataType, "Actual values");
    Pick(chain->VoluntaryScheme1, "Full scheme");
    chain->SoilCarbonAccumulation->SetAsInteger(1);
    chain->FuelQuantity->SetAsFloat(litres);
    chain->FuelQuantityOutput->SetAsFloat(litres);
    chain->TotalContributionMJWhenAlone->SetAsFloat(ci);
    return chain;
}

// A chain as a newcomer leaves it: its first module drawn and linked, no
// value entered. Its modules count nothing, so it has no carbon intensity.
inline TElemFuelChain1 *IncompleteChain(TElemMonth *month, const char *batch, double litres = 500)
{
    TElemFuelChain1 *chain = Chain(month, batch, 0, "Wheat", litres);
    auto *step = CreateElement<TElemGeneric>(month);
    EXPECT_TRUE(chain->LinkTo(step));
    EXPECT_FALSE(chain->IsComputable());
    return chain;
}

} // namespace testsupport
