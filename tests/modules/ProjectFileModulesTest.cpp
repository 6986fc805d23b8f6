// A project file with the real fuel chain and crop production classes and
// the shipped UK defaults: what is saved reads back to the same document and
// the same results.

#include "FakeUserInterface.h"
#include "ProjectFileTestSupport.h"
#include "SimpleXml.h"
#include "TestSupport.h"
#include "uElemCropProduction.h"
#include "uElemCropProduction1.h"
#include "uElemFuelChain.h"
#include "uElemFuelChain1.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uHelpers.h"
#include "uModuleClasses.h"
#include "udmMarlo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ProjectFileModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = TClassRegistry::Global();
        RegisterProjectElementClasses();
        RegisterFuelChainClasses();
        RegisterCropProductionClasses();
        dm = DataModuleBeside(dir, QStringLiteral(TESSALY_SOURCE_DIR "/data/defaults.xml"), &ui);
        ASSERT_NE(dm, nullptr);
        ASSERT_EQ(dmMarlo(), dm.get());
        ASSERT_NE(dm->Defaults(), nullptr);
    }
    void TearDown() override
    {
        dm.reset();
        TClassRegistry::Global() = m_saved;
    }

    // The first float of the element shown in a unit other than its base one.
    static TVYKfloatWithUnit *UnitProperty(TVYKElement *element)
    {
        for (int i = 0; i < element->PropertyCount(); ++i)
            if (auto *p = dynamic_cast<TVYKfloatWithUnit *>(element->Property(i)); p && p->Unit()->UnitCount() > 1)
                return p;
        return nullptr;
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;

private:
    TClassRegistry m_saved;
};

} // namespace

TEST_F(ProjectFileModules, RealChainReadsBackToTheSameDocumentAndResults)
{
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
    project->CompanyTypeProp()->SetAsInteger(ctRenewableSupplier);
    dm->SetOpenProject(project->AsOpenProject());
    auto *year = CreateElement<TElemYear>(project.get());
    year->SetYearCode(20150);
    auto *month = CreateElement<TElemMonth>(year);
    month->CaptionProp()->SetAsText(QStringLiteral("6"));
    TDefVersion *version = month->DefaultsVersion();
    ASSERT_NE(version, nullptr);

    auto *chain = CreateElement<TElemFuelChain1>(month);
    chain->CountryOrigin->SetAsText(version->ItemGuidByIndex(QStringLiteral("Country"), 1));
    chain->FuelTypeProduced->SetAsText(version->ItemGuidByIndex(QStringLiteral("FuelTypeProduced"), 0));
    chain->FeedstockType->SetAsText(version->ItemGuidByIndex(QStringLiteral("FeedstockType"), 1));
    auto *crop = CreateElement<TElemCropProduction1>(month);
    ASSERT_TRUE(chain->LinkTo(crop));
    int x = 20;
    for (TElement *e : {static_cast<TElement *>(chain), static_cast<TElement *>(crop)}) {
        e->XPosProp()->SetAsInteger(x);
        e->YPosProp()->SetAsInteger(30);
        x += 105;
    }
    project->ApplyDefaults(false);

    crop->FindProperty(QStringLiteral("CropYield"))->SetAsFloat(3.75);
    crop->FindProperty(QStringLiteral("PesticideEF"))->AcceptDefault();
    TVYKArray *fertilisers = crop->FindArray(QStringLiteral("Fertilisers"));
    ASSERT_NE(fertilisers, nullptr);
    fertilisers->SetIsDefault(false);
    TArrayElement *row = fertilisers->AddRow();
    row->FindProperty(QStringLiteral("FertRate"))->SetAsFloat(140);
    TVYKfloatWithUnit *shown = UnitProperty(row);
    ASSERT_NE(shown, nullptr);
    shown->SetDisplayUnit(1);
    row->FindProperty(QStringLiteral("FertEF"))->SetAsFloat(4.5);
    project->ApplyDefaults(false);
    const TExtended total = chain->ChainTotal();
    ASSERT_GT(double(total), 0.0);

    const QString first = dir.filePath(QStringLiteral("first.ruq"));
    project->SaveToFile(first);
    std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
    dm->SetOpenProject(loaded->AsOpenProject());
    loaded->LoadFromFile(first);

    TElemMonth *month2 = loaded->FindMonth(20150, 6);
    ASSERT_NE(month2, nullptr);
    ASSERT_EQ(month2->FuelChainCount(), 1);
    TElement *chain2 = month2->FuelChain(0);
    ASSERT_EQ(chain2->Downstream().size(), 1);
    EXPECT_EQ(chain2->Downstream().first()->UID(), crop->UID());
    EXPECT_TRUE(chain2->Downstream().first()->FindProperty(QStringLiteral("PesticideEF"))->DefaultAccepted());
    EXPECT_EQ(double(chain2->ChainTotal()), double(total));

    const QString second = dir.filePath(QStringLiteral("second.ruq"));
    loaded->SaveToFile(second);
    EXPECT_EQ(NormalisedProjectDocument(second), NormalisedProjectDocument(first));
}

// ---------------------------------------------------------------------------
// Hostile content that opens: what cannot be taken as written is dropped or
// defaulted, and the user is told in one message naming element and value.

namespace {

class HostileContent : public ProjectFileModules
{
protected:
    void SetUp() override
    {
        ProjectFileModules::SetUp();
        RegisterAllElementClasses();
    }

    // Opens `xml` as a file through the data module; the messages it showed.
    QStringList Open(const QByteArray &xml)
    {
        const QString path = dir.filePath(QStringLiteral("hostile.ruq"));
        testsupport::writeAll(path, xml);
        ui.messages.clear();
        EXPECT_EQ(dm->OpenProject(path), TdmMarlo::TOpenResult::Opened);
        QStringList texts;
        for (const auto &m : ui.messages) {
            EXPECT_EQ(m.kind, TMsgKind::Warning);
            texts << m.text;
        }
        return texts;
    }
    // Saved and opened again: what the next open says.
    QStringList Reopened()
    {
        const QString path = dir.filePath(QStringLiteral("saved.ruq"));
        EXPECT_TRUE(dm->SaveProject(path));
        ui.messages.clear();
        EXPECT_EQ(dm->OpenProject(path), TdmMarlo::TOpenResult::Opened);
        QStringList texts;
        for (const auto &m : ui.messages)
            texts << m.text;
        return texts;
    }
    TElement *Module(const QString &uid) const
    {
        TElement *month = dm->Project()->ChildElement(0)->ChildElement(0);
        for (int i = 0; i < month->ChildCount(); ++i)
            if (month->ChildElement(i)->UID() == uid)
                return month->ChildElement(i);
        return nullptr;
    }
    QString Opened(const QString &notes) const
    {
        return QStringLiteral("The project \"%1\" was opened, but not all of it could be read as the file has "
                              "it:\r\n\r\n")
                   .arg(dir.filePath(QStringLiteral("hostile.ruq"))) +
               notes;
    }
};

// Messages shown, for comparing with readable failures.
std::string Shown(const QStringList &messages)
{
    return messages.join(QStringLiteral("\n---\n")).toStdString();
}

QByteArray MonthFile(const QByteArray &monthAttributes, const QByteArray &modules)
{
    return "<vyk appversion=\"1\" xmlversion=\"4\" date=\"x\"><Project UID=\"P\" scheme=\"0\" CompanyType=\"1\">"
           "<Year UID=\"Y\" Caption=\"2019\"><Month UID=\"M\" Caption=\"1\"" +
           monthAttributes + ">" + modules + "</Month></Year></Project></vyk>";
}

// The notes the whole-tree reader takes from the same file.
QStringList TreeNotes(const QByteArray &xml)
{
    TSimpleXml document;
    document.LoadFromBytes(xml);
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr, dmNone));
    project->LoadFromDocument(document);
    return project->ReadNotes();
}

} // namespace

// A link to the project, a year or a month (a module's own month made the
// month's defaults recurse until the stack ran out) is dropped and told;
// the module stays, and a link between modules is kept.
TEST_F(HostileContent, LinksToWhatHoldsModulesAreDroppedAndTold)
{
    const struct
    {
        const char *name;
        QByteArray file;
        QString note; // empty: no message
    } cases[] = {
        {"to its own month", MonthFile("", "<Generic UID=\"C\" linkedto=\"M\"/>"),
         QStringLiteral("Generic (UID \"C\"): the link to Month \"1\" was dropped; only modules are linked.")},
        {"to its year", MonthFile("", "<Generic UID=\"C\" Caption=\"Mill\" linkedto=\"Y\"/>"),
         QStringLiteral("Generic \"Mill\": the link to Year \"2019\" was dropped; only modules are linked.")},
        {"to the project", MonthFile("", "<Generic UID=\"C\" linkedto=\"p\"/>"),
         QStringLiteral("Generic (UID \"C\"): the link to Project (UID \"P\") was dropped; only modules are linked.")},
        {"from the month", MonthFile(" linkedto=\"C\"", "<Generic UID=\"C\"/>"),
         QStringLiteral("Month \"1\": the link to Generic (UID \"C\") was dropped; only modules are linked.")},
        {"between modules", MonthFile("", "<Generic UID=\"C\" linkedto=\"D\"/><Generic UID=\"D\"/>"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList messages = Open(c.file);
        ASSERT_NE(Module(QStringLiteral("C")), nullptr) << "the module stays";
        TElement *month = dm->Project()->ChildElement(0)->ChildElement(0);
        if (c.note.isEmpty()) {
            EXPECT_EQ(Shown(messages), "");
            EXPECT_EQ(Module(QStringLiteral("C"))->Downstream(), QList<TElement *>{Module(QStringLiteral("D"))});
        } else {
            EXPECT_EQ(Shown(messages), Opened(c.note).toStdString());
            EXPECT_TRUE(Module(QStringLiteral("C"))->Downstream().isEmpty());
            EXPECT_TRUE(Module(QStringLiteral("C"))->Upstream().isEmpty());
            EXPECT_TRUE(month->Downstream().isEmpty());
        }
        EXPECT_EQ(Shown(Reopened()), "") << "the link is gone from the saved file";
    }
}

// A module written inside a module (a damaged or forged file) is not read:
// only the project, a year and a month hold elements, and the link meant for
// the month's module keeps going to it.
TEST_F(HostileContent, AModuleInsideAModuleIsNotRead)
{
    Open(MonthFile("", "<Generic UID=\"C\" linkedto=\"D\"/><Generic UID=\"D\"><Generic UID=\"C\"/>"
                       "<Generic UID=\"D\"/></Generic>"));
    TElement *month = dm->Project()->ChildElement(0)->ChildElement(0);
    ASSERT_EQ(month->ChildCount(), 2);
    EXPECT_EQ(month->ChildElement(1)->ChildCount(), 0);
    EXPECT_EQ(month->ChildElement(0)->Downstream(), QList<TElement *>{month->ChildElement(1)});
}

// What is written inside a module is not read, and the note says what and
// how much: a chain written as modules nested in each other loses all but
// its first module, which the user must learn.
TEST_F(HostileContent, ElementsInsideAModuleAreToldWithWhatTheyHold)
{
    QByteArray nested;
    for (int i = 0; i < 500; ++i)
        nested += "<Generic UID=\"G" + QByteArray::number(i) + "\">";
    for (int i = 0; i < 500; ++i)
        nested += "</Generic>";
    const QString lost = QStringLiteral("; only the project, a year and a month hold elements.");
    const struct
    {
        const char *name;
        QByteArray modules;
        QStringList notes;
    } cases[] = {
        {"a chain of modules each inside the one before",
         nested,
         {QStringLiteral("Generic (UID \"G0\"): Generic (UID \"G1\") was written inside it and was not read, with "
                         "the 498 elements inside that") +
          lost}},
        {"a month inside a module",
         "<Generic UID=\"C\" Caption=\"Mill\"><Month UID=\"M2\" Caption=\"3\"><Generic UID=\"D\"/></Month>"
         "<prop><Notes>n</Notes></prop></Generic>",
         {QStringLiteral("Generic \"Mill\": Month \"3\" was written inside it and was not read, with the element "
                         "inside that") +
          lost}},
        {"two modules inside a module, after its values",
         "<Generic UID=\"C\"><prop/><Generic Caption=\"a\\\\b\"/><Unknown/><FuelChain1 UID=\"E\"/></Generic>",
         {QStringLiteral("Generic (UID \"C\"): Generic \"a\\b\" was written inside it and was not read") + lost,
          QStringLiteral("Generic (UID \"C\"): FuelChain1 (UID \"E\") was written inside it and was not read") + lost}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = MonthFile("", c.modules);
        EXPECT_EQ(Shown(Open(file)), Opened(c.notes.join(QStringLiteral("\r\n"))).toStdString());
        EXPECT_EQ(dm->Project()->ChildElement(0)->ChildElement(0)->ChildCount(), 1);
        EXPECT_EQ(Shown(TreeNotes(file)), Shown(c.notes)) << "the whole-tree reader tells the same";
        EXPECT_EQ(Shown(Reopened()), "") << "what was read saves and opens again";
    }
}

// A link between modules that the rules refuse is dropped and told with the
// rule; a UID listed twice loses nothing and tells nothing.
TEST_F(HostileContent, LinksTheRulesRefuseAreDroppedAndTold)
{
    const QString dropped = QStringLiteral("was dropped; ");
    const struct
    {
        const char *name;
        QByteArray modules;
        QString note; // empty: no message
        int links;    // the links made
    } cases[] = {
        {"by the class of the module",
         "<FillingStation UID=\"F\" linkedto=\"G\"/><Generic UID=\"G\" Caption=\"Mill\"/>",
         QStringLiteral("FillingStation (UID \"F\"): the link to Generic \"Mill\" ") + dropped +
             QStringLiteral("a filling station ends a chain, so Generic \"Mill\" cannot follow FillingStation (UID "
                            "\"F\")."),
         0},
        {"closing a loop", "<Generic UID=\"A\" linkedto=\"B\"/><Generic UID=\"B\" linkedto=\"A\"/>",
         QStringLiteral("Generic (UID \"B\"): the link to Generic (UID \"A\") ") + dropped +
             QStringLiteral("Generic (UID \"A\") comes before Generic (UID \"B\") in the chain: the link would "
                            "close a loop."),
         1},
        {"to itself", "<Generic UID=\"A\" linkedto=\"a\"/>",
         QStringLiteral("Generic (UID \"A\"): the link to Generic (UID \"A\") ") + dropped +
             QStringLiteral("a module cannot follow itself."),
         0},
        {"to a module that follows another",
         "<Generic UID=\"A\" linkedto=\"C\"/><Generic UID=\"B\" linkedto=\"C\"/><Generic UID=\"C\"/>",
         QStringLiteral("Generic (UID \"B\"): the link to Generic (UID \"C\") ") + dropped +
             QStringLiteral("Generic (UID \"C\") already follows Generic (UID \"A\"), and a module follows one "
                            "module only."),
         1},
        {"a UID listed twice", "<Generic UID=\"A\" linkedto=\"B, b\"/><Generic UID=\"B\"/>", QString(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = MonthFile("", c.modules);
        EXPECT_EQ(Shown(Open(file)), c.note.isEmpty() ? "" : Opened(c.note).toStdString());
        TElement *month = dm->Project()->ChildElement(0)->ChildElement(0);
        int links = 0;
        for (int i = 0; i < month->ChildCount(); ++i)
            links += int(month->ChildElement(i)->Downstream().size());
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(Shown(TreeNotes(file)), c.note.toStdString());
        EXPECT_EQ(Shown(Reopened()), "") << "the saved file holds the links made";
    }
}

// A month copied outside the program holds the UIDs of the month it was
// copied from. Each month keeps its own chain: the copies are given new
// UIDs on open, the links within their month follow them, and the user is
// told once per month.
TEST_F(HostileContent, DuplicateUidsAreRenewedAndEachMonthKeepsItsLinks)
{
    const QByteArray chain = "<FuelChain1 UID=\"A\" linkedto=\"B\"/><Generic UID=\"B\" linkedto=\"c\"/>"
                             "<Generic UID=\"C\"/>";
    const QByteArray file =
        "<vyk appversion=\"1\" xmlversion=\"4\" date=\"x\"><Project UID=\"P\" scheme=\"0\" CompanyType=\"1\">"
        "<Year UID=\"Y\" Caption=\"2019\"><Month UID=\"M1\" Caption=\"1\">" +
        chain + "</Month><Month UID=\"M2\" Caption=\"2\">" + chain +
        "</Month><Month UID=\"M3\" Caption=\"3\"><Generic UID=\"D\" linkedto=\"E\"/><Generic UID=\"E\"/>"
        "<Generic UID=\"e\"/></Month></Year></Project></vyk>";
    const QStringList notes = {
        QStringLiteral("Month \"2\": 3 elements had UIDs used earlier in the file and were given new ones; their "
                       "links within it are kept."),
        QStringLiteral("Month \"3\": an element had a UID used earlier in the file and was given a new one; its "
                       "links within it are kept."),
    };
    // Each month as "UID>index ...": a module's UID, or "*" for a new one,
    // and the place in the month of the module it links to.
    const auto months = [this] {
        std::vector<std::string> shown;
        TElement *year = dm->Project()->ChildElement(0);
        for (int m = 0; m < year->ChildCount(); ++m) {
            TElement *month = year->ChildElement(m);
            QStringList modules;
            for (int i = 0; i < month->ChildCount(); ++i) {
                TElement *module = month->ChildElement(i);
                const QString uid = module->UID();
                QString text = uid.size() == 36 ? QStringLiteral("*") : uid;
                text += u'>';
                for (TElement *below : module->Downstream())
                    text += QString::number(month->IndexOfChild(below));
                modules << text;
            }
            shown.push_back(modules.join(u' ').toStdString());
        }
        return shown;
    };
    // Every UID of the tree, to see that the new ones are kept.
    const auto uids = [this] {
        TUidMap map;
        dm->Project()->CollectUids(map);
        QStringList all;
        TElement *year = dm->Project()->ChildElement(0);
        for (int m = 0; m < year->ChildCount(); ++m)
            for (int i = 0; i < year->ChildElement(m)->ChildCount(); ++i)
                all << year->ChildElement(m)->ChildElement(i)->UID();
        EXPECT_FALSE(map.HasDuplicates());
        return all.join(u' ').toStdString();
    };
    const std::vector<std::string> expected = {"A>1 B>2 C>", "*>1 *>2 *>", "D>1 E> *>"};

    EXPECT_EQ(Shown(Open(file)), Opened(notes.join(QStringLiteral("\r\n"))).toStdString());
    EXPECT_EQ(months(), expected);
    EXPECT_EQ(Shown(TreeNotes(file)), Shown(notes)) << "the whole-tree reader does the same";
    const std::string opened = uids();
    EXPECT_EQ(Shown(Reopened()), "") << "the new UIDs are saved";
    EXPECT_EQ(months(), expected);
    EXPECT_EQ(uids(), opened);
}

// Values that are no numbers take the default's value as before, and one
// message lists each with its element and property.
TEST_F(HostileContent, ValuesThatAreNoNumbersAreListedInOneMessage)
{
    const QByteArray digits400(400, '9');
    const QStringList messages = Open(MonthFile(
        "", "<Generic UID=\"C\" Caption=\"Mill\" ShareOfEmissions=\"NaN\" Efficiency=\"inf\" genOtherAccLev=\"x\"/>"
            "<Generic UID=\"D\" ShareOfEmissions=\"" +
                digits400 + "\" genReplaceOther=\"1\" TotalEmissions=\"12.5\"/>"));
    const QString not_ = QStringLiteral("is not a number; the default's value was taken.");
    const QStringList notes = {
        QStringLiteral("Generic \"Mill\", \"ShareOfEmissions\": \"NaN\" ") + not_,
        QStringLiteral("Generic \"Mill\", \"Efficiency\": \"inf\" ") + not_,
        QStringLiteral("Generic \"Mill\", \"genOtherAccLev\": \"x\" ") + not_,
        QStringLiteral("Generic (UID \"D\"), \"ShareOfEmissions\": \"") + QString(40, u'9') + QStringLiteral("...\" ") +
            not_,
    };
    EXPECT_EQ(Shown(messages), Opened(notes.join(QStringLiteral("\r\n"))).toStdString());
    ASSERT_NE(Module(QStringLiteral("D")), nullptr);
    EXPECT_NE(Module(QStringLiteral("D"))->FindProperty(QStringLiteral("genReplaceOther"))->AsInteger(), 0);
    EXPECT_EQ(Shown(Reopened()), "") << "what was saved are numbers";
}

// The program's own escape of a lone surrogate is read and written back as
// it was: what opens saves, and opens again to the same text.
TEST_F(HostileContent, TextsNoXmlCanHoldAreWrittenBackAsRead)
{
    for (const char *escaped : {"\\uD800", "a\\uDC00b", "\\uFFFE\\uFFFF", "\\uDE00\\uD83D"}) {
        SCOPED_TRACE(escaped);
        const QStringList messages =
            Open(MonthFile("", QByteArray("<Generic UID=\"C\" Caption=\"x") + escaped + "\"/>"));
        EXPECT_EQ(Shown(messages), "");
        const QString caption = Module(QStringLiteral("C"))->CaptionProp()->AsText();
        EXPECT_EQ(caption, QStringLiteral("x") + UnescapeText(QLatin1String(escaped), u'\\'));
        EXPECT_EQ(Shown(Reopened()), "");
        EXPECT_EQ(Module(QStringLiteral("C"))->CaptionProp()->AsText(), caption);
        EXPECT_TRUE(testsupport::readAll(dir.filePath(QStringLiteral("saved.ruq"))).contains(escaped));
    }
}
