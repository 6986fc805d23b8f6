// The project browser: its tree and pages by mode, and the years, months
// and fuel chains it copies from another project file into the open one.

#include "MainWindowSupport.h"
#include "ReportProjectBuilders.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "Clock.h"
#include "uElemConversion1.h"
#include "uElemFuelChain1.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uSimplePageControl.h"
#include "ufmProjectbrowser.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

namespace {

TEST(ProjectBrowserRules, YearListIsTheSameForEveryScheme)
{
    // Both schemes get the same list: with 2025 as the given year it runs from code 20080, shown
    // as "2008", to 20260, one year past the given one. The half-year code 20115 sits directly
    // after 20110 as an entry of its own.
    for (TSchemeType scheme : {stUK, stIrish}) {
        const QList<int> codes = Objects(BrowserYearItems(scheme, 2025));
        EXPECT_EQ(codes.first(), 20080);
        EXPECT_EQ(codes.last(), 20260);
        EXPECT_EQ(codes.indexOf(20115), codes.indexOf(20110) + 1);
    }
    // With 2008 as the given year, the list still runs on to the 20115 entry rather than stopping
    // one year past 2008.
    EXPECT_EQ(Objects(BrowserYearItems(stUK, 2008)).last(), 20115) << "at least to 2011";
    EXPECT_EQ(BrowserYearItems(stIrish, 2025).first().Text, QStringLiteral("2008"));
}

TEST(ProjectBrowserRules, OverviewColumnsFollowTheMethodology)
{
    // Under methodology 2 the standards and social-standard columns are shown, and under 3 they
    // are hidden.
    for (const char *field : {"MeetingStandardsPercent", "MeetingSocStdPercent", "Standard", "EnvLevel", "SocLevel"}) {
        EXPECT_TRUE(BrowserOverviewFieldShown(QLatin1String(field), 2)) << field;
        EXPECT_FALSE(BrowserOverviewFieldShown(QLatin1String(field), 3)) << field;
    }
    // The VSc columns go the other way: hidden under methodology 2, shown under 3.
    for (const char *field : {"MeetingVScPercent", "VScLevel"}) {
        EXPECT_FALSE(BrowserOverviewFieldShown(QLatin1String(field), 2)) << field;
        EXPECT_TRUE(BrowserOverviewFieldShown(QLatin1String(field), 3)) << field;
    }
    // A field that belongs to neither group is shown whatever the methodology, even 0.
    EXPECT_TRUE(BrowserOverviewFieldShown(QStringLiteral("FuelType"), 0));
}

TEST(ProjectBrowserRules, AFileOfTheOtherSchemeIsNamedAsSuch)
{
    // The first argument is the file's scheme and the second the project's; when the two match the
    // note is empty.
    EXPECT_TRUE(BrowserSchemesNote(stUK, stUK).isEmpty());
    EXPECT_TRUE(BrowserSchemesNote(stIrish, stIrish).isEmpty());
    EXPECT_EQ(BrowserSchemesNote(stIrish, stUK),
              QStringLiteral("This file is of the Irish scheme, your project of the UK scheme: what you load is "
                             "reported under the UK scheme and added into the same totals as your own consignments."));
    // Only the start is compared in the UK-file case, so the sentence may go on differently from
    // the Irish-file text.
    EXPECT_TRUE(BrowserSchemesNote(stUK, stIrish)
                    .startsWith(QStringLiteral(
                        "This file is of the UK scheme, your project of the Irish scheme: what you load is reported "
                        "under the Irish scheme")));
}

class ProjectBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QuietStart comes before Start, and Start before dm->Project(), since the target is the
        // project held by the started program's data module.
        program.QuietStart();
        window = &program.Start();
        target = program.dm->Project();
        // The target is a renewable supplier with a fuel and a country set before the other
        // project is built, so every browser in the tests sees a filled-in project.
        target->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);
        target->FuelTypeProducedProp()->SetAsText(QStringLiteral("F0000000-0000-0000-0000-000000000000"));
        target->CountryOriginProp()->SetAsText(QStringLiteral("C0000000-0000-0000-0000-000000000000"));
        BuildOther();
    }
    // The other project is owned here rather than by the program, so it is dropped explicitly
    // after each test.
    void TearDown() override { other.reset(); }

    // The other project: 2015 with period 0 holding two chains, each to its
    // own conversion plant, and 2016 with period 1 holding one chain.
    void BuildOther()
    {
        // Created without a parent, so the unique_ptr alone owns the other project and everything
        // made under it.
        other.reset(CreateElement<TElemProject>(nullptr));
        other->CaptionProp()->SetAsText(QStringLiteral("Supplier project"));
        other->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);
        TElemMonth *april = testsupport::Month(other.get(), 20150, 0);
        chainA = testsupport::Chain(april, "A", 20);
        // Chain A keeps a consignment number, so the chain-import test can show the original keeps
        // it while the copy has none.
        chainA->AdmConsigmntNo->SetAsText(QStringLiteral("ADM-A"));
        chainA->XPosProp()->SetAsInteger(30);
        chainA->YPosProp()->SetAsInteger(45);
        chainB = testsupport::Chain(april, "B", 30, "Used cooking oil");
        chainB->CaptionProp()->SetAsText(QStringLiteral("Chain B"));
        chainB->XPosProp()->SetAsInteger(30);
        chainB->YPosProp()->SetAsInteger(135);
        // Each chain is linked to a conversion plant on its own row (x 135, same y as the chain).
        // ASSERT_TRUE inside this void helper ends BuildOther early if a link fails.
        for (TElemFuelChain1 *chain : {chainA, chainB}) {
            auto *plant = CreateElement<TElemConversion1>(april, dmForce);
            plant->XPosProp()->SetAsInteger(135);
            plant->YPosProp()->SetAsInteger(chain->YPosProp()->AsInteger());
            ASSERT_TRUE(chain->LinkTo(plant));
        }
        TElemMonth *may2016 = testsupport::Month(other.get(), 20160, 1);
        // Chain C is the only chain in 2016, so a month import from 2016 brings exactly one chain,
        // with "ADM-C".
        testsupport::Chain(may2016, "C", 40)->AdmConsigmntNo->SetAsText(QStringLiteral("ADM-C"));
    }
    QString SavedOther()
    {
        // Only the file actions test needs the other project on disk; the other tests hand it to
        // the browser directly.
        const QString path = program.FilePath(QStringLiteral("other.ruq"));
        other->SaveToFile(path);
        return path;
    }
    std::unique_ptr<TfmProjectbrowser> Browser(TfmProjectbrowser::TMode mode, int yearCode, int period)
    {
        // The browser works on the live target and other objects, so imports show up in target
        // without any file.
        return std::make_unique<TfmProjectbrowser>(target, other.get(), yearCode, period, mode);
    }
    QStandardItemModel *Model(TfmProjectbrowser &browser)
    {
        // Relies on the tree's model being a QStandardItemModel, which Nodes and the file-action
        // test read and check directly.
        return static_cast<QStandardItemModel *>(browser.findChild<QTreeView *>(QStringLiteral("vtProject"))->model());
    }
    // "text [x]" for every node, depth first; [ ] checkable, [x] checked.
    QStringList Nodes(TfmProjectbrowser &browser)
    {
        // Texts are indented two spaces per level, so trimmed() gives back the bare node text and
        // the marks show the check state.
        QStringList texts;
        // Held in a std::function so the lambda can call itself for each child.
        std::function<void(QStandardItem *, int)> walk = [&](QStandardItem *item, int depth) {
            QString text = QString(depth * 2, u' ') + item->text();
            if (item->isCheckable())
                text += item->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
            texts << text;
            for (int i = 0; i < item->rowCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        QStandardItemModel *model = Model(browser);
        for (int i = 0; i < model->rowCount(); ++i)
            walk(model->item(i), 0);
        return texts;
    }
    QWidget *ActivePage(TfmProjectbrowser &browser)
    {
        return browser.findChild<TSimplePageControl *>(QStringLiteral("pcPages"))->ActivePage();
    }
    bool LoadEnabled(TfmProjectbrowser &browser)
    {
        return browser.findChild<QPushButton *>(QStringLiteral("bbLoad"))->isEnabled();
    }
    TElemYear *OtherYear(int code) { return other->YearByCode(code); }
    TElemMonth *OtherMonth(int code, int n) { return other->MonthByCode(code, n); }

    // Declared before program, so it is constructed first and destroyed last.
    TManualClock clock{QDateTime(QDate(2025, 6, 10), QTime(12, 0))};
    MainWindowProgram program{QStringLiteral("csvimport/defaults.xml"), QStringLiteral("csvimport/defaults.xml")};
    TfmMain *window = nullptr;
    TElemProject *target = nullptr;
    std::unique_ptr<TElemProject> other;
    TElemFuelChain1 *chainA = nullptr;
    TElemFuelChain1 *chainB = nullptr;
};

} // namespace

TEST_F(ProjectBrowser, ModeDecidesWhatCanBeCheckedAndLoadFollowsTheChecks)
{
    struct Case
    {
        TfmProjectbrowser::TMode mode;
        // In chain mode chains A and C, which have no caption set in BuildOther, show the same
        // text, while chain B shows its own caption.
        QStringList checkable; // node texts, trimmed
        bool periodRow, monthRow;
        const char *intro;
    };
    TElemMonth *april = OtherMonth(20150, 0);
    TElemMonth *may = OtherMonth(20160, 1);
    // The project, years, months and chains are in the tree in every mode; only the kind of node
    // that takes a check changes.
    const Case cases[] = {
        {TfmProjectbrowser::bmYear,
         {OtherYear(20150)->CaptionText(), OtherYear(20160)->CaptionText()},
         true,
         false,
         "check, in the tree, the year you want import and select what new year it will be"},
        {TfmProjectbrowser::bmMonth,
         {april->CaptionText(), may->CaptionText()},
         true,
         true,
         "check, in the tree, the month you want import and select what new month it will be"},
        {TfmProjectbrowser::bmChains,
         {"Biodiesel (Spain Wheat)", "Chain B", "Biodiesel (Spain Wheat)"},
         false,
         false,
         "check, in the tree, all the fuel chains you want to import"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        auto browser = Browser(c.mode, 20150, 0);
        QStringList checkable;
        // An unchecked checkable node ends in " [ ]"; chopped(4) removes that mark and trimmed()
        // the indent, leaving the node text.
        for (const QString &node : Nodes(*browser))
            if (node.endsWith(QLatin1String("[ ]")))
                checkable << node.trimmed().chopped(4);
        EXPECT_EQ(checkable, c.checkable);
        // 1 + 2 + 2 + 3 = 8 nodes in every mode: one project, two years, two months and three
        // chains.
        EXPECT_EQ(Nodes(*browser).size(), 1 + 2 + 2 + 3) << "project, years, months, chains";
        // isVisibleTo asks about visibility relative to the dialog, so the check works without
        // showing the window.
        EXPECT_EQ(browser->findChild<QWidget *>(QStringLiteral("paYears"))->isVisibleTo(browser.get()), c.periodRow);
        EXPECT_EQ(browser->findChild<QWidget *>(QStringLiteral("paMonths"))->isVisibleTo(browser.get()), c.monthRow);
        EXPECT_EQ(browser->findChild<QLabel *>(QStringLiteral("laIntro"))->text(), QLatin1String(c.intro));
        EXPECT_EQ(ActivePage(*browser)->objectName(), QStringLiteral("tsProject"));
        EXPECT_FALSE(LoadEnabled(*browser));

        // Indexed by the mode's value, which assumes bmYear, bmMonth and bmChains count 0, 1 and 2
        // in that order.
        const std::array<TElement *, 3> firsts{OtherYear(20150), april, chainA};
        const std::array<TElement *, 3> seconds{OtherYear(20160), may, chainB};
        TElement *first = firsts[std::size_t(c.mode)];
        TElement *second = seconds[std::size_t(c.mode)];
        // The project node refuses a check, so the browser must report false here.
        EXPECT_FALSE(browser->SetChecked(other.get(), true)) << "the project is never checked";
        ASSERT_TRUE(browser->SetChecked(first, true));
        EXPECT_TRUE(LoadEnabled(*browser));
        ASSERT_TRUE(browser->SetChecked(second, true));
        // Radio items: one checked over the whole tree; check boxes add up.
        const QList<TElement *> checked = browser->CheckedElements();
        // In year and month mode, checking the second element clears the first; in chain mode both
        // stay checked.
        const QList<TElement *> expected =
            c.mode == TfmProjectbrowser::bmChains ? QList<TElement *>{first, second} : QList<TElement *>{second};
        EXPECT_EQ(checked, expected);
        // After unchecking the second, year and month mode have nothing checked and Load goes off,
        // while chain mode still has the first.
        browser->SetChecked(second, false);
        EXPECT_EQ(LoadEnabled(*browser), c.mode == TfmProjectbrowser::bmChains);
    }
}

TEST_F(ProjectBrowser, PagesFollowTheFocusedNode)
{
    auto browser = Browser(TfmProjectbrowser::bmChains, 20150, 0);
    // The project page shows the other project's caption, not the target's.
    EXPECT_EQ(browser->findChild<QLineEdit *>(QStringLiteral("edProjectName"))->text(),
              QStringLiteral("Supplier project"));
    struct Case
    {
        TElement *element;
        const char *page;
    };
    // The loop ends on the project, so it also shows that focus goes back to the first page.
    for (const Case &c : {Case{OtherYear(20150), "tsYear"}, Case{OtherMonth(20150, 0), "tsMonth"},
                          Case{chainB, "tsFuelChain"}, Case{other.get(), "tsProject"}}) {
        browser->FocusElement(c.element);
        EXPECT_EQ(ActivePage(*browser)->objectName(), QLatin1String(c.page));
    }
    browser->FocusElement(chainB);
    EXPECT_TRUE(
        browser->findChild<QLabel *>(QStringLiteral("laModuleInfo"))->text().startsWith(QStringLiteral("Module: ")));
    EXPECT_TRUE(browser->findChild<QLabel *>(QStringLiteral("laIntermediateResults"))
                    ->text()
                    .startsWith(QStringLiteral("<b>Intermediate results:</b><br><br>")));
    browser->FocusElement(OtherYear(20150));
    // Focusing the year builds its annual report grid, whose header texts are gathered to look for
    // one land-use column.
    auto *grid = browser->findChild<QTableView *>(QStringLiteral("grAnnualReport2"));
    ASSERT_NE(grid, nullptr);
    QStringList titles;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        titles << grid->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Land use 30/11/05"))) << titles.join(u'|').toStdString();
}

TEST_F(ProjectBrowser, YearImportAsksBeforeReplacingAYearOfThatCode)
{
    struct Case
    {
        const char *name;
        bool existing;
        int answer; // to the question, when one comes
        bool imported;
    };
    // Three paths: a code not yet in the target imports without a question; an existing code asks,
    // and No keeps the old year while Yes replaces it.
    for (const Case &c :
         {Case{"new code", false, 0, true}, Case{"declined", true, mbNo, false}, Case{"replaced", true, mbYes, true}}) {
        SCOPED_TRACE(c.name);
        // The target is emptied before each case, so only this case's year can exist.
        while (target->ChildCount() > 0)
            delete target->ChildElement(0);
        TElemYear *existing = nullptr;
        if (c.existing) {
            // Making month 3 of 20115 also makes its year, which is kept to prove a declined
            // import leaves that same object in place.
            existing = testsupport::Month(target, 20115, 3)->Year();
        }
        // A period of -1 is passed because year mode does not use a month slot.
        auto browser = Browser(TfmProjectbrowser::bmYear, 20115, -1);
        ASSERT_EQ(browser->YearCode(), 20115);
        // The other project's 2016 is checked but goes in under the browser's code 20115.
        ASSERT_TRUE(browser->SetChecked(OtherYear(20160), true));
        ScriptedPrompter prompts;
        if (c.existing)
            prompts.ExpectMessage(QStringLiteral("do you really want to overwrite year 2011.5 in your project"),
                                  c.answer);
        // Declining makes ImportYear return false and adds no new element.
        EXPECT_EQ(browser->ImportYear(), c.imported);
        EXPECT_TRUE(prompts.Done());
        const QList<TElement *> made = browser->TakeNewElements();
        EXPECT_EQ(made.size(), c.imported ? 1 : 0);
        // Either way exactly one year remains, so a replaced year is removed and not kept beside
        // the import.
        ASSERT_EQ(target->ChildCount(), 1);
        auto *year = static_cast<TElemYear *>(target->ChildElement(0));
        EXPECT_EQ(year->YearCode(), 20115);
        if (c.imported) {
            EXPECT_EQ(made.value(0), year);
            ASSERT_EQ(year->ChildCount(), 1);
            // The replacing year holds the other project's month number 1 from its 2016, not the
            // existing month 3.
            EXPECT_EQ(static_cast<TElemMonth *>(year->ChildElement(0))->Number(), 1) << "the other project's month";
        } else {
            EXPECT_EQ(year, existing);
        }
    }
}

TEST_F(ProjectBrowser, MonthImportMakesItsYearInOrderAndKeepsConsignmentNumbers)
{
    // The target has 2015 and 2017 but no 2016, so the month import must create a 2016 year.
    testsupport::Month(target, 20150, 0);
    testsupport::Month(target, 20170, 0);
    auto browser = Browser(TfmProjectbrowser::bmMonth, 20160, 4);
    // The other project's 2016 month 1 is checked and goes in as month 4 of 2016, the slot given
    // to the browser.
    ASSERT_TRUE(browser->SetChecked(OtherMonth(20160, 1), true));
    ScriptedPrompter prompts;
    EXPECT_TRUE(browser->ImportMonth());
    EXPECT_TRUE(prompts.Done());
    ASSERT_EQ(target->ChildCount(), 3);
    // Index 1, between 2015 and 2017, shows the new year is inserted by code and not appended.
    EXPECT_EQ(static_cast<TElemYear *>(target->ChildElement(1))->YearCode(), 20160) << "the new year in order";
    TElemMonth *month = target->MonthByCode(20160, 4);
    ASSERT_NE(month, nullptr);
    ASSERT_EQ(month->FuelChainCount(), 1);
    // A month import keeps the consignment numbers, unlike a chain import.
    EXPECT_EQ(static_cast<TElemFuelChain *>(month->FuelChain(0))->AdmConsigmntNo->AsText(), QStringLiteral("ADM-C"));

    // The same month again: asked by the month's caption.
    auto again = Browser(TfmProjectbrowser::bmMonth, 20160, 4);
    // April 2015 with its two chains goes into the slot now filled. The question names the
    // target's existing month, and after Yes that month holds two chains while 2016 still has one
    // month.
    ASSERT_TRUE(again->SetChecked(OtherMonth(20150, 0), true));
    ScriptedPrompter second;
    second.ExpectMessage(
        QStringLiteral("do you really want to overwrite month \"%1\" in your project").arg(month->CaptionText()),
        mbYes);
    EXPECT_TRUE(again->ImportMonth());
    EXPECT_TRUE(second.Done());
    TElemMonth *replaced = target->MonthByCode(20160, 4);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->FuelChainCount(), 2);
    EXPECT_EQ(target->YearByCode(20160)->ChildCount(), 1);
}

TEST_F(ProjectBrowser, ChainImportBringsDownstreamModulesLinkedWithoutConsignmentNumbers)
{
    TElemMonth *month = testsupport::Month(target, 20150, 0);
    auto browser = Browser(TfmProjectbrowser::bmChains, 20150, 0);
    // Both chains of April 2015 are checked; each brings its downstream plant, so four elements
    // are made, in order chain A, its plant, chain B, its plant.
    ASSERT_TRUE(browser->SetChecked(chainA, true));
    ASSERT_TRUE(browser->SetChecked(chainB, true));
    ScriptedPrompter prompts;
    ASSERT_TRUE(browser->ImportChains());
    const QList<TElement *> made = browser->TakeNewElements();
    ASSERT_EQ(made.size(), 4);
    EXPECT_EQ(month->ChildCount(), 4);
    // Each entry reads type@x,y, plus ">n" where n is the index in made of its first downstream
    // module, showing links point to the new copies. The rows move from 45 and 135 to 235 and 325:
    // 135 + 100 = 235 for the top row, so every module moves down by 190.
    QStringList shape;
    for (TElement *e : made) {
        QString text =
            e->ElementType() + QStringLiteral("@%1,%2").arg(e->XPosProp()->AsInteger()).arg(e->YPosProp()->AsInteger());
        if (!e->Downstream().isEmpty())
            text += QStringLiteral(">") + QString::number(made.indexOf(e->Downstream().first()));
        shape << text;
    }
    // An empty month: the top row goes 100 below the new modules' own
    // lowest row (135).
    EXPECT_EQ(shape, QStringList(
                         {"FuelChain1@30,235>1", "Conversion1@135,235", "FuelChain1@30,325>3", "Conversion1@135,325"}));
    // The copied chains lose their consignment numbers, while chain A in the other project keeps
    // its number.
    for (int i : {0, 2})
        EXPECT_TRUE(static_cast<TElemFuelChain *>(made[i])->AdmConsigmntNo->AsText().isEmpty());
    EXPECT_EQ(chainA->AdmConsigmntNo->AsText(), QStringLiteral("ADM-A"));
}

TEST_F(ProjectBrowser, ActionsRunTheBrowserOnAFileAndTellWhyAFileFails)
{
    // The project page is shown first so the file action and the project tree are in place.
    window->ShowProjectPage();
    const QString path = SavedOther();
    testsupport::writeAll(program.FilePath(QStringLiteral("garbage.ruq")), "not a project");
    // The target gets a 2015 year with month 0, which the action will add a month to.
    TElemYear *year = testsupport::Month(target, 20150, 0)->Year();
    window->RefreshProjectTree(year);

    // An unreadable file: its reason, and no browser.
    ScriptedPrompter prompts;
    // A file that cannot be read ends with a message holding the reason, and no browser dialog is
    // expected.
    prompts.ExpectOpenFile(program.FilePath(QStringLiteral("garbage.ruq")))
        .ExpectMessageContaining(QStringLiteral("could not be opened"));
    BrowseMonthFromFile(year);
    EXPECT_TRUE(prompts.Done());

    // Cancelled: nothing changes.
    prompts.ExpectOpenFile(path).ExpectDialog(QStringLiteral("fmProjectbrowser"),
                                              [](QDialog &) { return int(QDialog::Rejected); });
    // Rejecting the browser returns null and leaves the year with its one month.
    EXPECT_EQ(BrowseMonthFromFile(year), nullptr);
    EXPECT_EQ(year->ChildCount(), 1);

    // Loaded: the new month is selected and shown on the month page.
    prompts.ExpectOpenFile(path).ExpectDialog(QStringLiteral("fmProjectbrowser"), [&](QDialog &d) {
        // The browser opens on the selected year's code and on that year's next free month number.
        auto &browser = static_cast<TfmProjectbrowser &>(d);
        EXPECT_EQ(browser.YearCode(), 20150);
        EXPECT_EQ(browser.Period(), year->NextMonthNumber());
        // The file's own 2016 (third root node), its month.
        Model(browser)->item(2)->child(0)->setCheckState(Qt::Checked);
        // The month is checked through the model, the same way a click does it, rather than
        // through SetChecked, before Load is pressed.
        return Click(d, "bbLoad");
    });
    // The year must be selected before the action runs, because the action works on the selected
    // tree element.
    window->ProjectTree().Select(year);
    window->Action(QStringLiteral("ac__FileNewMonthFromFile"))->trigger();
    EXPECT_TRUE(prompts.Done());
    ASSERT_EQ(year->ChildCount(), 2);
    // The loaded month becomes the second child and is selected in the project tree.
    EXPECT_EQ(window->ProjectTree().SelectedElement(), year->ChildElement(1));
}

// A file of the other scheme says so above the tree in every mode, before
// anything is loaded; a file of the project's own scheme says nothing.
TEST_F(ProjectBrowser, AFileOfTheOtherSchemeSaysItsFiguresJoinTheProjectsTotals)
{
    const TSchemeType own = target->Scheme();
    // The foreign scheme is whichever one the target is not, so the test holds for a project of
    // either scheme.
    const TSchemeType foreign = own == stUK ? stIrish : stUK;
    for (const TSchemeType scheme : {own, foreign}) {
        other->SetScheme(scheme);
        for (const auto mode : {TfmProjectbrowser::bmYear, TfmProjectbrowser::bmMonth, TfmProjectbrowser::bmChains}) {
            SCOPED_TRACE(QStringLiteral("scheme %1, mode %2").arg(int(scheme)).arg(int(mode)).toStdString());
            auto browser = Browser(mode, 20150, 0);
            // Shown so that isVisible reports the panel's real state, which an unshown dialog
            // would always report as hidden.
            browser->show();
            auto *panel = browser->findChild<QWidget *>(QStringLiteral("paSchemes"));
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->isVisible(), scheme == foreign);
            EXPECT_EQ(browser->findChild<QLabel *>(QStringLiteral("laSchemes"))->text(),
                      BrowserSchemesNote(scheme, own));
            if (scheme == foreign) {
                // Pending events are delivered so the panel is laid out before the screenshot.
                QCoreApplication::sendPostedEvents();
                EXPECT_FALSE(
                    uitest::Screenshot(browser.get(), QStringLiteral("browser-other-scheme-mode%1").arg(int(mode)))
                        .isEmpty());
            }
        }
    }
}

TEST_F(ProjectBrowser, ScreenshotsOfEveryModeAndPage)
{
    const struct
    {
        TfmProjectbrowser::TMode mode;
        const char *name;
    } modes[] = {{TfmProjectbrowser::bmYear, "year"},
                 {TfmProjectbrowser::bmMonth, "month"},
                 {TfmProjectbrowser::bmChains, "chains"}};
    for (const auto &m : modes) {
        // Each mode is opened on 2015 period 1 and then walked through all four pages.
        auto browser = Browser(m.mode, 20150, 1);
        browser->show();
        const struct
        {
            TElement *element;
            TElement *checked;
            const char *page;
        } pages[] = {{other.get(), nullptr, "project"},
                     {OtherYear(20150), OtherYear(20150), "yearpage"},
                     {OtherMonth(20150, 0), OtherMonth(20150, 0), "monthpage"},
                     {chainB, chainB, "chainpage"}};
        for (const auto &p : pages) {
            // The result of SetChecked is not checked: in a mode where this node cannot take a
            // check the shot is taken anyway. The project is never checked.
            if (p.checked)
                browser->SetChecked(p.checked, true);
            browser->FocusElement(p.element);
            // The page just shown lays itself out.
            QCoreApplication::sendPostedEvents();
            // An empty path counts as a failed screenshot.
            const QString shot = uitest::Screenshot(
                browser.get(), QStringLiteral("browser-%1-%2").arg(QLatin1String(m.name), QLatin1String(p.page)));
            EXPECT_FALSE(shot.isEmpty());
        }
    }
}
