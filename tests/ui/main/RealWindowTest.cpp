// The small dialogs as real windows on an X server (the CTest entry
// "test_ui_xvfb" runs these under xvfb-run): each is shown, centred where
// the program puts it, and its pixels on the screen are saved for a person
// to look at (build/screenshots/xvfb-*.png).

#include "BindingTestForm.h"
#include "DiagramBlock.h"
#include "DiagramTestSupport.h"
#include "DiagramView.h"
#include "Clock.h"
#include "FakeSecretStore.h"
#include "FuelChainFormSupport.h"
#include "ModuleEditors.h"
#include "ufmMain.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "TestSupport.h"
#include "UserInterface.h"
#include "uNumericEdit.h"
#include "ufmTrace.h"
#include "uDefaults.h"
#include "uElemConversion1.h"
#include "ufmChainModels.h"
#include "ufmDefaults.h"
#include "ufmDownloadDefaults.h"
#include "ufmPrepareUpgrade.h"
#include "ufmUpgrade.h"
#include "ufmLinkDialog.h"
#include "ufmGetPassword.h"
#include "ufmProxyParams.h"
#include "ufmSetPassword.h"
#include "ufmReportAnnual.h"
#include "ufmReportProjects.h"
#include "ufmReportMonthlyCSV.h"
#include "ufmProjectbrowser.h"
#include "uElemFuelChain1.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uElementTransfer.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QProcess>
#include <QGuiApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTableView>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

// The window as the X server shows it; false when it never appeared or
// shows one colour only.
bool GrabFromScreen(QWidget &window, const QString &name)
{
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QTest::qWait(50); // the first paint
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    uitest::SaveScreenshot(shot, QStringLiteral("xvfb-") + name);
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    return colours.size() > 8;
}

class RealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!uitest::RealWindows())
            GTEST_SKIP() << "needs an X server (run by the test_ui_xvfb entry)";
    }
    // Expects the dialog, checks it is centred on the screen and grabs it.
    void ExpectShown(const char *dialog, const char *shot, int result = QDialog::Rejected)
    {
        prompts.ExpectDialog(QLatin1String(dialog), [=](QDialog &d) {
            EXPECT_TRUE(GrabFromScreen(d, QLatin1String(shot))) << shot;
            const QPoint centre = d.screen()->availableGeometry().center();
            // Qt leaves room for a frame it guesses (no window manager here).
            EXPECT_LE((d.frameGeometry().center() - centre).manhattanLength(), 60) << shot;
            EXPECT_TRUE(d.screen()->availableGeometry().contains(d.frameGeometry())) << shot;
            return result;
        });
    }

    QTemporaryDir dir;
    TUserInterface ui{dir.filePath(QStringLiteral("Tessaly.conf"))};
    uitest::DataModuleFixture fixture{&ui};
    ScriptedPrompter prompts;
};

TEST_F(RealWindow, EverySmallDialogOnTheScreen)
{
    QString password = QStringLiteral("secret");
    ExpectShown("fmSetPassword", "set-password");
    EditProjectPassword(password);
    ExpectShown("fmGetPassword", "get-password");
    AskProjectPassword(password);

    IMainWindowHost host;
    ui.SetHost(&host);
    ExpectShown("fmSchemeSelect", "scheme-select");
    ui.SelectScheme();

    TManualClock clock;
    ExpectShown("fmAbout", "about", QDialog::Accepted);
    ui.ShowAbout(6);

    ExpectShown("fmLinkDialog", "link-dialog");
    TfmLinkDialog::ShowMessageWithLink(
        QStringLiteral("This chain is not a RED 2009 default chain.\r\nRead <LINK>the guidance</LINK> first."),
        QStringLiteral("https://example.org/guidance"));
    EXPECT_TRUE(prompts.Done());

    // The trace window is not modal: it shows itself.
    testsupport::writeAll(fixture.FilePath(QStringLiteral("tessaly.dpr")), "");
    fixture.dm().Trace(QStringLiteral("LoadDefaults(0): defaults.xml"));
    ASSERT_NE(ui.TraceWindow(), nullptr);
    EXPECT_TRUE(GrabFromScreen(*ui.TraceWindow(), QStringLiteral("trace")));
    ui.TraceWindow()->hide();
}

TEST_F(RealWindow, ReportWizardsOnTheScreen)
{
    ASSERT_TRUE(fixture.dm().NewProject(false));
    ExpectShown("fmReportMonthlyCSV", "monthly-csv");
    ShowMonthlyCSVReport(20150, 3);
    ExpectShown("fmReportAnnual", "year-overview");
    ShowYearOverview(20150);
    ExpectShown("fmReportProjects", "projects-report");
    ShowProjectsReport();
    EXPECT_TRUE(prompts.Done());
}

// The proxy dialog in the wizards' English, filled once the keyring answered;
// its tab order runs down the form.
TEST_F(RealWindow, ProxyDialogOnTheScreen)
{
    const TProxyLocations locations{dir.filePath(QStringLiteral("proxy")), {}, {}};
    ASSERT_EQ(SaveProxyParams({true, 3128, QStringLiteral("proxy.example.lan"), QStringLiteral("ann"), {}}, locations),
              QString());
    FakeSecretStore secrets;
    secrets.secrets.insert(QStringLiteral("proxy-password"), QStringLiteral("secret"));
    TProxySettingsStore store(secrets, ui, locations);
    prompts.ExpectDialog(QStringLiteral("fmProxyParams"), [](QDialog &d) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<TfmProxyParams &>(d).Filled(); }, 5000));
        EXPECT_TRUE(GrabFromScreen(d, QStringLiteral("proxy-params-en")));
        const QPoint centre = d.screen()->availableGeometry().center();
        EXPECT_LE((d.frameGeometry().center() - centre).manhattanLength(), 60);

        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        d.findChild<QWidget *>(QStringLiteral("edPRoxyServerName"))->setFocus(Qt::TabFocusReason);
        for (const char *next : {"edProxyPort", "ck__ProxyAuthentification", "edProxyUsername", "edPRoxyPAssword",
                                 "bb__Ok", "bb__Cancel"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(next));
        }
        return QDialog::Rejected;
    });
    TProxyParams params;
    EXPECT_FALSE(ShowProxyDialog(store, params, UpgradeEnglishText));
    EXPECT_TRUE(prompts.Done());
}

TEST_F(RealWindow, DefaultsViewerAndChainChooserOnTheScreen)
{
    TDefDefaults shipped;
    shipped.LoadFromFile(QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"));
    ExpectShown("fmDefaults", "defaults-viewer", QDialog::Accepted);
    OpenDefaultsViewer(&shipped, QString(), false);
    ExpectShown("fmChainModels", "chain-models");
    TChainChoice choice;
    EXPECT_FALSE(ChooseDefaultChain(shipped.Versions->FindByIdent(QStringLiteral("20130415000000")), choice));
    EXPECT_TRUE(prompts.Done());
}

// A form made with the form builder, on a real screen: the tab order, and
// the warning balloon that leaving a field out of tolerance shows, by a
// mouse click as by Tab, for its 7.5 seconds.
TEST_F(RealWindow, BoundFormTabOrderAndBalloon)
{
    TManualClock clock;
    BoundProject data(fixture.dm(), 20150, "2"); // June 2015: crop yield 3.2 t/ha, 30 %
    auto *crop = data.Below<TElemCropProduction1>();
    ASSERT_EQ(crop->FindProperty(QStringLiteral("CropYield"))->AsFloat(), 3.2);
    TfmBindingTest form(crop, BuildCropFields);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.ShowElement();

    form.Control<QWidget>("edCaption")->setFocus(Qt::TabFocusReason);
    for (const char *next : {"meDescription", "enCropYield", "cb__UnitCropYield", "enPesticide"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(next));
    }

    auto *yield = form.Control<TNumericEdit>("enCropYield");
    QWidget *balloon = nullptr;
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "left by a click" : "left by Tab");
        QTest::mouseClick(yield, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), yield);
        yield->selectAll();
        QTest::keyClicks(yield, QStringLiteral("12"));
        if (byMouse)
            QTest::mouseClick(form.Control<QWidget>("enPesticide"), Qt::LeftButton);
        else
            QTest::keyClick(yield, Qt::Key_Tab);
        QApplication::processEvents();
        balloon = form.findChild<QWidget *>(QStringLiteral("BalloonHint"));
        ASSERT_NE(balloon, nullptr);
        EXPECT_TRUE(balloon->isVisible());
        EXPECT_TRUE(balloon->findChild<QLabel *>()->text().contains(QStringLiteral("\u00B130%")));
        if (byMouse) {
            QTest::qWait(50);
            const QRect area = form.frameGeometry().united(balloon->frameGeometry());
            uitest::SaveScreenshot(
                form.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
                QStringLiteral("xvfb-binding-form-balloon"));
        }
        clock.Advance(7499);
        EXPECT_TRUE(balloon->isVisible());
        clock.Advance(1);
        EXPECT_FALSE(balloon->isVisible());
    }
}

// The main window with its project page on a real screen, and the tab
// order through the project's fields into the company's.
TEST_F(RealWindow, ProjectPageOnTheScreen)
{
    TManualClock clock{QDateTime(QDate(2025, 6, 10), QTime(12, 0))};
    // The window on this fixture's data module (the program's one).
    const QString settings = dir.filePath(QStringLiteral("main.conf"));
    {
        TSettingsStore store(settings);
        store.WriteString(QStringLiteral("scheme\\ShowSelectSchemeAtStartup"), QStringLiteral("FALSE"));
        store.WriteString(QStringLiteral("forms\\TfmMain\\meOptionShowsplashscreenOnStart.Checked"),
                          QStringLiteral("FALSE"));
    }
    TfmMain window(settings);
    ui.SetHost(&window);
    const auto unhost = qScopeGuard([this] { ui.SetHost(nullptr); });
    window.show();
    ASSERT_TRUE(fixture.dm().NewProject(false));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.ShowProjectPage();
    const auto *tree = window.findChild<QAbstractItemView *>(QStringLiteral("vtProject"));
    ASSERT_EQ(tree->model()->rowCount(), 1);
    EXPECT_TRUE(tree->visualRect(tree->model()->index(0, 0)).isValid());
    EXPECT_TRUE(GrabFromScreen(window, QStringLiteral("project-page")));

    window.findChild<QWidget *>(QStringLiteral("edProjectName"))->setFocus(Qt::TabFocusReason);
    for (const char *next : {"meDescription", "cbFuelTypeProduced", "cbCountryOrigin", "bbNewYear", "bbProtectProject",
                             "edCompanyName", "meCompanyAddress", "edCompanyZip"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(next));
    }
    window.YearMonthPage().ShowYear(nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("cbYears"));
    for (const char *next : {"edYearDescription", "cbMonths", "bbCreate", "bbCancel"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(next));
    }
    EXPECT_TRUE(GrabFromScreen(window, QStringLiteral("year-page")));
}

} // namespace

namespace {

// The diagram of a month with a liquid and a gaseous chain on a real
// screen at 100 %, the labels of the module under the mouse filled.
TEST_F(RealWindow, DiagramOnTheScreen)
{
    const QString settings = dir.filePath(QStringLiteral("diagram.conf"));
    {
        TSettingsStore store(settings);
        store.WriteString(QStringLiteral("scheme\\ShowSelectSchemeAtStartup"), QStringLiteral("FALSE"));
        store.WriteString(QStringLiteral("forms\\TfmMain\\meOptionShowsplashscreenOnStart.Checked"),
                          QStringLiteral("FALSE"));
    }
    TfmMain window(settings);
    ui.SetHost(&window);
    const auto unhost = qScopeGuard([this] { ui.SetHost(nullptr); });
    window.show();
    ASSERT_TRUE(fixture.dm().NewProject(false));
    TElemMonth *month = uitest::DiagramMonth(fixture.dm().Project(), 3);
    uitest::TwoChainMonth(month);
    window.RefreshProjectTree(month);
    window.UpdateUIState();
    window.findChild<QComboBox *>(QStringLiteral("cbZoom"))->setCurrentText(QStringLiteral("100%"));
    auto *view = window.findChild<TDiagramView *>(QStringLiteral("atDesign"));
    ASSERT_EQ(view->Blocks().size(), 14);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    uitest::HoverAt(view->viewport(), view->mapFromScene(view->Blocks()[4]->sceneBoundingRect().center()));
    EXPECT_FALSE(window.findChild<QLabel *>(QStringLiteral("laModuleInfo"))->text().isEmpty());
    EXPECT_TRUE(GrabFromScreen(window, QStringLiteral("diagram")));
}

// The base module form on a crop module, opened as the diagram opens it,
// with a fuel row just added and its type in edit.
TEST_F(RealWindow, ModuleFormOnTheScreen)
{
    BoundProject data(fixture.dm(), 20150, "2");
    auto *crop = data.Below<TElemCropProduction1>();
    SetEditorFactory(&MakeModuleEditor);
    prompts.ExpectDialog(QStringLiteral("fmSimpleModule"), [](QDialog &d) {
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        Click(d, "bbAddFuelperhectares");
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_NE(qobject_cast<QComboBox *>(QApplication::focusWidget()), nullptr);
        EXPECT_TRUE(GrabFromScreen(d, QStringLiteral("module-form")));
        const QPoint centre = d.screen()->availableGeometry().center();
        EXPECT_LE((d.frameGeometry().center() - centre).manhattanLength(), 60);
        return Click(d, "bbClose");
    });
    crop->ShowEditor();
    SetEditorFactory(nullptr);
    EXPECT_TRUE(prompts.Done());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The defaults wizard on the screen: its welcome page, and the error page
// that a defaults file without an address leads to.
TEST_F(RealWindow, DefaultsWizardOnTheScreen)
{
    FakeSecretStore secrets;
    TProxySettingsStore store(secrets, ui, {dir.filePath(QStringLiteral("proxy")), {}, {}});
    prompts.ExpectDialog(QStringLiteral("fmDownloadDefaults"), [](QDialog &d) {
        auto &wizard = static_cast<TfmDownloadDefaults &>(d);
        EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.ProxyLoaded(); }, 5000));
        EXPECT_TRUE(GrabFromScreen(d, QStringLiteral("defaults-wizard-welcome")));
        Click(d, "bbNext");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return wizard.currentId() == TfmDownloadDefaults::paNetworkErrorId; }, 20000));
        EXPECT_TRUE(GrabFromScreen(d, QStringLiteral("defaults-wizard-error")));
        return Click(d, "bbCancel");
    });
    TfmDownloadDefaults wizard(fixture.dm(), store);
    EXPECT_EQ(Prompter().Exec(wizard), QDialog::Rejected);
    EXPECT_TRUE(prompts.Done());
}

// The upgrade wizard on the screen: its introduction, and the choice page
// with the message a list that cannot be fetched leads to.
TEST_F(RealWindow, UpgradeWizardOnTheScreen)
{
    FakeSecretStore secrets;
    TProxySettingsStore store(secrets, ui, {dir.filePath(QStringLiteral("proxy")), {}, {}});
    prompts.ExpectDialog(QStringLiteral("fmUpgrade"), [](QDialog &d) {
        auto &wizard = static_cast<TfmUpgrade &>(d);
        EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.ProxyLoaded(); }, 5000));
        EXPECT_TRUE(GrabFromScreen(d, QStringLiteral("upgrade-wizard-welcome")));
        Click(d, "bbNext");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return wizard.currentId() == TfmUpgrade::wpVerifUpgradeId && !wizard.Busy(); }, 20000));
        EXPECT_TRUE(GrabFromScreen(d, QStringLiteral("upgrade-wizard-failure")));
        return Click(d, "bbCancel");
    });
    TfmUpgrade wizard(store);
    wizard.CacheFolder = dir.filePath(QStringLiteral("cache"));
    EXPECT_EQ(Prompter().Exec(wizard), QDialog::Rejected);
    EXPECT_TRUE(prompts.Done());
}

// In developer mode: the wizard's packaging panel and the tool it opens.
TEST_F(RealWindow, UpgradePackagingToolOnTheScreen)
{
    FakeSecretStore secrets;
    TProxySettingsStore store(secrets, ui, {dir.filePath(QStringLiteral("proxy")), {}, {}});
    prompts.ExpectDialog(QStringLiteral("fmUpgrade"), [&](QDialog &d) {
        EXPECT_TRUE(GrabFromScreen(d, QStringLiteral("upgrade-wizard-developer")));
        prompts.ExpectDialog(QStringLiteral("fmPrepareUpgrade"), [](QDialog &tool) {
            EXPECT_TRUE(GrabFromScreen(tool, QStringLiteral("prepare-upgrade")));
            return QDialog::Rejected;
        });
        Click(d, "bbCreateUpdate");
        return Click(d, "bbCancel");
    });
    TfmUpgrade wizard(store);
    wizard.CacheFolder = dir.filePath(QStringLiteral("cache"));
    wizard.SetPackagingFolder(dir.path());
    wizard.AddPackageFile(fixture.FilePath(QStringLiteral("defaults.xml")), QStringLiteral("defaults.xml"));
    EXPECT_EQ(Prompter().Exec(wizard), QDialog::Rejected);
    EXPECT_TRUE(prompts.Done());
}

} // namespace

namespace {

// A conversion plant's form, opened as the diagram opens it.
TEST_F(RealWindow, ProcessModuleFormOnTheScreen)
{
    BoundProject data(fixture.dm(), 20150, "2");
    auto *plant = data.Below<TElemConversion1>();
    SetEditorFactory(&MakeModuleEditor);
    ExpectShown("fmSimpleModule", "module-form-conversion");
    plant->ShowEditor();
    SetEditorFactory(nullptr);
    EXPECT_TRUE(prompts.Done());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The fuel-chain form on an Irish chain of methodology 2, opened as the
// diagram opens it: Tab walks its fields top down, then the chain's
// accuracy level, then the buttons.
TEST_F(RealWindow, FuelChainFormOnTheScreen)
{
    ChainProject::CopyDefaultsInto(QFileInfo(fixture.FilePath(QStringLiteral("defaults.xml"))).path());
    ChainProject data(fixture.dm(), stIrish, ctIrishSupplier, 20110, "6");
    ASSERT_EQ(data.Methodology(), 2);
    SetEditorFactory(&MakeModuleEditor);
    const auto restore = qScopeGuard([] { SetEditorFactory(nullptr); });
    prompts.ExpectDialog(QStringLiteral("fmSimpleModule"), [](QDialog &d) {
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        auto *first = d.findChild<QWidget *>(QStringLiteral("edCaption"));
        first->setFocus(Qt::TabFocusReason);
        QStringList order;
        int lastY = -1;
        for (int i = 0; i < 60 && QApplication::focusWidget() && order.size() < 60; ++i) {
            QWidget *focus = QApplication::focusWidget();
            order << focus->objectName();
            if (focus->objectName() == QLatin1String("bbClose"))
                break;
            // Inside the details, each field lies below the one before.
            if (auto *details = d.findChild<QWidget *>(QStringLiteral("paDetails")); details->isAncestorOf(focus)) {
                const int y = focus->mapTo(details, QPoint(0, 0)).y();
                EXPECT_GE(y, lastY) << focus->objectName().toStdString();
                lastY = y;
            }
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        EXPECT_LT(order.indexOf(QStringLiteral("cbModuleAccuracyLevel")), order.indexOf(QStringLiteral("bbReset")))
            << order.join(u' ').toStdString();
        EXPECT_GE(order.indexOf(QStringLiteral("cbModuleAccuracyLevel")), 0) << order.join(u' ').toStdString();
        first->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(GrabFromScreen(d, QStringLiteral("fuelchain-form")));
        return Click(d, "bbClose");
    });
    data.chain->ShowEditor();
    EXPECT_TRUE(prompts.Done());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

namespace {

// The project browser on the screen, and a clipboard document that goes
// out to the X clipboard (read by xclip) and comes back from it.
TEST_F(RealWindow, ProjectBrowserAndTheXClipboard)
{
    std::unique_ptr<TElemProject> target(CreateElement<TElemProject>(nullptr));
    std::unique_ptr<TElemProject> other(CreateElement<TElemProject>(nullptr));
    other->CaptionProp()->SetAsText(QStringLiteral("Supplier project"));
    auto *year = CreateElement<TElemYear>(other.get());
    year->SetYearCode(20150);
    auto *month = CreateElement<TElemMonth>(year);
    month->CaptionProp()->SetAsText(QStringLiteral("0"));
    auto *chain = CreateElement<TElemFuelChain1>(month, dmForce);
    chain->FuelTypeProduced->SelectItemIndex(0);

    TfmProjectbrowser browser(target.get(), other.get(), 20150, 0, TfmProjectbrowser::bmChains);
    ASSERT_TRUE(browser.SetChecked(chain, true));
    ExpectShown("fmProjectbrowser", "project-browser");
    Prompter().Exec(browser);
    EXPECT_TRUE(prompts.Done());

    if (!testsupport::haveProgram(QStringLiteral("xclip")))
        GTEST_SKIP() << "xclip not installed";
    auto runXclip = [](const QStringList &args, const QByteArray &input) {
        // The event loop runs meanwhile: the clipboard's owner must answer.
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
                    QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} + args);
        EXPECT_TRUE(xclip.waitForStarted());
        xclip.write(input);
        xclip.closeWriteChannel();
        for (int i = 0; i < 500 && !xclip.waitForFinished(10); ++i)
            QCoreApplication::processEvents();
        return xclip.readAllStandardOutput();
    };
    const QString copy = month->SaveToXMLText(nullptr, nullptr);
    QGuiApplication::clipboard()->setText(copy);
    const QByteArray out = runXclip({QStringLiteral("-o")}, {});
    EXPECT_EQ(ParseClipboardText(QString::fromUtf8(out)).Kind, TClipboardKind::Month);

    // Back: xclip owns the clipboard now and Qt reads it from the server.
    runXclip({QStringLiteral("-i")}, out);
    QString back;
    for (int i = 0; i < 100 && back.isEmpty(); ++i) {
        QTest::qWait(10);
        back = QGuiApplication::clipboard()->text();
    }
    EXPECT_EQ(ParseClipboardText(back).Kind, TClipboardKind::Month);
    // Taking the clipboard back ends the xclip that served it.
    QGuiApplication::clipboard()->setText(QStringLiteral("done"));
}

} // namespace
