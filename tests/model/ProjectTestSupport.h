/*
 * A test fixture that swaps extra element and row classes into the global class registry, builds a
 * data module beside a temporary folder from the project file defaults fixture, and sets a UK
 * English locale. TearDown undoes each step in reverse order. The helpers build a project that the
 * module treats as its open one, add years and months under it, and read back child captions.
 */
#pragma once

// A data module with the project file test defaults, the project, year and
// month classes, and module stand-ins registered under the real type names
// for the length of one test.

#include "DefaultsTestSupport.h"
#include "ElementTestClasses.h"
#include "FakeUserInterface.h"
#include "ProjectFileTestSupport.h"
#include "SimpleXml.h"
#include "TestSupport.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "udmMarlo.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The whole registry is copied before any registration so that TearDown can put it back
        // and later tests never see these classes.
        m_savedRegistry = TClassRegistry::Global();
        RegisterProjectElementClasses();
        TClassRegistry &r = TClassRegistry::Global();
        r.RegisterElementClass(QStringLiteral("FuelChain1"), &ElementFactory<TestFuelChain>);
        r.RegisterElementClass(QStringLiteral("CropProduction1"), &ElementFactory<TestCrop>);
        r.RegisterElementClass(QStringLiteral("FeedstockTrans"), &ElementFactory<TestTransport>);
        r.RegisterElementClass(QStringLiteral("Generic"), &ElementFactory<TestGeneric>);
        r.RegisterRowClass(QStringLiteral("Fertiliser"), &RowFactory<TestFertiliser>);

        ASSERT_TRUE(dir.isValid());
        dm = DataModuleBeside(dir, testsupport::fixturePath(QStringLiteral("projectfile/defaults.xml")), &ui);
        ASSERT_NE(dm, nullptr);
        // The module built here must be the one dmMarlo() returns, since code under test reaches
        // the module through that call.
        ASSERT_EQ(dmMarlo(), dm.get());
        ASSERT_NE(dm->Defaults(), nullptr);

        // The locale is saved after the module is built and restored first in TearDown.
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void TearDown() override
    {
        QLocale::setDefault(m_savedLocale);
        // The module is dropped before the registry is restored, the reverse of SetUp's order.
        dm.reset();
        TClassRegistry::Global() = m_savedRegistry;
    }

    // A new project of a company type; the data module's open project.
    std::unique_ptr<TElemProject> NewProject(TCompanyType companyType = ctRenewableSupplier, TSchemeType scheme = stUK)
    {
        std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
        project->CompanyTypeProp()->SetAsInteger(companyType);
        project->SetScheme(scheme);
        // The module is given the project's open-project view while the returned pointer keeps
        // ownership, so the project must outlive its use as the open project.
        dm->SetOpenProject(project->AsOpenProject());
        return project;
    }

    static TElemYear *AddYear(TElemProject *project, int code)
    {
        auto *year = CreateElement<TElemYear>(project);
        year->SetYearCode(code);
        return year;
    }

    static TElemMonth *AddMonth(TElement *year, const QString &caption)
    {
        auto *month = CreateElement<TElemMonth>(year);
        month->CaptionProp()->SetAsText(caption);
        return month;
    }

    // The captions of the children, joined by blanks.
    static QString Captions(const TElement *element)
    {
        QStringList out;
        for (int i = 0; i < element->ChildCount(); ++i)
            out.append(element->ChildElement(i)->CaptionProp()->AsText());
        // Two months captioned "Jan" and "Feb" give "Jan Feb"; an element with no children gives
        // an empty string.
        return out.join(QLatin1Char(' '));
    }

    QString FilePath(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;

private:
    TClassRegistry m_savedRegistry;
    QLocale m_savedLocale;
};
