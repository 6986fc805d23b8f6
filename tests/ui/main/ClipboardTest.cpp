// The main window's clipboard and chain imports: years and months copied,
// cut and pasted in the tree through the system clipboard, and a monthly
// CSV file read into the shown month.

#include "DiagramBlock.h"
#include "MainWindowSupport.h"
#include "ReportProjectBuilders.h"
#include "ScriptedPrompter.h"
#include "SimpleXml.h"
#include "UiTestSupport.h"
#include "Clock.h"
#include "uElemConversion1.h"
#include "uElemFuelChain1.h"
#include "uElemLiquidFuelTrans.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uMonthlyCSVImport.h"
#include "uDefaults.h"
#include "ufmChainModels.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTreeWidget>
#include <QSet>
#include <QTreeView>

namespace {

// Fixture for the tree clipboard tests. QuietStart is called before Start, and the project then
// gets a company type and fixed fuel-type and country GUID texts before any test builds its
// months.
class Clipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.QuietStart();
        window = &program.Start();
        project = program.dm->Project();
        project->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);
        project->FuelTypeProducedProp()->SetAsText(QStringLiteral("F0000000-0000-0000-0000-000000000000"));
        project->CountryOriginProp()->SetAsText(QStringLiteral("C0000000-0000-0000-0000-000000000000"));
        // The system clipboard is shared by the whole process and outlives each test. Without
        // clearing it, text left by an earlier test would decide ReadKind and whether paste is
        // enabled.
        QGuiApplication::clipboard()->clear();
    }

    // Rebuilds the tree around the element and gives the tree view focus. UpdateUIState runs last
    // so that the enabled state of every action reflects both the new selection and the focus.
    void Select(TElement *element)
    {
        window->RefreshProjectTree(element);
        window->findChild<QTreeView *>(QStringLiteral("vtProject"))->setFocus();
        window->UpdateUIState();
    }
    QAction *Action(const char *name) const { return window->Action(QLatin1String(name)); }
    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

    // Declared before program, so it is constructed before it and destroyed after it.
    TManualClock clock{QDateTime(QDate(2025, 6, 10), QTime(12, 0))};
    MainWindowProgram program{QStringLiteral("csvimport/defaults.xml"), QStringLiteral("csvimport/defaults.xml")};
    TfmMain *window = nullptr;
    TElemProject *project = nullptr;
};

} // namespace

// Copies a month holding a chain with a consignment number and a conversion module linked to it,
// then checks the shape of the document the copy puts on the system clipboard.
TEST_F(Clipboard, CopiedMonthIsAClipboardDocumentWithItsLinks)
{
    TElemMonth *month = testsupport::Month(project, 20150, 0);
    TElemFuelChain1 *chain = testsupport::Chain(month, "A", 20);
    chain->AdmConsigmntNo->SetAsText(QStringLiteral("ADM-1"));
    auto *plant = CreateElement<TElemConversion1>(month, dmForce);
    ASSERT_TRUE(chain->LinkTo(plant));
    Select(month);
    ASSERT_TRUE(Action("ac__ElemCopy")->isEnabled());
    Action("ac__ElemCopy")->trigger();

    const QString text = ClipboardText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml"))) << text.left(40).toStdString();
    TSimpleXml document;
    document.LoadFromString(text);
    const TSimpleXmlElem *root = document.Root();
    EXPECT_EQ(root->Name(), QStringLiteral("vykclipboard"));
    QStringList attributes;
    for (int i = 0; i < root->AttributeCount(); ++i)
        attributes << root->AttributeName(i);
    // Comparing whole lists checks both the order of the four attributes and that no other
    // attribute is written.
    EXPECT_EQ(attributes, QStringList({"cliptype", "appversion", "xmlversion", "date"}));
    EXPECT_EQ(root->Attribute(QStringLiteral("cliptype")), QStringLiteral("Month"));
    EXPECT_EQ(root->Attribute(QStringLiteral("xmlversion")), QStringLiteral("4"));
    ASSERT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(root->Child(0)->Name(), QStringLiteral("Month"));
    EXPECT_TRUE(text.contains(QStringLiteral("linkedto=\"%1\"").arg(plant->UID()))) << "the link is kept";
    EXPECT_TRUE(text.contains(QStringLiteral("ADM-1"))) << "a month keeps its consignment numbers";
    // ReadKind codes, as the next test's table spells out: 0 plain text, 1 modules, 2 year, 3
    // month.
    EXPECT_EQ(window->Clipboard().ReadKind(), 3);
}

TEST_F(Clipboard, PasteFollowsWhatTheClipboardHolds)
{
    TElemYear *year = testsupport::Month(project, 20150, 0)->Year();
    Select(year);
    // Each case sets the clipboard text, then expects the kind it reads as and whether paste is
    // offered while a year is selected.
    const struct
    {
        const char *name;
        const char *text;
        int kind;
    } cases[] = {
        {"plain text", "Hello", 0},
        {"modules", "<?xml version=\"1.0\"?><vykclipboard cliptype=\"modules\"><FuelChain1/></vykclipboard>", 1},
        {"year", "<?xml version=\"1.0\"?><vykclipboard cliptype=\"Year\"><Year/></vykclipboard>", 2},
        {"month", "<?xml version=\"1.0\"?><vykclipboard cliptype=\"Month\"><Month/></vykclipboard>", 3},
    };
    for (const auto &c : cases) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
        // Enabled states are only recomputed here, so setting the clipboard text alone would leave
        // the paste action as it was.
        window->UpdateUIState();
        EXPECT_EQ(window->Clipboard().ReadKind(), c.kind) << c.name;
        // With a year selected, only a year or a month (kind 2 or 3) can be pasted; plain text and
        // modules (0 and 1) cannot.
        EXPECT_EQ(Action("ac__ElemPaste")->isEnabled(), c.kind >= 2) << c.name << ": a year is selected";
    }
}

// After the cut, the year is empty and selected, and the month sits on the clipboard. Each paste
// then takes the next free period rather than the number stored in the copy: the first paste gets
// period 0, the one the cut freed, and the second gets period 1.
TEST_F(Clipboard, CutMonthLeavesItsYearSelectedAndPastesBackInTheNextPeriod)
{
    TElemMonth *month = testsupport::Month(project, 20150, 0);
    testsupport::Chain(month, "A", 20);
    TElemYear *year = month->Year();
    Select(month);
    Action("ac__ElemCut")->trigger();
    EXPECT_EQ(year->ChildCount(), 0);
    EXPECT_EQ(window->ProjectTree().SelectedElement(), year);
    EXPECT_EQ(window->Clipboard().ReadKind(), 3);

    for (int expected : {0, 1}) {
        Select(year);
        Action("ac__ElemPaste")->trigger();
        ASSERT_EQ(year->ChildCount(), expected + 1);
        // A pasted month is appended, so the n-th paste sits at child index n.
        auto *pasted = static_cast<TElemMonth *>(year->ChildElement(expected));
        EXPECT_EQ(pasted->Number(), expected);
        EXPECT_EQ(pasted->FuelChainCount(), 1);
        EXPECT_EQ(window->ProjectTree().SelectedElement(), pasted);
    }
}

// One month is created for every period FillPeriodCombo offers, so the year has none free. The
// clipboard then gets the first month's own XML, set directly rather than through the copy action.
TEST_F(Clipboard, MonthIsRefusedWhenTheYearHasNoFreePeriod)
{
    const TComboItems periodItems = program.dm->FillPeriodCombo(20115);
    const int periods = int(periodItems.size());
    for (const TComboItem &period : periodItems)
        testsupport::Month(project, 20115, period.Object);
    TElemYear *year = project->YearByCode(20115);
    QGuiApplication::clipboard()->setText(year->ChildElement(0)->SaveToXMLText(nullptr, nullptr));
    Select(year);
    ScriptedPrompter prompts;
    // The refusal is recognised by the year's caption inside the message. The child count
    // afterwards proves nothing was added.
    prompts.ExpectMessageContaining(year->CaptionText());
    Action("ac__ElemPaste")->trigger();
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(year->ChildCount(), periods);
}

// With years 20100 and 20110 in the project, pasting a copy of the last one onto the project
// appends a third year. That year's code is 20115, captioned "2011.5".
TEST_F(Clipboard, PastedYearFollowsTheLastYear)
{
    testsupport::Month(project, 20100, 0);
    TElemYear *last = testsupport::Month(project, 20110, 0)->Year();
    Select(last);
    Action("ac__ElemCopy")->trigger();
    Select(project);
    ASSERT_TRUE(Action("ac__ElemPaste")->isEnabled());
    Action("ac__ElemPaste")->trigger();
    ASSERT_EQ(project->ChildCount(), 3);
    auto *pasted = static_cast<TElemYear *>(project->ChildElement(2));
    EXPECT_EQ(pasted->YearCode(), 20115);
    EXPECT_EQ(pasted->CaptionProp()->AsText(), QStringLiteral("2011.5"));
    EXPECT_EQ(window->ProjectTree().SelectedElement(), pasted);
}

TEST_F(Clipboard, NotADocumentPastesNothing)
{
    TElemYear *year = testsupport::Month(project, 20150, 0)->Year();
    // The text opens a vykclipboard element but never closes it, so it is not a whole document.
    QGuiApplication::clipboard()->setText(QStringLiteral("<?xml version=\"1.0\"?><vykclipboard cliptype=\"Month\">"));
    Select(year);
    EXPECT_FALSE(Action("ac__ElemPaste")->isEnabled());
    // Both the enabled state and the result of a trigger are checked; the year still holds only
    // its one month.
    Action("ac__ElemPaste")->trigger();
    EXPECT_EQ(year->ChildCount(), 1);
}

// The CSV has a header and three data lines. The second data line has an unknown code and is
// reported by its number, while the other two become chains. The expected position of the chain
// from the third data line is 3 * 90 + 15 = 285.
TEST_F(Clipboard, CSVImportFillsTheShownMonthAndTellsEachFailedLine)
{
    TElemMonth *month = testsupport::Month(project, 20150, 0);
    const QString path = program.FilePath(QStringLiteral("month.csv"));
    testsupport::writeAll(path, "Fuel type,Quantity of fuel (liquid=litres / gas=Nm\xb3),Carbon intensity g CO2e/MJ,"
                                "Internal reference no.\r\n"
                                "BD,1000,20,B-1\r\n"
                                "ZZZ,1000,20,B-2\r\n"
                                "BM,2000,10,B-3\r\n");
    Select(month);
    ScriptedPrompter prompts;
    // The script answers the file dialog with the path, then expects exactly one error message,
    // for the ZZZ line.
    prompts.ExpectOpenFile(path).ExpectMessage(CSVLineErrorText(2, QStringLiteral("Unknown biofuel type code (ZZZ)")));
    Action("ac__BlockImportFromCSV")->trigger();
    EXPECT_TRUE(prompts.Done());
    ASSERT_EQ(month->FuelChainCount(), 2);
    EXPECT_EQ(month->FuelChain(1)->Kind(), TKind::FuelChain2);
    EXPECT_EQ(month->FuelChain(1)->YPosProp()->AsInteger(), 3 * 90 + 15);
    EXPECT_TRUE(Action("ac__FileSave")->isEnabled()) << "the window state follows the import";
    // Posted events, such as deferred layout and repaint requests, are handled first so the
    // screenshot shows the imported diagram.
    QCoreApplication::sendPostedEvents();
    uitest::Screenshot(window, QStringLiteral("diagram-csv-import"));

    // Cancelled: nothing.
    prompts.ExpectOpenFile(QString());
    Action("ac__BlockImportFromCSV")->trigger();
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(month->ChildCount(), 2);
}

// A file beyond the document limit is refused before it is read, with the
// limit named, and the month stays as it was.
TEST_F(Clipboard, CSVImportRefusesAFileOverTheDocumentLimit)
{
    TElemMonth *month = testsupport::Month(project, 20150, 0);
    const QString path = program.FilePath(QStringLiteral("huge.csv"));
    {
        QFile huge(path);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(MaxDocumentSize + 1)); // sparse: no disk taken
    }
    Select(month);
    ScriptedPrompter prompts;
    // The expected text spells out the limit, so it must change along with MaxDocumentSize.
    prompts.ExpectOpenFile(path).ExpectMessage(QStringLiteral("The file \"%1\" is too large to be a document of this "
                                                              "program (more than 256 MB).")
                                                   .arg(path));
    Action("ac__BlockImportFromCSV")->trigger();
    EXPECT_TRUE(prompts.Done());
    // The last recorded prompt is the refusal, and it must be shown as an error rather than as a
    // note.
    EXPECT_EQ(prompts.Records().last().messageKind, TMsgKind::Error);
    EXPECT_EQ(month->ChildCount(), 0);
}

namespace {

// The shipped UK defaults, whose default chains compute.
class DefaultChainImport : public ::testing::Test
{
protected:
    // The shipped defaults are copied into the program's folder before QuietStart, so startup
    // reads them. The fuel type and country are then set to the first items of the month's
    // defaults version, so the chooser has chains to offer.
    void SetUp() override
    {
        // QFile::copy does not overwrite an existing file, so this relies on the program's folder
        // starting without a defaults.xml.
        QFile::copy(DefaultsSource(), program.FilePath(QStringLiteral("defaults.xml")));
        program.QuietStart();
        window = &program.Start();
        project = program.dm->Project();
        project->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);
        month = testsupport::Month(project, 20150, 0);
        TDefVersion *version = month->DefaultsVersion();
        // A fatal failure in SetUp makes gtest skip the test body, so tests may assume a defaults
        // version exists.
        ASSERT_NE(version, nullptr);
        project->FuelTypeProducedProp()->SetAsText(version->ItemGuidByIndex(QStringLiteral("FuelTypeProduced"), 0));
        project->CountryOriginProp()->SetAsText(version->ItemGuidByIndex(QStringLiteral("Country"), 0));
        window->RefreshProjectTree(month);
        window->UpdateUIState();
    }

    // This is virtual so that a subclass can name another source; it is called from SetUp, once
    // the object is fully built, so the override is the one used.
    virtual QString DefaultsSource() const { return QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"); }

    // Loads the chooser's first chain, answering the notes loading gives.
    // `then`: parts of the messages the insertion shows afterwards.
    void ExpectFirstChainLoaded(ScriptedPrompter &prompts, QString &caption, const QStringList &then = {})
    {
        // The prompts that follow Load (the load warning, the link dialog and the given messages)
        // are queued inside the handler, before Load is clicked. At that point the chosen chain,
        // and so its warning, is known. `then` is captured by value because callers pass a
        // temporary list that is gone by the time the dialog opens.
        prompts.ExpectDialog(QStringLiteral("fmChainModels"), [&, then](QDialog &d) {
            auto &chooser = static_cast<TfmChainModels &>(d);
            auto *chains = d.findChild<QTreeWidget *>(QStringLiteral("lvChains"));
            // Cancelling instead of clicking Load keeps the dialog from staying open when there is
            // nothing to choose.
            if (chains->topLevelItemCount() == 0) {
                ADD_FAILURE() << "no chain to choose";
                return Click(d, "bbCancel");
            }
            chains->setCurrentItem(chains->topLevelItem(0));
            caption = chains->topLevelItem(0)->text(0);
            const QString warning = chooser.Chooser().LoadWarning(chooser.SelectedTag());
            if (!warning.isEmpty())
                prompts.ExpectMessage(warning);
            prompts.ExpectDialog(QStringLiteral("fmLinkDialog"), [](QDialog &link) { return Click(link, "bbOk"); });
            for (const QString &part : then)
                prompts.ExpectMessageContaining(part);
            return Click(d, "bbLoad");
        });
    }

    TManualClock clock{QDateTime(QDate(2025, 6, 10), QTime(12, 0))};
    MainWindowProgram program{QString(), QString()};
    TfmMain *window = nullptr;
    TElemProject *project = nullptr;
    TElemMonth *month = nullptr;
};

} // namespace

// The chooser's caption lists the module names joined by " -> ". A caption of n names must give n
// children, the head at 15,15, and n - 1 modules downstream of it.
TEST_F(DefaultChainImport, ChosenChainIsInsertedLinkedAndKeepsItsIntensity)
{
    ScriptedPrompter prompts;
    QString caption;
    ExpectFirstChainLoaded(prompts, caption);
    window->Action(QStringLiteral("ac__BlockImportFromModel"))->trigger();
    EXPECT_TRUE(prompts.Done());

    const QStringList names = caption.split(QStringLiteral(" -> "));
    ASSERT_EQ(month->ChildCount(), names.size()) << caption.toStdString();
    auto *head = dynamic_cast<TElemFuelChain *>(month->ChildElement(0));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->XPosProp()->AsInteger(), 15);
    EXPECT_EQ(head->YPosProp()->AsInteger(), 15);
    QList<TElement *> chain;
    head->CollectDownstream(chain, true);
    EXPECT_EQ(chain.size(), names.size() - 1) << "every module linked below the one before";
    ASSERT_TRUE(head->IsComputable()) << head->NotComputableReason().toStdString();
    // The intensity is stored on the head rather than left at its default, and it matches what the
    // chain computes, to within 1e-9.
    EXPECT_FALSE(head->DefaultChainCarbonIntensity->IsDefault()) << "stored";
    EXPECT_NEAR(head->DefaultChainCarbonIntensity->AsFloat(), double(head->CarbonIntensity()), 1e-9);
    EXPECT_GT(head->DefaultChainCarbonIntensity->AsFloat(), 0);
    EXPECT_TRUE(window->Action(QStringLiteral("ac__FileSave"))->isEnabled());
    QCoreApplication::sendPostedEvents();
    uitest::Screenshot(window, QStringLiteral("diagram-default-chain"));

    // A second chain starts a row below the first.
    ExpectFirstChainLoaded(prompts, caption);
    window->Action(QStringLiteral("ac__BlockImportFromModel"))->trigger();
    EXPECT_TRUE(prompts.Done());
    ASSERT_EQ(month->ChildCount(), 2 * names.size());
    EXPECT_EQ(month->ChildElement(names.size())->YPosProp()->AsInteger(), 105);

    // Cancelled: nothing more.
    prompts.ExpectDialog(QStringLiteral("fmChainModels"), [](QDialog &d) { return Click(d, "bbCancel"); });
    window->Action(QStringLiteral("ac__BlockImportFromModel"))->trigger();
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(month->ChildCount(), 2 * names.size());
}

// A default chain of generic stages: each block names the stage it holds, so
// that cultivation, processing and the rest are told apart without opening
// them. Biomethane under the 2018 directive has the most stages and the
// longest names.
TEST_F(DefaultChainImport, GenericStagesShowTheStageTheyHold)
{
    // A 2023 month with biomethane as the produced fuel, shown in the diagram, because the import
    // goes into the shown month.
    TElemMonth *month2023 = testsupport::Month(project, 20230, 0);
    TDefVersion *version = month2023->DefaultsVersion();
    ASSERT_NE(version, nullptr);
    const TDefMap *fuels = version->Maps->MapByIdent(QStringLiteral("FuelTypeProduced"));
    project->FuelTypeProducedProp()->SetAsText(
        fuels->ItemGuid(fuels->IndexOfItemText(QStringLiteral("Biomethane (gaseous)"))));
    window->RefreshProjectTree(month2023);
    window->UpdateUIState();
    ASSERT_EQ(window->Diagram().ShownMonth(), month2023);

    ScriptedPrompter prompts;
    prompts.ExpectDialog(QStringLiteral("fmChainModels"), [&](QDialog &d) {
        auto *feedstock = d.findChild<QComboBox *>(QStringLiteral("cbFeedStockType"));
        const int manure = feedstock->findText(QStringLiteral("Wet manure"));
        if (manure < 0) {
            ADD_FAILURE() << "no wet manure chain";
            return Click(d, "bbCancel");
        }
        feedstock->setCurrentIndex(manure);
        // QComboBox::setCurrentIndex does not emit activated, which fires only on user
        // interaction, so the signal is emitted by hand to make the dialog refill its chain list.
        Q_EMIT feedstock->activated(manure);
        auto *chains = d.findChild<QTreeWidget *>(QStringLiteral("lvChains"));
        if (chains->topLevelItemCount() == 0) {
            ADD_FAILURE() << "no chain to choose";
            return Click(d, "bbCancel");
        }
        chains->setCurrentItem(chains->topLevelItem(0));
        const QString warning =
            static_cast<TfmChainModels &>(d).Chooser().LoadWarning(static_cast<TfmChainModels &>(d).SelectedTag());
        if (!warning.isEmpty())
            prompts.ExpectMessage(warning);
        prompts.ExpectDialog(QStringLiteral("fmLinkDialog"), [](QDialog &link) { return Click(link, "bbOk"); });
        return Click(d, "bbLoad");
    });
    window->Action(QStringLiteral("ac__BlockImportFromModel"))->trigger();
    EXPECT_TRUE(prompts.Done());

    QStringList shown;
    for (int i = 0; i < month2023->ChildCount(); ++i) {
        auto *block = dynamic_cast<TDiagramBlock *>(month2023->ChildElement(i)->Block());
        ASSERT_NE(block, nullptr);
        shown << block->Text();
    }
    ASSERT_FALSE(shown.isEmpty());
    shown.removeFirst(); // the fuel chain, which the user names
    EXPECT_EQ(shown, QStringList({"Cultivation", "Processing", "Upgrading", "Transport",
                                  "Compression at filling station", "Manure credits"}));
    QCoreApplication::sendPostedEvents();
    uitest::Screenshot(window, QStringLiteral("diagram-default-chain-stages"));
}

namespace {

// Templates over lists without fossil comparators: no chain computes.
class UncomputableChainImport : public DefaultChainImport
{
protected:
    // Fixture defaults whose templates name no fossil comparators, so no inserted chain can be
    // computed.
    QString DefaultsSource() const override { return testsupport::fixturePath(QStringLiteral("defaults/uk.xml")); }
    void SetUp() override
    {
        DefaultChainImport::SetUp();
        // A fuel type the templates name with this country.
        project->FuelTypeProducedProp()->SetAsText(
            month->DefaultsVersion()->ItemGuidByIndex(QStringLiteral("FuelTypeProduced"), 1));
    }
};

} // namespace

// After the insertion, two further messages are expected: one that the modules cannot be linked
// and one that the chain cannot be computed.
TEST_F(UncomputableChainImport, ReasonIsShownAndNoIntensityStored)
{
    ScriptedPrompter prompts;
    QString caption;
    ExpectFirstChainLoaded(prompts, caption, {"You cannot link", "cannot be computed"});
    window->Action(QStringLiteral("ac__BlockImportFromModel"))->trigger();
    EXPECT_TRUE(prompts.Done());
    auto *head = dynamic_cast<TElemFuelChain *>(month->ChildElement(0));
    ASSERT_NE(head, nullptr);
    EXPECT_FALSE(head->IsComputable());
    EXPECT_TRUE(head->DefaultChainCarbonIntensity->IsDefault()) << "a 0 would read as a real figure";
}

namespace {

// A month of the diagram: A -> B -> C in one row.
class BlockClipboard : public Clipboard
{
protected:
    // Builds A -> B -> C in one row, 105 apart at x 15, 120 and 225 and y 15, then shows the month
    // in the diagram.
    void SetUp() override
    {
        Clipboard::SetUp();
        month = testsupport::Month(project, 20150, 0);
        a = Module<TElemFuelChain1>(15, 15);
        b = Module<TElemConversion1>(120, 15);
        c = Module<TElemLiquidFuelTrans>(225, 15);
        ASSERT_TRUE(a->LinkTo(b));
        ASSERT_TRUE(b->LinkTo(c));
        Select(month);
        ASSERT_EQ(window->Diagram().ShownMonth(), month);
    }
    template <class T>
    T *Module(int x, int y)
    {
        T *module = CreateElement<T>(month, dmForce);
        module->XPosProp()->SetAsInteger(x);
        module->YPosProp()->SetAsInteger(y);
        return module;
    }
    // Selects the blocks of the elements and every line at them.
    void SelectBlocks(const QList<TElement *> &elements)
    {
        // The earlier selection is cleared first. Lines are selected after all the blocks so that
        // they cover every chosen block, and UpdateUIState makes the block actions follow.
        window->Diagram().ClearSelection();
        for (TElement *e : elements)
            window->Diagram().SelectBlockOfElement(e);
        window->Diagram().SelectLinesOfSelectedBlocks();
        window->UpdateUIState();
    }
    // Gives "Type@x,y" text so that places compare as readable strings.
    static QString Where(const TElement *e)
    {
        return QStringLiteral("%1@%2,%3")
            .arg(e->ElementType())
            .arg(e->XPosProp()->AsInteger())
            .arg(e->YPosProp()->AsInteger());
    }

    TElemMonth *month = nullptr;
    TElement *a = nullptr;
    TElement *b = nullptr;
    TElement *c = nullptr;
};

} // namespace

// Copies A and B, leaving C out: the link from B to C is dropped from the document and from the
// selection, while A's link to B is kept.
TEST_F(BlockClipboard, CopyKeepsOnlyTheLinksAmongTheCopiedModules)
{
    SelectBlocks({a, b});
    ASSERT_TRUE(Action("ac__BlockCopy")->isEnabled());
    Action("ac__BlockCopy")->trigger();
    TSimpleXml document;
    document.LoadFromString(ClipboardText());
    const TSimpleXmlElem *root = document.Root();
    EXPECT_EQ(root->Attribute(QStringLiteral("cliptype")), QStringLiteral("modules"));
    ASSERT_EQ(root->ChildCount(), 2);
    // From the last selected block to the first.
    EXPECT_EQ(root->Child(0)->Attribute(QStringLiteral("UID")), b->UID());
    EXPECT_TRUE(root->Child(0)->Attribute(QStringLiteral("linkedto")).isEmpty()) << "the link to C stays behind";
    EXPECT_EQ(root->Child(1)->Attribute(QStringLiteral("linkedto")), b->UID());
    EXPECT_EQ(window->Diagram().SelectedLinks().size(), 1) << "the line to C is no longer selected";
    EXPECT_EQ(window->Clipboard().ReadKind(), 1);
}

// Pasting onto the selected C replaces it; pasting again with nothing selected adds beside. Each
// copy sits 30 right and 30 down from its original: B at 120,15 gives 150,45 and A at 15,15 gives
// 45,45. Both pastes land on the same places, because the offset is taken from the originals and
// not from the previous paste.
TEST_F(BlockClipboard, PasteReplacesTheSelectionWithCopiesMovedFromTheOriginals)
{
    SelectBlocks({a, b});
    Action("ac__BlockCopy")->trigger();
    SelectBlocks({c});
    Action("ac__BlockPaste")->trigger();
    EXPECT_EQ(month->IndexOfChild(c), -1) << "the selected module went first";
    window->Diagram().ClearSelection();
    Action("ac__BlockPaste")->trigger();

    ASSERT_EQ(month->ChildCount(), 6);
    QStringList places;
    QSet<QString> uids{a->UID(), b->UID()};
    for (int i = 2; i < 6; ++i) {
        TElement *copy = month->ChildElement(i);
        places << Where(copy);
        uids.insert(copy->UID());
    }
    // Copied from the last selected block to the first: B, then A.
    EXPECT_EQ(places,
              QStringList({"Conversion1@150,45", "FuelChain1@45,45", "Conversion1@150,45", "FuelChain1@45,45"}));
    // Two originals and four copies make six distinct UIDs.
    EXPECT_EQ(uids.size(), 6) << "every copy has an identity of its own";
    // Child 5, the second copy of A, links to child 4, the second copy of B, so links are rebuilt
    // among the pasted copies.
    EXPECT_EQ(month->ChildElement(5)->Downstream(), QList<TElement *>{month->ChildElement(4)});
    EXPECT_EQ(window->Diagram().SelectedModules().size(), 2) << "the pasted blocks are selected";
    EXPECT_EQ(window->Diagram().SelectedLinks().size(), 1);
}

// Cutting C removes it and also removes B's link to it.
TEST_F(BlockClipboard, CutTakesTheModulesAway)
{
    SelectBlocks({c});
    Action("ac__BlockCut")->trigger();
    EXPECT_EQ(month->ChildCount(), 2);
    EXPECT_TRUE(b->Downstream().isEmpty());
    EXPECT_EQ(window->Clipboard().ReadKind(), 1);
}

// A month copied from the tree (clipboard kind 3) is also accepted by the diagram's paste. Its
// modules and links arrive with the same +30,+30 offset, so FuelChain1 goes from 15,15 to 45,45.
TEST_F(BlockClipboard, AMonthPastedIntoTheDiagramGivesItsModules)
{
    Select(month);
    Action("ac__ElemCopy")->trigger();
    TElemMonth *other = testsupport::Month(project, 20150, 1);
    Select(other);
    ASSERT_EQ(window->Diagram().ShownMonth(), other);
    window->Diagram().ClearSelection();
    Action("ac__BlockPaste")->trigger();
    ASSERT_EQ(other->ChildCount(), 3);
    EXPECT_EQ(other->ChildElement(0)->Downstream(), QList<TElement *>{other->ChildElement(1)});
    EXPECT_EQ(Where(other->ChildElement(0)), QStringLiteral("FuelChain1@45,45"));
}
