#pragma once

// The methodology index of a defaults version or a year code names the rule
// set in force from a date (TDefVersion::MethodologyOfCode). Each later
// index keeps the changes of the ones before it, so a rule is "from" an
// index on. The code asks the named questions below, never a bare number.

enum TMethodology : int {
    // Before 2010: the scheme's own methodology of its first two years.
    mtVantor = 0,
    // 2010, year 3: the first "RED-ready" methodology; land use is dated
    // 1 January 2008 instead of 30 November 2005.
    mtRedReady2010 = 1,
    // 2011 up to 14 December, year 4.0: still "RED-ready", now with the
    // RED 2009 default chains, regional (NUTS2) cultivation data, land-use
    // change worked out from carbon stocks, the person's word that all
    // reported data are actual, and chain figures no longer rounded.
    mtRedReady2011 = 2,
    // From 15 December 2011 (year 4.5): RED-compliant. Voluntary schemes and
    // the type of GHG data replace standards, levels and accuracy levels.
    mtRedCompliant = 3,
    // 2013 to 2020.
    mt2013 = 4,
    // 2021 and 2022.
    mt2021 = 5,
    // 2023 on.
    mt2023 = 6,
};

// --- from the 2011 "RED-ready" methodology ----------------------------------

// Contributions and chain totals keep their fractions (whole numbers before).
constexpr bool UnroundedChainFigures(int methodology)
{
    return methodology >= mtRedReady2011;
}

// Regional (NUTS2) cultivation data and the NUTS2 compliance checks apply.
constexpr bool NUTS2DataApply(int methodology)
{
    return methodology >= mtRedReady2011;
}

// A crop module works out land-use change from carbon stocks (or takes the
// person's figure); before, it only takes the figure.
constexpr bool LandUseChangeComputed(int methodology)
{
    return methodology >= mtRedReady2011;
}

// A conversion plant asks whether all its reported data are actual, and the
// conservative factor follows that answer instead of the key data.
constexpr bool AllDataActualAsked(int methodology)
{
    return methodology >= mtRedReady2011;
}

// A chain names its production process, and the default chains narrow the
// processes and countries offered.
constexpr bool ProcessTypeChosen(int methodology)
{
    return methodology >= mtRedReady2011;
}

// A plant's methane losses are given per MJ of its product and are turned
// into kg CO2e per tonne.
constexpr bool MethaneLossesPerMJ(int methodology)
{
    return methodology >= mtRedReady2011;
}

// The gaseous renewable fuel plant's figures are per tonne of biofuel
// already (per MJ before, then scaled by the chain's heating value).
constexpr bool GasPlantFiguresPerTonne(int methodology)
{
    return methodology >= mtRedReady2011;
}

// --- from the RED-compliant methodology --------------------------------------

// Voluntary schemes are reported in place of the standard and its
// environmental and social levels.
constexpr bool VoluntarySchemesReported(int methodology)
{
    return methodology >= mtRedCompliant;
}

// Accuracy levels are reported (the type of GHG data replaces them later).
constexpr bool AccuracyLevelsReported(int methodology)
{
    return methodology < mtRedCompliant;
}

// A module's key data count as default whatever the person entered: the
// accuracy no longer rests on them.
constexpr bool KeyDataAlwaysDefault(int methodology)
{
    return methodology >= mtRedCompliant;
}
