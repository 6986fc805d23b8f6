// A newcomer's first hour, on a real window (the CTest entry "test_ui_xvfb"
// runs it under xvfb-run), through the main window's own actions and
// widgets with every dialog answered from the script: a new project, its
// company type, a year and a month, the rapeseed biodiesel default chain,
// its generic stage's total changed, the chain's figures read from its
// form, a plain save and reopen, a password save and a reopen with a wrong
// then the right password, the monthly CSV written and read back, the year
// overview printed to PDF from its preview and read back, and the month
// copied and pasted. Each step asserts the figures and leaves a picture
// (build/screenshots/journey-*.png).

#include "DiagramView.h"
#include "MainWindowSupport.h"
#include "ModuleEditors.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "uElemFuelChain.h"
#include "uElemGeneric.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uNumericEdit.h"
#include "ufmChainModels.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

class Journey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!uitest::RealWindows())
            GTEST_SKIP() << "needs an X server (run by the test_ui_xvfb entry)";
        QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"),
                    program.FilePath(QStringLiteral("defaults.xml")));
        program.QuietStart();
        SetEditorFactory(&MakeModuleEditor); // as the program body does
        window = &program.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override { SetEditorFactory(nullptr); }

    QAction *Action(const char *name) const { return window->Action(QLatin1String(name)); }
    template <class W>
    W *Find(const char *name) const
    {
        auto *w = window->findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TElemProject *Project() const { return program.dm->Project(); }
    // The screen's pixels of the window, as a person sees them.
    void Shot(const char *step)
    {
        QCoreApplication::sendPostedEvents();
        QTest::qWait(50);
        uitest::SaveScreenshot(window->screen()->grabWindow(window->winId()).toImage(),
                               QStringLiteral("journey-") + QLatin1String(step));
    }
    void ChooseData(QComboBox *combo, int data)
    {
        const int index = combo->findData(data);
        ASSERT_GE(index, 0) << data;
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
    void ChooseText(QComboBox *combo, const QString &text)
    {
        const int index = combo->findText(text, Qt::MatchContains);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
    void SelectInTree(const TElement *element)
    {
        window->RefreshProjectTree(const_cast<TElement *>(element));
        QApplication::processEvents();
    }
    TElemMonth *FirstMonth() const
    {
        const TElement *year = Project()->ChildCount() ? Project()->ChildElement(0) : nullptr;
        return year && year->ChildCount() ? dynamic_cast<TElemMonth *>(year->ChildElement(0)) : nullptr;
    }
    TElemFuelChain *Chain(const TElemMonth *month) const
    {
        for (int i = 0; month && i < month->ChildCount(); ++i)
            if (auto *chain = dynamic_cast<TElemFuelChain *>(month->ChildElement(i)))
                return chain;
        return nullptr;
    }
    // The figures of the fuel-chain form's summary, as shown.
    struct TShown
    {
        QString intensityText, savingText;
        double intensity = NAN;
        double saving = NAN;
    };
    static TShown ShownFigures(const QString &summary)
    {
        TShown shown;
        static const QRegularExpression ci(QStringLiteral("Carbon intensity: <b>([-0-9.]+)</b>"));
        static const QRegularExpression saving(QStringLiteral("GHG Saving: <b>([-0-9.]+)</b>"));
        if (const auto m = ci.match(summary); m.hasMatch())
            shown.intensity = (shown.intensityText = m.captured(1)).toDouble();
        if (const auto m = saving.match(summary); m.hasMatch())
            shown.saving = (shown.savingText = m.captured(1)).toDouble();
        return shown;
    }
    // The text of each page of a PDF, as poppler's pdftotext reads it.
    static QStringList PdfPages(const QString &pdf, bool layout)
    {
        QStringList args = {pdf, QStringLiteral("-")};
        if (layout)
            args.prepend(QStringLiteral("-layout"));
        QByteArray out, err;
        EXPECT_EQ(testsupport::runProgram(QStringLiteral("pdftotext"), args, {}, &out, &err), 0) << err.toStdString();
        QStringList pages = QString::fromUtf8(out).split(u'\f');
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }
    // The last two numbers of the first line, from the one that starts with
    // the text on, that ends in two numbers: a row, or the row of a group.
    static QStringList LastTwoNumbers(const QString &page, const QString &start)
    {
        const QStringList lines = page.split(u'\n');
        qsizetype i = 0;
        while (i < lines.size() && !lines[i].trimmed().startsWith(start))
            ++i;
        for (; i < lines.size(); ++i) {
            const QStringList words = lines[i].split(u' ', Qt::SkipEmptyParts).mid(1);
            if (words.size() < 2)
                continue;
            const QStringList last = words.mid(words.size() - 2);
            bool number1 = false, number2 = false;
            last[0].toDouble(&number1);
            last[1].toDouble(&number2);
            if (number1 && number2)
                return last;
        }
        return {};
    }
    // Opens the element's form by a double click's action, runs the script on it and closes it.
    void EditModule(TElement *module, const std::function<void(QDialog &)> &script)
    {
        window->findChild<TDiagramView *>(QStringLiteral("atDesign"))->ClearSelection();
        window->Diagram().SelectBlockOfElement(module);
        window->UpdateUIState();
        QApplication::processEvents();
        ASSERT_TRUE(Action("ac__BlockEdit")->isEnabled());
        prompts.ExpectDialog(QStringLiteral("fmSimpleModule"), [&](QDialog &form) {
            script(form);
            return Click(form, "bbClose");
        });
        Action("ac__BlockEdit")->trigger();
        EXPECT_TRUE(prompts.Done());
    }

    TManualClock clock{QDateTime(QDate(2025, 6, 10), QTime(12, 0))};
    MainWindowProgram program{QString(), QString()};
    TfmMain *window = nullptr;
    ScriptedPrompter prompts;
};

TEST_F(Journey, ANewcomersFirstHour)
{
    Shot("01-start");

    // The project page: a name, the company type, the fuel type.
    Find<QLineEdit>("edProjectName")->selectAll();
    QTest::keyClicks(Find<QLineEdit>("edProjectName"), QStringLiteral("North mill"));
    ChooseText(Find<QComboBox>("cbFuelTypeProduced"), QStringLiteral("Biodiesel"));
    Find<QRadioButton>("rbCompanyType__CTHO930")->click();
    EXPECT_EQ(Project()->CaptionProp()->AsText(), QStringLiteral("North mill"));
    EXPECT_EQ(Project()->CompanyTypeProp()->AsInteger(), ctRenewableSupplier);
    ASSERT_TRUE(Action("ac__FileNewYear")->isEnabled());
    Shot("02-project");

    // A year and its first month.
    Action("ac__FileNewYear")->trigger();
    ChooseData(Find<QComboBox>("cbYears"), 20230);
    Shot("03-new-year");
    Find<QPushButton>("bbCreate")->click();
    TElemMonth *month = FirstMonth();
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->Year()->YearCode(), 20230);
    SelectInTree(month);
    EXPECT_EQ(window->Diagram().ShownMonth(), month);

    // The rapeseed biodiesel default chain.
    prompts.ExpectDialog(QStringLiteral("fmChainModels"), [&](QDialog &d) {
        auto *feedstocks = d.findChild<QComboBox *>(QStringLiteral("cbFeedStockType"));
        const int index = feedstocks->findText(QStringLiteral("Oilseed rape"));
        EXPECT_GE(index, 0);
        feedstocks->setCurrentIndex(index);
        Q_EMIT feedstocks->activated(index);
        auto *chains = d.findChild<QTreeWidget *>(QStringLiteral("lvChains"));
        EXPECT_GT(chains->topLevelItemCount(), 0);
        chains->setCurrentItem(chains->topLevelItem(0));
        uitest::Screenshot(&d, QStringLiteral("journey-04-chooser"));
        auto &chooser = static_cast<TfmChainModels &>(d);
        const QString warning = chooser.Chooser().LoadWarning(chooser.SelectedTag());
        if (!warning.isEmpty())
            prompts.ExpectMessage(warning);
        prompts.ExpectDialog(QStringLiteral("fmLinkDialog"), [](QDialog &link) { return Click(link, "bbOk"); });
        return Click(d, "bbLoad");
    });
    Action("ac__BlockImportFromModel")->trigger();
    ASSERT_TRUE(prompts.Done());
    TElemFuelChain *chain = Chain(month);
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(chain->IsComputable()) << chain->NotComputableReason().toStdString();
    const double defaultCI = double(chain->CarbonIntensity());
    EXPECT_GT(defaultCI, 0);
    Shot("05-default-chain");
    uitest::SaveScreenshot(window->screen()->grabWindow(window->winId()).toImage(),
                           QStringLiteral("main-window-chain"));

    // Its generic stage: the total raised by 10 units.
    TElemGeneric *generic = nullptr;
    for (int i = 0; i < month->ChildCount() && !generic; ++i)
        generic = dynamic_cast<TElemGeneric *>(month->ChildElement(i));
    ASSERT_NE(generic, nullptr);
    const TVYKProperty *stageTotal = generic->FindProperty(QStringLiteral("TotalEmissions"));
    ASSERT_TRUE(stageTotal->IsDefault());
    const double before = stageTotal->AsFloat();
    EditModule(generic, [&](QDialog &form) {
        auto *edit = form.findChild<TNumericEdit *>(QStringLiteral("enTotalEmissions"));
        ASSERT_NE(edit, nullptr);
        // Doubled, in the unit the field shows.
        const double shown = edit->Value();
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(shown * 2, 'f', edit->Decimal()));
        form.findChild<QLineEdit *>(QStringLiteral("edCaption"))->setFocus(Qt::TabFocusReason);
        EXPECT_NEAR(edit->Value(), shown * 2, 0.01);
        uitest::Screenshot(&form, QStringLiteral("journey-06-generic"));
    });
    EXPECT_FALSE(stageTotal->IsDefault());
    EXPECT_NEAR(stageTotal->AsFloat(), before * 2, before * 0.01);
    const double ci = double(chain->CarbonIntensity());
    const double saving = double(chain->GHGSaving());
    EXPECT_GT(ci, defaultCI) << "a higher stage total raises the chain's intensity";

    // The chain's volume and reported volume typed in, and its figures as
    // its form shows them.
    TShown shown;
    EditModule(chain, [&](QDialog &form) {
        for (const char *name : {"enFuelQuantity", "enFuelQuantityOutput"}) {
            auto *quantity = form.findChild<TNumericEdit *>(QLatin1String(name));
            ASSERT_NE(quantity, nullptr) << name;
            quantity->setFocus(Qt::TabFocusReason);
            quantity->selectAll();
            QTest::keyClicks(quantity, QStringLiteral("25000"));
            form.findChild<QLineEdit *>(QStringLiteral("edCaption"))->setFocus(Qt::TabFocusReason);
        }
        shown = ShownFigures(form.findChild<QLabel *>(QStringLiteral("laElementSummary"))->text());
        EXPECT_NEAR(shown.intensity, ci, 0.05);
        EXPECT_NEAR(shown.saving, saving * 100, 0.05);
        // The picture shows the volumes typed.
        if (auto *details = form.findChild<QScrollArea *>(QStringLiteral("sbDetails")))
            details->ensureWidgetVisible(form.findChild<QWidget *>(QStringLiteral("enFuelQuantityOutput")));
        uitest::Screenshot(&form, QStringLiteral("journey-07-chain"));
    });
    for (const char *name : {"FuelQuantity", "FuelQuantityOutput"})
        EXPECT_NEAR(chain->FindProperty(QLatin1String(name))->AsFloat(), 25000, 1e-9) << name;

    // Saved plain, opened again.
    const QString plain = program.FilePath(QStringLiteral("north mill.ruq"));
    prompts.ExpectSaveFile(plain);
    Action("ac__FileSaveAs")->trigger();
    ASSERT_TRUE(prompts.Done());
    EXPECT_TRUE(testsupport::readAll(plain).contains("<vyk"));
    prompts.ExpectOpenFile(plain);
    Action("ac__FileOpen")->trigger();
    ASSERT_TRUE(prompts.Done());
    ASSERT_NE(Chain(FirstMonth()), nullptr);
    EXPECT_NEAR(double(Chain(FirstMonth())->CarbonIntensity()), ci, 1e-6);
    Shot("08-reopened");

    // Protected with a password, saved, opened with a wrong then the right one.
    prompts.ExpectDialog(QStringLiteral("fmSetPassword"), [](QDialog &d) {
        d.findChild<QRadioButton *>(QStringLiteral("rgProtected"))->click();
        for (const char *name : {"edPass1", "edPass2"})
            d.findChild<QLineEdit *>(QLatin1String(name))->setText(QStringLiteral("rapeseed"));
        return Click(d, "bbOk");
    });
    Find<QPushButton>("bbProtectProject")->click();
    ASSERT_TRUE(prompts.Done());
    Action("ac__FileSave")->trigger();
    EXPECT_TRUE(testsupport::readAll(plain).contains("<vykcrypt"));
    prompts.ExpectOpenFile(plain)
        .ExpectDialog(QStringLiteral("fmGetPassword"),
                      [](QDialog &d) {
                          const auto *wrong = d.findChild<QLabel *>(QStringLiteral("laWrongPassword"));
                          EXPECT_TRUE(!wrong || wrong->isHidden());
                          Type(d, "edPass", QStringLiteral("rapseed"));
                          return Click(d, "bbOk");
                      })
        .ExpectDialog(QStringLiteral("fmGetPassword"), [](QDialog &d) {
            const auto *wrong = d.findChild<QLabel *>(QStringLiteral("laWrongPassword"));
            EXPECT_TRUE(wrong && !wrong->isHidden()) << "the second prompt says the first answer was wrong";
            if (wrong) {
                EXPECT_EQ(wrong->text(), QStringLiteral("The password given was not right. 2 tries remain."));
            }
            uitest::Screenshot(&d, QStringLiteral("journey-09-wrong-password"));
            Type(d, "edPass", QStringLiteral("rapeseed"));
            return Click(d, "bbOk");
        });
    Action("ac__FileOpen")->trigger();
    ASSERT_TRUE(prompts.Done());
    EXPECT_EQ(Project()->Password(), QStringLiteral("rapeseed"));
    month = FirstMonth();
    ASSERT_NE(Chain(month), nullptr);
    EXPECT_NEAR(double(Chain(month)->CarbonIntensity()), ci, 1e-6);

    // The monthly CSV, written and read back; the status bar names the file.
    SelectInTree(month);
    const QString csv = program.FilePath(QStringLiteral("north mill.csv"));
    prompts.ExpectDialog(QStringLiteral("fmReportMonthlyCSV"), [&](QDialog &d) {
        Click(d, "bbNext");
        Click(d, "bbNext");
        d.findChild<QLineEdit *>(QStringLiteral("edFileName"))->setText(csv);
        return Click(d, "bbFinish");
    });
    Action("ac__ReportMonthlyCSV")->trigger();
    ASSERT_TRUE(prompts.Done());
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Monthly CSV report written to ") + csv);
    const QList<QByteArray> lines = testsupport::readAll(csv).split('\n');
    ASSERT_GE(lines.size(), 2);
    const QStringList header = QString::fromLatin1(lines[0].trimmed()).split(u',');
    const QStringList row = QString::fromLatin1(lines[1].trimmed()).split(u',');
    const int column = header.indexOf(QStringLiteral("Carbon intensity g CO2e/MJ"));
    ASSERT_GE(column, 0) << lines[0].toStdString();
    EXPECT_NEAR(row.value(column).toDouble(), std::round(ci * 10) / 10, 1e-9);
    Shot("10-monthly-csv");

    // Reports, Year overview: through the wizard to its print, whose preview
    // exports the PDF; read back, it holds the title, the column titles, the
    // chain's figures as its form showed them and the disclaimer.
    SelectInTree(month);
    const QString pdf = program.FilePath(QStringLiteral("north mill 2023.pdf"));
    prompts.ExpectDialog(QStringLiteral("fmReportAnnual"), [&](QDialog &wizard) {
        Click(wizard, "bbNext");
        Click(wizard, "bbNext");
        prompts.ExpectDialog(QStringLiteral("ReportPreview"), [&](QDialog &preview) {
            uitest::Screenshot(&preview, QStringLiteral("journey-11-year-overview"));
            prompts.ExpectSaveFile(pdf).ExpectOpenExternally(pdf);
            preview.findChild<QAction *>(QStringLiteral("actExportPdf"))->trigger();
            return int(QDialog::Accepted);
        });
        Click(wizard, "bbPrint");
        return Click(wizard, "bbFinish");
    });
    Action("ac__ReportAnnual")->trigger();
    ASSERT_TRUE(prompts.Done());
    ASSERT_TRUE(QFile::exists(pdf));
    const QStringList pages = PdfPages(pdf, false);
    ASSERT_EQ(pages.size(), 2);
    const QString one = pages[0].simplified();
    const QString two = pages[1].simplified();
    for (const char *text :
         {"Year overview 2023", "Table 1", "Feedstock", "General", "% Fuel supplied by feedstock type (by volume)",
          "% Data reported on biofuel characteristics", "% meeting a voluntary scheme", "Carbon",
          "Average carbon intensity g CO2e / MJ", "Average % GHG saving", "Biodiesel", "Oilseed rape",
          "Weighted average (all fuels)",
          "Disclaimer: these reports are accurate and complete only insofar as the data entered is accurate and "
          "complete."})
        EXPECT_TRUE(one.contains(QLatin1String(text))) << text << "\n" << one.toStdString();
    for (const char *text : {"Year overview 2023", "Table 2", "General information", "Feedstock origin",
                             "Sustainability information", "Average carbon intensity g CO2e / MJ", "Oilseed rape"})
        EXPECT_TRUE(two.contains(QLatin1String(text))) << text << "\n" << two.toStdString();
    // The figures, in the row of each table and in the average below table 1.
    const QStringList figures = {shown.intensityText, shown.savingText};
    const QStringList laidOut = PdfPages(pdf, true);
    ASSERT_EQ(laidOut.size(), 2);
    EXPECT_EQ(LastTwoNumbers(laidOut[0], QStringLiteral("Oilseed rape")), figures) << laidOut[0].toStdString();
    EXPECT_EQ(LastTwoNumbers(laidOut[0], QStringLiteral("Weighted average (all fuels)")), figures);
    EXPECT_EQ(LastTwoNumbers(laidOut[1], QStringLiteral("Oilseed rape")), figures) << laidOut[1].toStdString();
    QByteArray ignored;
    testsupport::runProgram(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), pdf,
                             QStringLiteral(TESSALY_BINARY_DIR "/screenshots/journey-11-year-overview-pdf")},
                            {}, &ignored, &ignored);

    // The month copied and pasted into its year: a second month, the same chain.
    SelectInTree(month);
    Action("ac__ElemCopy")->trigger();
    SelectInTree(month->Year());
    ASSERT_TRUE(Action("ac__ElemPaste")->isEnabled());
    Action("ac__ElemPaste")->trigger();
    ASSERT_EQ(month->Year()->ChildCount(), 2);
    auto *pasted = dynamic_cast<TElemMonth *>(month->Year()->ChildElement(1));
    ASSERT_NE(Chain(pasted), nullptr);
    EXPECT_NEAR(double(Chain(pasted)->CarbonIntensity()), ci, 1e-6);
    Shot("12-pasted-month");
}

} // namespace
