/*
 * Holds four constant tables of plain-text entries and appends them to caller-supplied string
 * lists, with helpers that split and look up entries in such lists. Module names are bare names;
 * the other three tables hold "name=value" entries, whose value is a value-list name or a
 * comma-separated list of module types. Each Fill procedure goes through Append, converting every
 * entry to a QString and adding it after what the list already holds. NameOfEntry and ValueOfEntry
 * split one entry at its first "=", and IndexOfName and ValueOfName scan a whole list by name.
 */
#include "uFillFieldNamesToList.h"

#include "uHelpers.h"

namespace {

// Each entry is a bare module type name with no "=", so NameOfEntry returns it whole and
// ValueOfEntry returns empty. In the tables below, entries split over two source lines, such as
// CountryOrigin and IntroductionText, are single strings joined from adjacent literals; a comma
// between the two pieces would make two entries, the second without "=".
constexpr const char *ModuleNames[] = {
    "BlendingDepot",    "Conversion1",   "Conversion2",     "Conversion3",    "ConversionETBE", "CropProduction1",
    "CropProduction2",  "DryingStorage", "FeedstockTrans",  "FillingStation", "FuelChain1",     "FuelChain2",
    "GaseousFuelTrans", "Generic",       "LiquidFuelTrans", "Month",          "Project",        "Year",
};

// Module type "." property, or module type "." table "." column, to value
// list. The abstract type names (Conversion, CropProduction, Depots,
// FuelChain, Transport) repeat the entries of their concrete types.
constexpr const char *PropertyValueLists[] = {
    "BlendingDepot.CountryOrigin=Country",
    "BlendingDepot.Fuelperbiofuels.FuelType=Fueltype",
    "Conversion.Chemicals.ChemicalType=ChemicalType",
    "Conversion.ConvProduct=ConvProduct",
    "Conversion.Coproducts.CoproductType=CoproductType",
    "Conversion.Coproducts.CoproductUse=CoproductUse",
    "Conversion.CountryOrigin=Country",
    "Conversion.Fuelperbiofuels.FuelType=Fueltype",
    "Conversion1.Chemicals.ChemicalType=ChemicalType",
    "Conversion1.ConvProduct=ConvProduct",
    "Conversion1.Coproducts.CoproductType=CoproductType",
    "Conversion1.Coproducts.CoproductUse=CoproductUse",
    "Conversion1.CountryOrigin=Country",
    "Conversion1.Fuelperbiofuels.FuelType=Fueltype",
    "Conversion2.Chemicals.ChemicalType=ChemicalType",
    "Conversion2.ConvProduct=ConvProduct",
    "Conversion2.Coproducts.CoproductType=CoproductType",
    "Conversion2.Coproducts.CoproductUse=CoproductUse",
    "Conversion2.CountryOrigin=Country",
    "Conversion2.Fuelperbiofuels.FuelType=Fueltype",
    "Conversion3.Chemicals.ChemicalType=ChemicalType",
    "Conversion3.ConvProduct=ConvProduct",
    "Conversion3.Coproducts.CoproductType=CoproductType",
    "Conversion3.Coproducts.CoproductUse=CoproductUse",
    "Conversion3.CountryOrigin=Country",
    "Conversion3.Fuelperbiofuels.FuelType=Fueltype",
    "ConversionETBE.Chemicals.ChemicalType=ChemicalType",
    "ConversionETBE.ConvProduct=ConvProduct",
    "ConversionETBE.Coproducts.CoproductType=CoproductType",
    "ConversionETBE.Coproducts.CoproductUse=CoproductUse",
    "ConversionETBE.CountryOrigin=Country",
    "ConversionETBE.Fuelperbiofuels.FuelType=Fueltype",
    "CropProduction.Fertilisers.FertType=FertType",
    "CropProduction.Fuelperhectares.FuelType=Fueltype",
    "CropProduction.OtherInputs.OtherType=OtherType",
    "CropProduction.R09LUClimateRegion=R09LUClimateRegion",
    "CropProduction.R09LUContinentAct=R09LUContinent",
    "CropProduction.R09LUContinentRef=R09LUContinent",
    "CropProduction.R09LUCropInputAct=R09LUCropInput",
    "CropProduction.R09LUCropInputRef=R09LUCropInput",
    "CropProduction.R09LUCropManagementAct=R09LUCropManagement",
    "CropProduction.R09LUCropManagementRef=R09LUCropManagement",
    "CropProduction.R09LUDomain=R09LUDomain",
    "CropProduction.R09LUEcologicalZoneAct=R09LUEcologicalZone",
    "CropProduction.R09LUEcologicalZoneRef=R09LUEcologicalZone",
    "CropProduction.R09LULandUseAct=R09LULandUse",
    "CropProduction.R09LULandUseRef=R09LULandUse",
    "CropProduction.R09LULandUseTypeAct=R09LULandUseType",
    "CropProduction.R09LULandUseTypeRef=R09LULandUseType",
    "CropProduction.R09LUSoilType=R09LUSoilType",
    "CropProduction1.Fertilisers.FertType=FertType",
    "CropProduction1.Fuelperhectares.FuelType=Fueltype",
    "CropProduction1.OtherInputs.OtherType=OtherType",
    "CropProduction1.R09LUClimateRegion=R09LUClimateRegion",
    "CropProduction1.R09LUContinentAct=R09LUContinent",
    "CropProduction1.R09LUContinentRef=R09LUContinent",
    "CropProduction1.R09LUCropInputAct=R09LUCropInput",
    "CropProduction1.R09LUCropInputRef=R09LUCropInput",
    "CropProduction1.R09LUCropManagementAct=R09LUCropManagement",
    "CropProduction1.R09LUCropManagementRef=R09LUCropManagement",
    "CropProduction1.R09LUDomain=R09LUDomain",
    "CropProduction1.R09LUEcologicalZoneAct=R09LUEcologicalZone",
    "CropProduction1.R09LUEcologicalZoneRef=R09LUEcologicalZone",
    "CropProduction1.R09LULandUseAct=R09LULandUse",
    "CropProduction1.R09LULandUseRef=R09LULandUse",
    "CropProduction1.R09LULandUseTypeAct=R09LULandUseType",
    "CropProduction1.R09LULandUseTypeRef=R09LULandUseType",
    "CropProduction1.R09LUSoilType=R09LUSoilType",
    "CropProduction1.Residues.ResidueUse=ResidueUse",
    "CropProduction2.Fertilisers.FertType=FertType",
    "CropProduction2.Fuelperhectares.FuelType=Fueltype",
    "CropProduction2.OtherInputs.OtherType=OtherType",
    "CropProduction2.R09LUClimateRegion=R09LUClimateRegion",
    "CropProduction2.R09LUContinentAct=R09LUContinent",
    "CropProduction2.R09LUContinentRef=R09LUContinent",
    "CropProduction2.R09LUCropInputAct=R09LUCropInput",
    "CropProduction2.R09LUCropInputRef=R09LUCropInput",
    "CropProduction2.R09LUCropManagementAct=R09LUCropManagement",
    "CropProduction2.R09LUCropManagementRef=R09LUCropManagement",
    "CropProduction2.R09LUDomain=R09LUDomain",
    "CropProduction2.R09LUEcologicalZoneAct=R09LUEcologicalZone",
    "CropProduction2.R09LUEcologicalZoneRef=R09LUEcologicalZone",
    "CropProduction2.R09LULandUseAct=R09LULandUse",
    "CropProduction2.R09LULandUseRef=R09LULandUse",
    "CropProduction2.R09LULandUseTypeAct=R09LULandUseType",
    "CropProduction2.R09LULandUseTypeRef=R09LULandUseType",
    "CropProduction2.R09LUSoilType=R09LUSoilType",
    "Depots.CountryOrigin=Country",
    "Depots.Fuelperbiofuels.FuelType=Fueltype",
    "DryingStorage.CountryOrigin=Country",
    "DryingStorage.Fuelpertfeedstocks.FuelType=Fueltype",
    "FeedstockTrans.CountryOrigin=Country",
    "FeedstockTrans.Mode=Mode",
    "FeedstockTrans.TransportFuels.FuelType=Fueltype",
    "FillingStation.CountryOrigin=Country",
    "FillingStation.Fuelperbiofuels.FuelType=Fueltype",
    "FillingStation.H2compression=H2Compression",
    "FuelChain.CountryOrigin=Country",
    "FuelChain.CountryPurchase=Country",
    "FuelChain.EndUse=EndUse",
    "FuelChain.FeedstockType=FeedstockType",
    "FuelChain.FuelTypeProduced=FuelTypeProduced",
    "FuelChain.GHGdataType=GHGdataType",
    "FuelChain.LandUse301105=LandUse301105",
    "FuelChain.NUTS2Region=NUTS2Region",
    "FuelChain.PlantInOp=PlantInOp",
    "FuelChain.ProcessType=ProcessType",
    "FuelChain.Standard=Standard",
    "FuelChain.VoluntaryScheme1=Standard",
    "FuelChain.VoluntaryScheme2=Standard",
    "FuelChain.VoluntaryScheme3=Standard",
    "FuelChain1.CountryOrigin=Country",
    "FuelChain1.CountryPurchase=Country",
    "FuelChain1.EndUse=EndUse",
    "FuelChain1.FeedstockType=FeedstockType",
    "FuelChain1.FuelTypeProduced=FuelTypeProduced",
    "FuelChain1.GHGdataType=GHGdataType",
    "FuelChain1.LandUse301105=LandUse301105",
    "FuelChain1.NUTS2Region=NUTS2Region",
    "FuelChain1.PlantInOp=PlantInOp",
    "FuelChain1.ProcessType=ProcessType",
    "FuelChain1.Standard=Standard",
    "FuelChain1.VoluntaryScheme1=Standard",
    "FuelChain1.VoluntaryScheme2=Standard",
    "FuelChain1.VoluntaryScheme3=Standard",
    "FuelChain2.CountryOrigin=Country",
    "FuelChain2.CountryPurchase=Country",
    "FuelChain2.EndUse=EndUse",
    "FuelChain2.FeedstockType=FeedstockType",
    "FuelChain2.FuelTypeProduced=FuelTypeProduced",
    "FuelChain2.GHGdataType=GHGdataType",
    "FuelChain2.LandUse301105=LandUse301105",
    "FuelChain2.NUTS2Region=NUTS2Region",
    "FuelChain2.PlantInOp=PlantInOp",
    "FuelChain2.ProcessType=ProcessType",
    "FuelChain2.Standard=Standard",
    "FuelChain2.VoluntaryScheme1=Standard",
    "FuelChain2.VoluntaryScheme2=Standard",
    "FuelChain2.VoluntaryScheme3=Standard",
    "GaseousFuelTrans.CountryOrigin=Country",
    "GaseousFuelTrans.Mode=Mode",
    "GaseousFuelTrans.TransportFuels.FuelType=Fueltype",
    "LiquidFuelTrans.CountryOrigin=Country",
    "LiquidFuelTrans.Mode=Mode",
    "LiquidFuelTrans.TransportFuels.FuelType=Fueltype",
    "Project.CountryOrigin=Country",
    "Project.FuelTypeProduced=FuelTypeProduced",
    "Transport.CountryOrigin=Country",
    "Transport.Mode=Mode",
    "Transport.TransportFuels.FuelType=Fueltype",
};

// Property to the module types that have it.
constexpr const char *PropertyModules[] = {
    "accLallDataInAllModulActual=FuelChain1,FuelChain2",
    "AdmConsigmntNo=FuelChain1,FuelChain2",
    "AllReportedDataActual=Conversion1,Conversion2,Conversion3,ConversionETBE",
    "AreaBurnt=CropProduction2",
    "BurningEF=CropProduction2",
    "CarbonCapture=Conversion1,Conversion2,Conversion3,ConversionETBE",
    "CertificateNr=FuelChain1,FuelChain2",
    "CompanyAddress=Project",
    "CompanyCity=Project",
    "CompanyContact=Project",
    "CompanyCountry=Project",
    "CompanyEmail=Project",
    "CompanyName=Project",
    "CompanyPhone=Project",
    "CompanyType=Project",
    "CompanyZip=Project",
    "ConvConservativeFactor=Conversion1,Conversion2,Conversion3,ConversionETBE",
    "ConvProduct=Conversion1,Conversion2,Conversion3,ConversionETBE",
    "CountryOrigin=Conversion1,Conversion2,Conversion3,ConversionETBE,BlendingDepot,FillingStation,DryingStorage,"
    "FuelChain1,FuelChain2,Project,FeedstockTrans,GaseousFuelTrans,LiquidFuelTrans",
    "CountryPurchase=FuelChain1,FuelChain2",
    "CreditAWM=Conversion2",
    "CropYield=CropProduction1,CropProduction2",
    "DefaultAccuracyLevel=Conversion1,Conversion2,Conversion3,ConversionETBE",
    "DefaultAccuracyLevelWhenAlone=FuelChain1,FuelChain2",
    "DefaultChainCarbonIntensity=FuelChain1,FuelChain2",
    "Distance=FeedstockTrans,GaseousFuelTrans,LiquidFuelTrans",
    "Efficiency=DryingStorage,Generic,FeedstockTrans,GaseousFuelTrans,LiquidFuelTrans",
    "ElectricityEF=Conversion1,Conversion2,Conversion3,ConversionETBE,BlendingDepot,FillingStation,DryingStorage",
    "ElectricityRFNBO=FuelChain1,FuelChain2",
    "ElectricityUsed=Conversion1,Conversion2,Conversion3,ConversionETBE,BlendingDepot,FillingStation,DryingStorage",
    "EndUse=FuelChain1,FuelChain2",
    "EnergyIntensity=FeedstockTrans,GaseousFuelTrans,LiquidFuelTrans",
    "EnvLevel=FuelChain1,FuelChain2",
    "EquivalenceTrading=FuelChain1,FuelChain2",
    "ETBECredit=ConversionETBE",
    "ETBEDebit=ConversionETBE",
    "EthanolInput=ConversionETBE",
    "FeedstockType=FuelChain1,FuelChain2",
    "FuelQuantity=FuelChain1,FuelChain2",
    "FuelQuantityOutput=FuelChain1,FuelChain2",
    "FuelTypeProduced=FuelChain1,FuelChain2,Project",
    "genConvAccLev=Generic",
    "genCropAccLev=Generic",
    "genOtherAccLev=Generic",
    "genReplaceConv=Generic",
    "genReplaceCrop=Generic",
    "genReplaceOther=Generic",
    "GHGdataType=FuelChain1,FuelChain2",
    "H2compression=FillingStation",
    "H2emissions=FillingStation,LiquidFuelTrans",
    "InternalBatch=FuelChain1,FuelChain2",
    "IntroductionText=Conversion1,Conversion2,Conversion3,ConversionETBE,CropProduction1,CropProduction2,BlendingDepot,"
    "FillingStation,DryingStorage,FuelChain1,FuelChain2,Generic,FeedstockTrans,GaseousFuelTrans,LiquidFuelTrans",
    "LandUse301105=FuelChain1,FuelChain2",
    "LandUseChangeImpact=CropProduction1,CropProduction2",
    "Losses=Conversion1,Conversion3,LiquidFuelTrans",
    "LossesEF=Conversion1,Conversion3",
    "ManureCredit=Conversion3",
    "Mode=FeedstockTrans,GaseousFuelTrans,LiquidFuelTrans",
    "ModuleAccuracyLevel=Conversion1,Conversion2,Conversion3,ConversionETBE,CropProduction1,CropProduction2,"
    "BlendingDepot,FillingStation,DryingStorage,FuelChain1,FuelChain2,FeedstockTrans,GaseousFuelTrans,LiquidFuelTrans",
    "MoistureRemoved=DryingStorage",
    "N2OEmissionsRate=CropProduction1,CropProduction2",
    "NUTS2Compliant=FuelChain1,FuelChain2",
    "NUTS2CropYield=CropProduction1,CropProduction2",
    "NUTS2CultImpact=CropProduction1,CropProduction2",
    "NUTS2CultImpactCalcType=CropProduction1,CropProduction2",
    "NUTS2Region=FuelChain1,FuelChain2",
    "OtherFuelDensity=FuelChain1,FuelChain2",
    "OtherFuelLHV=FuelChain1,FuelChain2",
    "Pesticide=CropProduction1,CropProduction2",
    "PesticideEF=CropProduction1,CropProduction2",
    "PlantInOp=FuelChain1,FuelChain2",
    "PlantInOp2008=FuelChain1,FuelChain2",
    "PlantInOperationOn080123=FuelChain1,FuelChain2",
    "PlantYield=Conversion1,Conversion2,Conversion3,ConversionETBE",
    "ProcessType=FuelChain1,FuelChain2",
    "ProductMV=Conversion1,Conversion2,Conversion3,ConversionETBE,CropProduction1",
    "R09LUCalcType=CropProduction1,CropProduction2",
    "R09LUClimateRegion=CropProduction1,CropProduction2",
    "R09LUContinentAct=CropProduction1,CropProduction2",
    "R09LUContinentRef=CropProduction1,CropProduction2",
    "R09LUCropInputAct=CropProduction1,CropProduction2",
    "R09LUCropInputRef=CropProduction1,CropProduction2",
    "R09LUCropManagementAct=CropProduction1,CropProduction2",
    "R09LUCropManagementRef=CropProduction1,CropProduction2",
    "R09LUDomain=CropProduction1,CropProduction2",
    "R09LUEcologicalZoneAct=CropProduction1,CropProduction2",
    "R09LUEcologicalZoneRef=CropProduction1,CropProduction2",
    "R09LULandUseAct=CropProduction1,CropProduction2",
    "R09LULandUseRef=CropProduction1,CropProduction2",
    "R09LULandUseTypeAct=CropProduction1,CropProduction2",
    "R09LULandUseTypeRef=CropProduction1,CropProduction2",
    "R09LUSoilType=CropProduction1,CropProduction2",
    "RegionalAverageCropYield=CropProduction1,CropProduction2",
    "RegionalAverageCultImpact=CropProduction1,CropProduction2",
    "RestoredDegradedLand=FuelChain1,FuelChain2",
    "ShareOfEmissions=Generic",
    "SocialLevel=FuelChain1,FuelChain2",
    "SoilCarbonAccumulation=FuelChain1,FuelChain2",
    "Standard=FuelChain1,FuelChain2",
    "SupplierName=FuelChain1,FuelChain2",
    "SupportConsignment=FuelChain1,FuelChain2",
    "SupportConsignmentInfo=FuelChain1,FuelChain2",
    "TotalContributionMJWhenAlone=FuelChain1,FuelChain2",
    "TotalEmissions=Generic",
    "TransportFuelUsed=GaseousFuelTrans",
    "TrashYield=CropProduction2",
    "VoluntaryScheme1=FuelChain1,FuelChain2",
    "VoluntaryScheme2=FuelChain1,FuelChain2",
    "VoluntaryScheme3=FuelChain1,FuelChain2",
    "WarnIfAllDefault=Conversion1,Conversion2,Conversion3,ConversionETBE,CropProduction1,CropProduction2,BlendingDepot,"
    "FillingStation,DryingStorage,FuelChain1,FuelChain2,FeedstockTrans,GaseousFuelTrans,LiquidFuelTrans",
    "YieldMoistureContent=CropProduction1,CropProduction2",
};

// Table to the module types that have it.
constexpr const char *TableModules[] = {
    "Chemicals=Conversion1,Conversion2,Conversion3,ConversionETBE",
    "Coproducts=Conversion1,Conversion2,Conversion3,ConversionETBE",
    "Fertilisers=CropProduction1,CropProduction2",
    "Fuelperbiofuels=Conversion1,Conversion2,Conversion3,ConversionETBE,BlendingDepot,FillingStation",
    "Fuelperhectares=CropProduction1,CropProduction2",
    "Fuelpertfeedstocks=DryingStorage",
    "OtherInputs=CropProduction1,CropProduction2",
    "Residues=CropProduction1",
    "TransportFuels=FeedstockTrans,GaseousFuelTrans,LiquidFuelTrans",
};

// Works on any of the tables because N is deduced from the array's size, so an entry added to a
// table is appended without a separate count to update.
template <std::size_t N>
void Append(QStringList &list, const char *const (&table)[N])
{
    // Reserves room for the existing entries plus all N new ones, so the list grows at most once;
    // entries already in the list are kept, never cleared.
    list.reserve(list.size() + qsizetype(N));
    // Entries are converted with fromLatin1, one byte per character, which fits the plain ASCII
    // names in these tables. Filling the same list twice appends every entry again, and
    // IndexOfName then finds only the first copy.
    for (const char *entry : table)
        list.append(QString::fromLatin1(entry));
}

} // namespace

// Module names carry no "=", so lookups on this list compare each whole name.
void FillModuleNames(QStringList &list)
{
    Append(list, ModuleNames);
}
// Names here are dotted paths: module type and property, or module type, table and column.
// ValueOfName(list, "FeedstockTrans.Mode") on a list filled only by this procedure gives "Mode",
// the value list that property takes its items from.
void FillPropertyValueLists(QStringList &list)
{
    Append(list, PropertyValueLists);
}
// The value is a comma-separated list of module types: ValueOfName(list, "Losses") gives
// "Conversion1,Conversion3,LiquidFuelTrans", which a caller splits at the commas to get each
// module type.
void FillPropertyModules(QStringList &list)
{
    Append(list, PropertyModules);
}
// On a list that was empty, "Residues" lands at position 7, after Chemicals, Coproducts,
// Fertilisers, Fuelperbiofuels, Fuelperhectares, Fuelpertfeedstocks and OtherInputs; on a list
// that already held entries every position shifts by their count.
void FillTableModules(QStringList &list)
{
    Append(list, TableModules);
}

// Only the first "=" splits: "FuelChain1.Standard=Standard" gives "FuelChain1.Standard", and
// "a=b=c" gives "a".
QString NameOfEntry(const QString &entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    // Without an "=" the whole entry is the name, so "Year" names itself; an entry starting with
    // "=" has an empty name.
    return eq < 0 ? entry : entry.left(eq);
}

// Pairs with NameOfEntry: for an entry holding an "=", name, "=" and value rebuild it, as
// "Residues" + "=" + "CropProduction1".
QString ValueOfEntry(const QString &entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    // No "=" gives an empty value, and so does an entry ending in "=", so the result alone can't
    // tell them apart. "a=b=c" keeps the later "=" in its value "b=c".
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

// Scans from the start, building each entry's name with NameOfEntry, so the first of duplicate
// names wins and the cost grows with the list. Whole names are compared: "Conversion" never
// matches "Conversion.ConvProduct", and a name containing "=" can never match, since entry names
// end before the first one.
int IndexOfName(const QStringList &list, const QString &name)
{
    // The comparison goes through SameTextIgnoringAsciiCase, so the match rule is that helper's.
    for (int i = 0; i < list.size(); ++i)
        if (SameTextIgnoringAsciiCase(NameOfEntry(list[i]), name))
            return i;
    // Also returned for an empty list.
    return -1;
}

// After FillTableModules on an empty list, ValueOfName(list, "Fertilisers") gives
// "CropProduction1,CropProduction2".
QString ValueOfName(const QStringList &list, const QString &name)
{
    const int i = IndexOfName(list, name);
    // An unknown name and a found entry with an empty value both give an empty string; IndexOfName
    // tells the two apart.
    return i < 0 ? QString() : ValueOfEntry(list[i]);
}
