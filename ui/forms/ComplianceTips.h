#pragma once

// What the fuel-chain form's four compliance flags say when hovered: what
// each checks, and why it is red or green, from the chain's own figures
// and answers.

#include <QString>

class TElemFuelChain;
struct TREDResults;

struct TComplianceTips
{
    QString GHG;
    QString Biodiversity;
    QString CarbonStock;
    QString Compliant;
};

// `results` as GetREDResults gave them; `compliantCaption` is the caption the
// fourth flag shows ("Vantor compliant", "RED-Ready", ...).
TComplianceTips ComplianceTips(TElemFuelChain &chain, const TREDResults &results, const QString &compliantCaption);
