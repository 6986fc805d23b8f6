#pragma once

// A data module on a report fixture's defaults (the CSV report's unless a
// test names another) with an open project of a fossil-fuel supplier; the
// small projects of ReportProjectBuilders.h for the printed reports.

#include "FakeUserInterface.h"
#include "ReportProjectBuilders.h"
#include "TestSupport.h"
#include "udmMarlo.h"
#include "uModuleClasses.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

#include <memory>

class ReportDataModule : public ::testing::Test
{
protected:
    // On the defaults of that fixture folder.
    explicit ReportDataModule(const char *defaultsFolder = "csvreport") : defaultsFolder(defaultsFolder) {}

    static void SetUpTestSuite() { RegisterAllElementClasses(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {testsupport::fixturePath(QLatin1String(defaultsFolder))};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(ui(), l);
        ASSERT_NE(dm->Defaults(), nullptr);
        open = testsupport::NewProject(ctFossilSupplier);
        dm->SetOpenProject(open->AsOpenProject());
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void TearDown() override
    {
        QLocale::setDefault(saved);
        dm->SetOpenProject(nullptr);
    }

    virtual IUserInterface *ui() { return &fakeUi; }

    // The shared chain, with its standard: the printed reports show it.
    TElemFuelChain1 *Chain(TElemMonth *month, const char *batch, double ci, const char *feedstock = "Wheat",
                           double litres = 1000) const
    {
        TElemFuelChain1 *chain = testsupport::Chain(month, batch, ci, feedstock, litres);
        testsupport::Pick(chain->Standard, "Full scheme");
        return chain;
    }

    const char *defaultsFolder;
    QTemporaryDir dir;
    FakeUserInterface fakeUi;
    std::unique_ptr<TdmMarlo> dm;
    std::unique_ptr<TElemProject> open;
    QLocale saved;
};
