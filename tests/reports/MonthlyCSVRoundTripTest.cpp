// Chains drawn by hand from every liquid module kind, on the shipped
// defaults, written to the monthly CSV and imported into the next month:
// whatever the file carries comes back, so each imported chain has the
// carbon intensity the file reports, the saving that gives, and the
// original's compliance flags. What the file does not carry (the UK "No"
// names no plant date) comes back unanswered, never as a better answer.
// Both schemes' layouts.

#include "uMonthlyCSVImport.h"
#include "uReportMonthlyCSV.h"

#include "ReportDataModule.h"
#include "uDefaults.h"
#include "uElemFuelChain.h"
#include "uHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace testsupport;

namespace {

class MonthlyCSVRoundTrip : public ReportDataModule
{
protected:
    MonthlyCSVRoundTrip() : ReportDataModule("../../data") {}

    TElement *Make(TElemMonth *month, const char *tag)
    {
        const TElementClass *cls = TdmMarlo::ElementClassByTag(QString::fromLatin1(tag));
        EXPECT_NE(cls, nullptr) << tag;
        return cls ? cls->CreateElement(month, dmForce) : nullptr;
    }

    // A fuel chain of the keys given, then its modules linked in order, as
    // they are drawn in the diagram; `entered` values are typed into the
    // modules of their tag (where the directive publishes none).
    TElemFuelChain *Draw(TElemMonth *month, const char *batch, const char *fuel, const char *feedstock,
                         const QStringList &modules, const char *plant,
                         const QList<std::tuple<const char *, const char *, double>> &entered = {})
    {
        auto *chain = dynamic_cast<TElemFuelChain *>(Make(month, "FuelChain1"));
        chain->InternalBatch->SetAsText(QString::fromLatin1(batch));
        Pick(chain->FuelTypeProduced, fuel);
        Pick(chain->FeedstockType, feedstock);
        Pick(chain->CountryOrigin, "Austria");
        Pick(chain->CountryPurchase, "Austria");
        Pick(chain->LandUse301105, "Cropland");
        Pick(chain->GHGdataType, "Actual value (verified)");
        Pick(chain->VoluntaryScheme1, "Voluntary scheme recognised by the European Commission");
        Pick(chain->PlantInOp, plant);
        chain->SoilCarbonAccumulation->SetAsInteger(1);
        chain->FuelQuantity->SetAsFloat(1000);
        chain->FuelQuantityOutput->SetAsFloat(1000);
        TElement *previous = chain;
        for (const QString &tag : modules) {
            TElement *module = Make(month, tag.toLatin1().constData());
            EXPECT_TRUE(previous->LinkTo(module)) << tag.toStdString();
            previous = module;
        }
        month->ApplyDefaults(false);
        QList<TElement *> below;
        chain->CollectDownstream(below, false);
        for (const auto &[tag, name, value] : entered)
            for (TElement *module : below)
                if (module->ElementType() == QLatin1String(tag))
                    module->FindProperty(QLatin1String(name))->SetAsFloat(value);
        return chain;
    }

    struct TFigures
    {
        double ci, saving;
        TREDResults red;
        bool defaultWarning;
    };
    static TFigures Figures(TElemFuelChain *chain, int methodology)
    {
        TFigures f;
        chain->GetREDResults(methodology, f.red);
        f.ci = double(chain->CarbonIntensity());
        f.saving = double(chain->GHGSaving());
        f.defaultWarning = chain->DefaultCIWithoutNUTS2();
        return f;
    }
};

TEST_F(MonthlyCSVRoundTrip, WhatTheFileCarriesComesBack)
{
    const QStringList crop1Chain = {"CropProduction1", "DryingStorage", "FeedstockTrans", "Conversion1",
                                    "LiquidFuelTrans", "BlendingDepot", "FillingStation"};
    const QStringList crop2Chain = {"CropProduction2", "FeedstockTrans",  "Conversion2", "LiquidFuelTrans",
                                    "ConversionETBE",  "LiquidFuelTrans", "Generic"};
    const char *unanswered = "-";
    const struct
    {
        TSchemeType scheme;
        TCompanyType company;
        // The plant answers of the two chains that meet the GHG criterion,
        // and what each comes back as: the UK file answers "Yes" for the
        // period's threshold and "No" for anything else.
        const char *plants[2];
        const char *back[2];
    } cases[] = {
        {stUK,
         ctFossilSupplier,
         {"In operation on or before 5 October 2015", "After 05/10/2015"},
         {"In operation on or before 5 October 2015", unanswered}},
        {stIrish,
         ctIrishSupplier,
         {"In operation on or before 5 October 2015", "After 05/10/2015"},
         {"In operation on or before 5 October 2015", "After 05/10/2015"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scheme == stUK ? "UK" : "Irish");
        open->CompanyTypeProp()->SetAsInteger(c.company);
        open->SetScheme(c.scheme);
        dm->LoadDefaults(c.scheme);
        ASSERT_NE(dm->Defaults(), nullptr);
        auto project = NewProject(c.company);
        TElemMonth *from = Month(project.get(), 20200, 3);
        TElemMonth *to = Month(project.get(), 20200, 4);
        const QList<TElemFuelChain *> drawn = {
            Draw(from, "oilseed", "Biodiesel HVO", "Oilseed rape", crop1Chain, c.plants[0]),
            Draw(
                from, "cane", "Bio-ETBE", "Sugar cane", crop2Chain, c.plants[1],
                {{"Generic", "TotalEmissions", 900}, {"Generic", "ShareOfEmissions", 1}, {"Generic", "Efficiency", 1}}),
            Draw(from, "unanswered", "Biodiesel HVO", "Oilseed rape", crop1Chain, unanswered),
        };
        const char *const back[] = {c.back[0], c.back[1], unanswered};
        for (TElemFuelChain *chain : drawn)
            ASSERT_TRUE(chain->IsComputable()) << chain->NotComputableReason().toStdString();

        TMonthlyCSVReport report(20200, 3);
        report.AddProjectFile(QStringLiteral("p.ruq"), project.get());
        report.BuildRows();
        const int methodology = report.Methodology();
        ASSERT_GE(methodology, 3);
        const QStringList lines = MonthlyCSVLines(report.FileContents());
        const QList<TElemFuelChain *> imported = ImportMonthlyCSV(
            to, lines, {.Version = to->DefaultsVersion(), .Defaults = dm->Defaults(), .Scheme = c.scheme}, 15, 15,
            [](int line, const QString &reason) { ADD_FAILURE() << line << ": " << reason.toStdString(); });
        to->ApplyDefaults(false);
        ASSERT_EQ(imported.size(), drawn.size()) << lines.join(u'\n').toStdString();

        for (int i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(drawn[i]->InternalBatch->AsText().toStdString());
            const TFigures was = Figures(drawn[i], methodology);
            const TFigures is = Figures(imported[i], methodology);
            EXPECT_TRUE(imported[i]->IsComputable()) << imported[i]->NotComputableReason().toStdString();
            EXPECT_EQ(imported[i]->FeedstockType->ItemText(), drawn[i]->FeedstockType->ItemText());
            EXPECT_EQ(imported[i]->ProcessType->ItemText(), drawn[i]->ProcessType->ItemText());
            EXPECT_EQ(imported[i]->PlantInOp->ItemText(), QString::fromUtf8(back[i]));
            // The file reports one decimal of the intensity; the saving is that figure's.
            EXPECT_EQ(is.ci, double(RoundHalfAway(was.ci, 1)));
            const double comparator = double(drawn[i]->FossilComparator());
            EXPECT_NEAR(is.saving, was.saving, 0.05 / comparator);
            const bool answered = qstrcmp(back[i], unanswered) != 0;
            EXPECT_EQ(was.red.GHGReady, drawn[i]->PlantInOp->ItemText() != QLatin1String(unanswered))
                << "a chain with a plant answer meets the GHG criterion";
            // Without a plant date nothing may reach the minimum saving.
            EXPECT_EQ(double(is.red.MaxCI), answered ? double(was.red.MaxCI) : 0.0);
            EXPECT_EQ(is.red.GHGReady, answered && was.red.GHGReady);
            EXPECT_EQ(is.red.Biodiversity, was.red.Biodiversity);
            EXPECT_EQ(is.red.CarbonStock, was.red.CarbonStock);
            EXPECT_EQ(is.red.REDReady, answered && was.red.REDReady);
            EXPECT_EQ(is.defaultWarning, was.defaultWarning);
        }
    }
}

} // namespace
