#pragma once

// What the report wizard tests share: a new open project of a fossil-fuel
// supplier on the CSV report fixture's defaults, a folder for the files, and
// the scripted prompts that answer the wizard.

#include "ReportProjectBuilders.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "UserInterface.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWizard>

#include <functional>

namespace uitest {

class ReportWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        ASSERT_NE(dm().Defaults(), nullptr);
        ASSERT_TRUE(dm().NewProject(false));
        open()->CompanyTypeProp()->SetAsInteger(ctFossilSupplier);
    }
    void TearDown() override { QLocale::setDefault(saved); }

    TdmMarlo &dm() { return fixture.dm(); }
    TElemProject *open() { return dm().Project(); }
    QString File(const QString &name) const { return dir.filePath(name); }

    // Expects the wizard of that object name, which `show` opens; the
    // script acts on the shown wizard and answers its result.
    template <class TWizard>
    void RunWizard(const QString &objectName, const std::function<void()> &show,
                   const std::function<int(TWizard &)> &script)
    {
        prompts.ExpectDialog(objectName, [&](QDialog &d) { return script(static_cast<TWizard &>(d)); });
        show();
        EXPECT_TRUE(prompts.Done());
    }

    QTemporaryDir dir;
    QLocale saved;
    TUserInterface ui{dir.filePath(QStringLiteral("Tessaly.conf"))};
    DataModuleFixture fixture{&ui, QStringLiteral("csvreport")};
    ScriptedPrompter prompts;
};

// The status column of the wizard's list of projects.
inline QStringList ListedStatuses(QWizard &w)
{
    QStringList out;
    auto *list = w.findChild<QTreeWidget *>(QStringLiteral("lvFiles"));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(1);
    return out;
}

// The rows of the list of chains without a carbon intensity, cell by cell.
inline QList<QStringList> ListedWithoutResult(QWizard &w)
{
    QList<QStringList> rows;
    auto *list = w.findChild<QTableWidget *>(QStringLiteral("grWithoutResult"));
    for (int r = 0; list && r < list->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < list->columnCount(); ++c)
            row << list->item(r, c)->text();
        rows << row;
    }
    return rows;
}

} // namespace uitest
