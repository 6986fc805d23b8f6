/*
 * Checks how projects are saved to and read from files. It covers a plain save, reload and second
 * save; the password-protected layer and whether outside tools can open it; older file versions
 * (company type, renumbered UK months, merged months); XML laid out in unusual ways; very long
 * link chains on a small stack; releasing file bytes after a read; refusing hostile files; and
 * keeping the previous file when a save fails. The ProjectFile fixture builds one sample project
 * with BuildProject and reads files through Load, or through LoadText, which first writes the
 * bytes to a file. The free helpers build file text (OldFile, ChainFile) and reduce a loaded
 * project to a year/month string (Layout) for comparison. Cases share the fixture's ui object,
 * which holds prompts, queued passwords, messages and settings, and the chain, crop and transport
 * pointers that BuildProject sets.
 */
#include "HeapInUse.h"
#include "ProjectTestSupport.h"

#include "DiskFull.h"
#include "OutcomeTestSupport.h"
#include "uCipher.h"
#include "uProtectedFile.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <zlib.h>

#include <limits>

namespace {

// Item GUIDs given to the chain's country, fuel type and feedstock in BuildProject; only the
// feedstock value is compared after a reload.
const QString Country1 = QStringLiteral("C0000000-0000-0000-0000-000000000001");
const QString Biodiesel = QStringLiteral("F0000000-0000-0000-0000-000000000000");
const QString Rape = QStringLiteral("D0000000-0000-0000-0000-000000000001");

// Extends ProjectTest, whose helpers are used here: NewProject, AddYear, AddMonth, FilePath, ui
// and dm. Each test that needs a populated project calls BuildProject once and compares reloaded
// copies against it.
class ProjectFile : public ProjectTest
{
protected:
    // A project with two years, a linked chain with a table, user values, a
    // long text, characters outside the 8-bit code page and an accepted default.
    std::unique_ptr<TElemProject> BuildProject()
    {
        // The reloaded project is expected to report this company type, so the type must survive a
        // save.
        auto project = NewProject(ctFossilSupplier);
        project->CaptionProp()->SetAsText(QStringLiteral("North depot"));
        // Accented letters, XML special characters and CJK text. They check escaping and UTF-8
        // output; the round trip must give back exactly the same string.
        project->FindProperty(QStringLiteral("CompanyName"))
            ->SetAsText(QStringLiteral("Caf\u00e9 & S\u00f6hne <Ltd> \u682a\u5f0f\u4f1a\u793e"));
        // A double quote and a CRLF inside an attribute-sized value; the reload compares the text
        // unchanged.
        project->FindProperty(QStringLiteral("CompanyAddress"))
            ->SetAsText(QStringLiteral("Unit 4, Riverside Industrial Estate, Long Lane, Lower Wharf \"B\"\r\nLeeds"));

        // The round trip expects this year back as caption "2015" with one month "1". The second
        // year (20115) comes back as "2011.5", giving the layout "2015:1;2011.5:9".
        TElemMonth *may = AddMonth(AddYear(project.get(), 20150), QStringLiteral("1"));
        // The three modules are created in this order, and the reload expects them as children 0,
        // 1 and 2 of the month in the same order.
        chain = CreateElement<TestFuelChain>(may);
        chain->country->SetAsText(Country1);
        chain->fuelType->SetAsText(Biodiesel);
        chain->feedstock->SetAsText(Rape);
        crop = CreateElement<TestCrop>(may);
        transport = CreateElement<TestTransport>(may);
        // Chain to crop to transport. After a load, each reloaded element's Downstream list must
        // name the reloaded copy of the next element.
        chain->LinkTo(crop);
        crop->LinkTo(transport);
        // Positions come out as x = 20, 125 and 230, each with y = 40.
        int x = 20;
        for (TElement *module :
             {static_cast<TElement *>(chain), static_cast<TElement *>(crop), static_cast<TElement *>(transport)}) {
            module->XPosProp()->SetAsInteger(x);
            module->YPosProp()->SetAsInteger(40);
            x += 105;
        }
        // A user value, so after a reload the distance must still be 123.5 and not marked as
        // default.
        transport->distance->SetAsFloat(123.5);
        transport->DescriptionProp()->SetAsText(QStringLiteral("second leg"));

        // A second year holding one unlinked module. It keeps the save from depending on every
        // module being part of a chain.
        TElemMonth *december = AddMonth(AddYear(project.get(), 20115), QStringLiteral("9"));
        auto *loose = CreateElement<TestGeneric>(december);
        loose->CaptionProp()->SetAsText(QStringLiteral("loose"));
        loose->XPosProp()->SetAsInteger(20);
        loose->YPosProp()->SetAsInteger(40);

        // Defaults are applied first so that AcceptDefault below has a default to take. The
        // reloaded crop yield is expected at 3.2 and flagged as accepted.
        project->ApplyDefaults(false);
        crop->cropYield->AcceptDefault();
        // The table is marked user-edited before a row is added. The reload expects IsDefault
        // false and exactly one row with rate 95.25.
        crop->fertilisers->SetIsDefault(false);
        auto *row = crop->fertilisers->AddRow<TestFertiliser>();
        row->rate->SetAsFloat(95.25);
        return project;
    }

    // Reads into a new project with no parent. Exceptions from LoadFromFile reach the caller,
    // which some tests catch through Outcome.
    std::unique_ptr<TElemProject> Load(const QString &path, const QString &password = QString())
    {
        std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
        project->LoadFromFile(path, password);
        return project;
    }

    // Every call writes to the same "old.ruq" path, overwriting the bytes of the previous call,
    // and then loads that file.
    std::unique_ptr<TElemProject> LoadText(const QByteArray &xml)
    {
        const QString path = FilePath(QStringLiteral("old.ruq"));
        testsupport::writeAll(path, xml);
        return Load(path);
    }

    // Set by BuildProject and null until it runs. They point into the project it returned, so they
    // are valid only while that project lives.
    TestFuelChain *chain = nullptr;
    TestCrop *crop = nullptr;
    TestTransport *transport = nullptr;
};

// "2019:6;2020:2": the years in order with their month Captions.
QString Layout(const TElement *project)
{
    // Gives each year's caption, a colon, and its month captions joined by commas, with years
    // joined by ";". A year without months gives "2019:" because the month list joins to empty.
    QStringList years;
    for (int i = 0; i < project->ChildCount(); ++i) {
        const TElement *year = project->ChildElement(i);
        QStringList months;
        for (int j = 0; j < year->ChildCount(); ++j)
            months.append(year->ChildElement(j)->CaptionProp()->AsText());
        years.append(year->CaptionProp()->AsText() + u':' + months.join(u','));
    }
    return years.join(u';');
}

// A project file of the given version and scheme holding `years`, written
// like "2019:2,10;2020:1" (month elements empty).
QByteArray OldFile(int version, int scheme, const QString &years, const QString &projectAttributes = QString())
{
    // Writes a Windows-1252 header with the given xmlversion, and the scheme on Project.
    // projectAttributes is inserted raw as Latin-1, so it must already be valid attribute text.
    // OldFile(3, stUK, "2019:2,10") gives Year "Y2019" with months "M2019-2" and "M2019-10".
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<vyk appversion=\"3.2 (build 40)\" xmlversion=\"" +
        QByteArray::number(version) + "\" date=\"01/02/2018 10:00:00\"><Project UID=\"P\" scheme=\"" +
        QByteArray::number(scheme) + "\" " + projectAttributes.toLatin1() + ">";
    // SkipEmptyParts means an empty years string gives a project with no Year elements at all.
    for (const QString &year : years.split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = year.split(u':');
        xml += "<Year UID=\"Y" + parts[0].toLatin1() + "\" Caption=\"" + parts[0].toLatin1() + "\">";
        // value(1) is empty when a year has no colon, so such a year is written with no months.
        for (const QString &month : parts.value(1).split(u',', Qt::SkipEmptyParts))
            xml += "<Month UID=\"M" + parts[0].toLatin1() + "-" + month.toLatin1() + "\" Caption=\"" +
                   month.toLatin1() + "\"/>";
        xml += "</Year>";
    }
    return xml + "</Project></vyk>\n";
}

// A fuel chain followed by `modules` linked generic modules. Listed from
// the head, or from the end so that every link points at an element
// already linked further down.
QByteArray ChainFile(int modules, bool fromTheEnd)
{
    // With modules = 3 this gives M0 (FuelChain1) linking to M1, M1 to M2, M2 to M3, and M3 with
    // an empty linkedto. After the reverse, the head M0 becomes the last element, at index
    // `modules`.
    QList<QByteArray> elements{"<FuelChain1 UID=\"M0\" linkedto=\"M1\"/>\n"};
    for (int i = 1; i <= modules; ++i)
        elements.append("<Generic UID=\"M" + QByteArray::number(i) + "\" linkedto=\"" +
                        (i < modules ? "M" + QByteArray::number(i + 1) : QByteArray()) + "\"/>\n");
    if (fromTheEnd)
        std::reverse(elements.begin(), elements.end());
    return "<?xml version=\"1.0\"?>\n<vyk xmlversion=\"4\"><Project UID=\"P\"><Year UID=\"Y\" Caption=\"2015\">"
           "<Month UID=\"M\" Caption=\"1\">\n" +
           elements.join() + "</Month></Year></Project></vyk>\n";
}

// Runs `work` on a thread with a stack of 1 MB, as a worker thread has.
void OnSmallStack(const std::function<void()> &work)
{
    // The stack size must be set before start. wait() blocks until work ends, which keeps the
    // caller's captured references alive for the whole run.
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->setStackSize(1024 * 1024);
    thread->start();
    thread->wait();
}

// Makes a folder refuse new files, also for root (which ignores the mode).
bool MakeReadOnly(const QString &folder)
{
    // Tries to create a probe file. A successful open means the folder still accepts files, so the
    // probe is removed again.
    auto refuses = [&folder] {
        QFile probe(folder + QStringLiteral("/probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.close();
        probe.remove();
        return false;
    };
    // First clears the owner's write bit, which is enough for an ordinary user. If files can still
    // be created, the immutable flag is tried where chattr exists, and the result is checked
    // again. The caller must call MakeWritable afterwards in every case.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    if (refuses())
        return true;
    if (testsupport::haveProgram(QStringLiteral("chattr")))
        testsupport::runProgram(QStringLiteral("chattr"), {QStringLiteral("+i"), folder});
    return refuses();
}

// Clears the immutable flag before changing the mode, because Linux refuses a mode change on an
// immutable inode.
void MakeWritable(const QString &folder)
{
    if (testsupport::haveProgram(QStringLiteral("chattr")))
        testsupport::runProgram(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Builds the sample project, saves it, checks the written header and attribute order, reloads and
// compares contents, then saves again. The two saved documents must match after normalising.
TEST_F(ProjectFile, SaveLoadSaveGivesTheSameDocument)
{
    auto project = BuildProject();
    const QString first = FilePath(QStringLiteral("first.ruq"));
    project->SaveToFile(first);

    // UTF-8 with its declaration; the root's attributes in their order; the
    // scheme after the project's other attributes.
    const QByteArray bytes = testsupport::readAll(first);
    // Only the first 60 bytes are printed on failure, enough to show the declaration.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes.left(60).constData();
    TSimpleXml doc;
    doc.LoadFromBytes(bytes);
    const TSimpleXmlElem *root = doc.Root();
    EXPECT_EQ(root->Name(), QStringLiteral("vyk"));
    // Exactly three root attributes, in the order appversion, xmlversion, date; any extra or
    // reordered attribute fails here.
    ASSERT_EQ(root->AttributeCount(), 3);
    EXPECT_EQ(root->AttributeName(0), QStringLiteral("appversion"));
    EXPECT_EQ(root->Attribute(QStringLiteral("appversion")), dm->VersionText());
    EXPECT_EQ(root->AttributeName(1), QStringLiteral("xmlversion"));
    EXPECT_EQ(root->Attribute(QStringLiteral("xmlversion")), QStringLiteral("4"));
    EXPECT_EQ(root->AttributeName(2), QStringLiteral("date"));
    const TSimpleXmlElem *projectElem = root->FindChild(QStringLiteral("Project"));
    ASSERT_NE(projectElem, nullptr);
    // The scheme must be the Project element's last attribute, after all its other attributes.
    EXPECT_EQ(projectElem->AttributeName(projectElem->AttributeCount() - 1), QStringLiteral("scheme"));

    auto loaded = Load(first);
    // No password was set, so the file is plain and the loaded project holds an empty password.
    EXPECT_TRUE(loaded->Password().isEmpty());
    EXPECT_EQ(loaded->CompanyType(), ctFossilSupplier);
    EXPECT_EQ(loaded->FindProperty(QStringLiteral("CompanyName"))->AsText(),
              project->FindProperty(QStringLiteral("CompanyName"))->AsText());
    EXPECT_EQ(loaded->FindProperty(QStringLiteral("CompanyAddress"))->AsText(),
              project->FindProperty(QStringLiteral("CompanyAddress"))->AsText());
    EXPECT_EQ(Layout(loaded.get()), QStringLiteral("2015:1;2011.5:9"));

    // The chain comes back with its identities, links, table and values.
    TElement *may = loaded->FindMonth(20150, 1);
    ASSERT_NE(may, nullptr);
    ASSERT_EQ(may->ChildCount(), 3);
    auto *chain2 = dynamic_cast<TestFuelChain *>(may->ChildElement(0));
    auto *crop2 = dynamic_cast<TestCrop *>(may->ChildElement(1));
    auto *transport2 = dynamic_cast<TestTransport *>(may->ChildElement(2));
    ASSERT_TRUE(chain2 && crop2 && transport2);
    EXPECT_EQ(chain2->UID(), chain->UID());
    EXPECT_EQ(crop2->UID(), crop->UID());
    // Compares element pointers of the reloaded copies, so a link has to resolve to the new
    // objects, not merely to an equal UID text.
    EXPECT_EQ(chain2->Downstream(), QList<TElement *>{crop2});
    EXPECT_EQ(crop2->Downstream(), QList<TElement *>{transport2});
    EXPECT_EQ(chain2->feedstock->AsText(), Rape);
    EXPECT_TRUE(crop2->cropYield->DefaultAccepted());
    EXPECT_EQ(crop2->cropYield->AsFloat(), 3.2);
    EXPECT_FALSE(crop2->fertilisers->IsDefault());
    ASSERT_EQ(crop2->fertilisers->Count(), 1);
    EXPECT_EQ(static_cast<TestFertiliser *>(crop2->fertilisers->Row(0))->rate->AsFloat(), 95.25);
    EXPECT_EQ(transport2->distance->AsFloat(), 123.5);
    EXPECT_FALSE(transport2->distance->IsDefault());
    // Untouched values took their defaults again.
    EXPECT_TRUE(transport2->mode->IsDefault());
    EXPECT_EQ(transport2->mode->AsText(), QStringLiteral("B0000000-0000-0000-0000-000000000000"));

    const QString second = FilePath(QStringLiteral("second.ruq"));
    loaded->SaveToFile(second);
    // Each save stamps its own time, so the two files are compared through
    // NormalisedProjectDocument rather than byte for byte.
    EXPECT_EQ(NormalisedProjectDocument(second), NormalisedProjectDocument(first));
}

// Saves with a password and opens the result with openssl and a Python fixture script. It is
// skipped when either program is missing.
TEST_F(ProjectFile, ProtectedFileOpensWithStandardTools)
{
    if (!testsupport::haveProgram(QStringLiteral("openssl")) || !testsupport::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "openssl or python3 missing";
    auto project = BuildProject();
    const QString password = QStringLiteral("Pa55 w\u00f6rd");
    project->SetPassword(password);
    const QString path = FilePath(QStringLiteral("protected.ruq"));
    project->SaveToFile(path);

    // Base64 lines of at most 60 characters in the file itself.
    const QByteArray raw = testsupport::readAll(path);
    // Counts lines made only of base64 characters, after trimming and removing the "&#13;"
    // escapes. Each must be at most 60 characters, and more than one such line shows the text is
    // wrapped.
    int base64Lines = 0;
    for (const QByteArray &line : raw.split('\n')) {
        const QByteArray text = line.trimmed().replace("&#13;", "");
        if (QRegularExpression(QStringLiteral("^[A-Za-z0-9+/=]+$")).match(QString::fromLatin1(text)).hasMatch()) {
            ++base64Lines;
            EXPECT_LE(text.size(), 60);
        }
    }
    EXPECT_GT(base64Lines, 1);

    QByteArray out;
    QByteArray err;
    // The script prints one line followed by the inner document. The line must equal
    // Md5Text(ProtectedTextBytes(password), 3), and the rest is parsed below.
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("python3"),
                                      {testsupport::fixturePath(QStringLiteral("projectfile/open_protected.py")), path,
                                       DefaultProjectKeySalt()},
                                      {}, &out, &err),
              0)
        << err.constData();
    const qsizetype newline = out.indexOf('\n');
    ASSERT_GT(newline, 0);
    EXPECT_EQ(out.left(newline), Md5Text(ProtectedTextBytes(password), 3));
    const QByteArray inner = out.mid(newline + 1);

    TSimpleXml wrapper;
    wrapper.LoadFromBytes(raw);
    // The wrapper's c2 attribute gives the inner document's size in bytes, and its hash attribute
    // gives Md5Text of the inner bytes with 1.
    EXPECT_EQ(wrapper.Root()->IntAttribute(QStringLiteral("c2")), inner.size());
    EXPECT_EQ(wrapper.Root()->Attribute(QStringLiteral("hash")).toLatin1(), Md5Text(inner, 1));
    TSimpleXml doc;
    doc.LoadFromBytes(inner);
    EXPECT_EQ(doc.Root()->Name(), QStringLiteral("vyk"));
    EXPECT_NE(doc.Root()->FindChild(QStringLiteral("Project")), nullptr);
    // Checks that the password's UTF-8 bytes appear nowhere in the decrypted document.
    EXPECT_FALSE(inner.contains(password.toUtf8())); // the password itself is never stored
}

// The key is made from the date text as Windows-1252 bytes. Where the
// locale's text leaves the code page, the file states an invariant date, so
// a reader of the format opens the file whatever locale wrote it.
TEST_F(ProjectFile, ProtectedFileOfAnyLocaleOpensWithStandardTools)
{
    if (!testsupport::haveProgram(QStringLiteral("openssl")) || !testsupport::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "openssl or python3 missing";
    const struct
    {
        QLocale locale;
        bool ownText; // the locale's date text fits Windows-1252
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), true},
        {QLocale(QLocale::Japanese, QLocale::Japan), false},
        {QLocale(QLocale::Arabic, QLocale::SaudiArabia), false},
        {QLocale(QLocale::Persian, QLocale::Iran), false},
    };
    // The invariant form is "yyyy-MM-dd HH:mm:ss" in ASCII digits.
    const QRegularExpression invariant(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Changes the process-wide default locale, which the save reads when it writes the date.
        QLocale::setDefault(c.locale);
        auto project = BuildProject();
        project->SetPassword(QStringLiteral("pw"));
        const QString path = FilePath(QStringLiteral("locale.ruq"));
        project->SaveToFile(path);

        TSimpleXml wrapper;
        wrapper.LoadFromBytes(testsupport::readAll(path));
        const QString date = wrapper.Root()->Attribute(QStringLiteral("date"));
        // Whatever form was chosen, the date must survive a round trip through Windows-1252
        // unchanged, since the key is built from those bytes.
        EXPECT_EQ(Windows1252ToString(StringToWindows1252(date)), date);
        // The invariant form appears exactly when the locale's own date text would leave the code
        // page. The English case must keep its own text; the other three must fall back.
        EXPECT_EQ(invariant.match(date).hasMatch(), !c.ownText) << date.toStdString();
        QByteArray out;
        QByteArray err;
        EXPECT_EQ(testsupport::runProgram(QStringLiteral("python3"),
                                          {testsupport::fixturePath(QStringLiteral("projectfile/open_protected.py")),
                                           path, DefaultProjectKeySalt()},
                                          {}, &out, &err),
                  0)
            << err.constData();
        EXPECT_TRUE(out.startsWith(Md5Text(ProtectedTextBytes(QStringLiteral("pw")), 3) + "\n"));
    }
}

TEST_F(ProjectFile, ProtectedFileRoundTripInAnyLocale)
{
    auto project = BuildProject();
    project->SetPassword(QStringLiteral("secret"));
    const QString path = FilePath(QStringLiteral("p.ruq"));
    // Saved under one locale and read under another. This shows the key does not depend on the
    // reader's locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    project->SaveToFile(path);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));

    auto loaded = Load(path, QStringLiteral("secret"));
    EXPECT_EQ(loaded->Password(), QStringLiteral("secret"));
    EXPECT_EQ(Layout(loaded.get()), QStringLiteral("2015:1;2011.5:9"));
    // The password was passed in, so the open must not prompt.
    EXPECT_EQ(ui.passwordPrompts, 0);

    // Saving again keeps the protection; clearing the password drops it.
    loaded->SaveToFile(path);
    // The protected wrapper's root is "vykcrypt"; the plain root is written as "<vyk " with a
    // space, which keeps the two checks apart.
    EXPECT_TRUE(testsupport::readAll(path).contains("<vykcrypt"));
    // Clearing a password must count as a change, or a save routine that skips unmodified projects
    // would leave the file protected.
    loaded->ClearModified();
    loaded->SetPassword(QString());
    EXPECT_TRUE(loaded->IsModified());
    loaded->SaveToFile(path);
    EXPECT_TRUE(testsupport::readAll(path).contains("<vyk "));
}

// protected-before.ruq was written by the previous reader and writer (the
// project of BuildProject, password "Pa55 w\u00f6rd"): it opens, and saving
// it again without the password writes the very bytes it wrapped.
TEST_F(ProjectFile, FileOfThePreviousWriterOpensAndSavesToItsOwnBytes)
{
    // The fixture was written by the earlier code. The expected layout matches the project of
    // BuildProject.
    const QString path = testsupport::fixturePath(QStringLiteral("projectfile/protected-before.ruq"));
    auto loaded = Load(path, QStringLiteral("Pa55 w\u00f6rd"));
    EXPECT_EQ(Layout(loaded.get()), QStringLiteral("2015:1;2011.5:9"));

    TSimpleXml wrapper;
    wrapper.LoadFromFile(path);
    // The fixture's inner document is taken straight out of its wrapper and serves as the
    // reference for the plain save below.
    const QByteArray before = UnprotectDocument(*wrapper.Root(), ProtectedTextBytes(DefaultProjectKeySalt())).Document;
    loaded->SetPassword(QString());
    const QString again = FilePath(QStringLiteral("again.ruq"));
    loaded->SaveToFile(again);

    // Every save stamps its own time.
    const auto withoutStamps = [](QByteArray bytes) {
        // Empties the values of date and LastModificationDate and keeps each attribute name
        // through \1, so only the stamps are ignored.
        static const QRegularExpression stamps(QStringLiteral("( date| LastModificationDate)=\"[^\"]*\""));
        return QString::fromUtf8(bytes).replace(stamps, QStringLiteral("\\1=\"\""));
    };
    EXPECT_EQ(withoutStamps(testsupport::readAll(again)).toStdString(), withoutStamps(before).toStdString());
}

// The salt mixed into the key comes from the settings key below. A file saved under one salt must
// not open under another.
TEST_F(ProjectFile, KeySaltIsASetting)
{
    const QString key = QStringLiteral("projectfile\\KeySalt");
    auto project = BuildProject();
    project->SetPassword(QStringLiteral("pw"));
    ui.WriteSetting(key, QStringLiteral("a salt of this site"));
    const QString path = FilePath(QStringLiteral("p.ruq"));
    project->SaveToFile(path);

    // The default salt differs from the one used for the save, so the open fails with ETessaly
    // rather than giving a garbled project.
    ui.WriteSetting(key, DefaultProjectKeySalt());
    std::unique_ptr<TElemProject> other(CreateElement<TElemProject>(nullptr));
    EXPECT_THROW(other->LoadFromFile(path, QStringLiteral("pw")), ETessaly);

    ui.WriteSetting(key, QStringLiteral("a salt of this site"));
    // Two years means the whole project came back.
    EXPECT_EQ(Load(path, QStringLiteral("pw"))->ChildCount(), 2);
}

TEST_F(ProjectFile, PasswordPromptsOnOpen)
{
    auto project = BuildProject();
    project->SetPassword(QStringLiteral("right"));
    const QString path = FilePath(QStringLiteral("p.ruq"));
    project->SaveToFile(path);

    // Must equal the exact text the loader raises after the last wrong password.
    const QString unknown = QStringLiteral("unable to load the file, password unknow");
    struct Case
    {
        const char *name;
        QString passed;
        // The fake UI hands out one queued answer per prompt; when the queue is empty it cancels.
        QStringList answers; // the prompt is cancelled after the last
        QString outcome;
        int prompts;
    };
    // In "wrong three times", three wrong answers end the attempts and the fourth answer is never
    // asked for. In "cancel at the second prompt", one wrong answer leaves the queue empty, so the
    // second prompt cancels and the open aborts silently. Empty answers count as wrong, not as a
    // cancel.
    const Case cases[] = {
        {"right password first", "", {"right"}, "done", 1},
        {"passed by the caller", "right", {}, "done", 0},
        {"wrong three times", "", {"a", "b", "c", "right"}, unknown, 3},
        {"empty answers are wrong", "", {"", "", ""}, unknown, 3},
        {"cancel at the second prompt", "", {"a"}, "aborted", 2},
    };
    for (const Case &c : cases) {
        // The fake UI is reset for each case, so prompt counts and messages belong to that case
        // alone.
        ui.passwords.clear();
        ui.passwordPrompts = 0;
        ui.messages.clear();
        for (const QString &a : c.answers)
            ui.passwords.enqueue(a);
        std::unique_ptr<TElemProject> loaded(CreateElement<TElemProject>(nullptr));
        EXPECT_EQ(Outcome([&] { loaded->LoadFromFile(path, c.passed); }), c.outcome) << c.name;
        EXPECT_EQ(ui.passwordPrompts, c.prompts) << c.name;
        // No case may show a message box; failures travel as exceptions only.
        EXPECT_TRUE(ui.messages.isEmpty()) << c.name;
        const bool opened = c.outcome == QLatin1String("done");
        // A failed open must leave the project empty and without a password.
        EXPECT_EQ(loaded->Password(), opened ? QStringLiteral("right") : QString()) << c.name;
        EXPECT_EQ(loaded->ChildCount(), opened ? 2 : 0) << c.name;
    }
}

TEST_F(ProjectFile, Version1TakesCompanyDetailsFromGeneralInfo)
{
    // "\xe9" is é in Windows-1252, which the declared encoding requires; the reload expects
    // "Société".
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
        "<vyk appversion=\"2.0\" xmlversion=\"1\" date=\"x\"><Project UID=\"P\" Caption=\"Old\">"
        "<GeneralInfo CompanyName=\"Soci\xe9t\xe9 Verte\" CompanyCity=\"Leeds\"><prop>"
        "<CompanyAddress>Unit 4, Riverside Industrial Estate, Long Lane, Lower Wharf</CompanyAddress>"
        "</prop></GeneralInfo>"
        "<Year UID=\"Y\" Caption=\"2009\"><Month UID=\"M\" Caption=\"2\"/></Year>"
        "</Project></vyk>\n";
    auto project = LoadText(xml);
    EXPECT_EQ(project->FindProperty(QStringLiteral("CompanyName"))->AsText(),
              QStringLiteral("Soci\u00e9t\u00e9 Verte"));
    EXPECT_EQ(project->FindProperty(QStringLiteral("CompanyCity"))->AsText(), QStringLiteral("Leeds"));
    EXPECT_EQ(project->FindProperty(QStringLiteral("CompanyAddress"))->AsText(),
              QStringLiteral("Unit 4, Riverside Industrial Estate, Long Lane, Lower Wharf"));
    EXPECT_EQ(project->CaptionProp()->AsText(), QStringLiteral("Old"));
    // A version-1 file without a company type is read as a renewable supplier's, as the cases of
    // CompanyTypeOfOldFiles state for versions before 3.
    EXPECT_EQ(project->CompanyType(), ctRenewableSupplier);
    EXPECT_EQ(Layout(project.get()), QStringLiteral("2009:2"));
    EXPECT_EQ(project->UID(), QStringLiteral("P"));
}

// The parts of a project in orders the program never writes but a file may
// hold: an element's values after its children, more than one "prop", a
// second project, children inside what no class reads.
TEST_F(ProjectFile, PartsInAnyOrder)
{
    // Each case gives the Project markup and the address, city and layout expected from it.
    struct Case
    {
        const char *name;
        const char *project; // what the root holds
        const char *address, *city, *layout;
    };
    // Names are matched case-insensitively. Only the first prop and the first Project are read,
    // and nothing nested inside an unknown element is read. For example, "only the first prop"
    // expects "First" and the layout "2019:" because that year has no months.
    const Case cases[] = {
        {"values after the years",
         "<Project UID='P' CompanyCity='Leeds'><Year UID='Y' Caption='2019'><Month UID='M' Caption='2'/></Year>"
         "<prop><CompanyAddress>Far Lane</CompanyAddress></prop></Project>",
         "Far Lane", "Leeds", "2019:2"},
        {"tags in other letter case",
         "<PROJECT UID='P' CompanyCity='Leeds'><year UID='Y' Caption='2019'><MONTH UID='M' Caption='2'/></year>"
         "<Prop><CompanyAddress>Far Lane</CompanyAddress></Prop></PROJECT>",
         "Far Lane", "Leeds", "2019:2"},
        {"only the first prop",
         "<Project UID='P'><prop><CompanyAddress>First</CompanyAddress></prop>"
         "<Year UID='Y' Caption='2019'/><prop><CompanyAddress>Second</CompanyAddress></prop></Project>",
         "First", "", "2019:"},
        {"only the first project",
         "<Project UID='P' CompanyCity='Leeds'><Year UID='Y' Caption='2019'/></Project>"
         "<Project UID='Q' CompanyCity='York'><Year UID='Z' Caption='2020'/></Project>",
         "", "Leeds", "2019:"},
        {"nothing inside an unknown element",
         "<Extra><Project UID='Q' CompanyCity='York'/></Extra><Project UID='P'><Unknown><Year UID='Z' "
         "Caption='1999'/></Unknown><Year UID='Y' Caption='2019'><Other><Month UID='N' Caption='5'/></Other>"
         "<Month UID='M' Caption='2'/></Year></Project>",
         "", "", "2019:2"},
    };
    for (const Case &c : cases) {
        // Every case is wrapped in a version-4 root with a UTF-8 declaration, so only the
        // project's own layout varies.
        const QByteArray xml =
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><vyk xmlversion=\"4\">") + c.project + "</vyk>";
        auto project = LoadText(xml);
        EXPECT_EQ(project->FindProperty(QStringLiteral("CompanyAddress"))->AsText(), QLatin1String(c.address))
            << c.name;
        EXPECT_EQ(project->FindProperty(QStringLiteral("CompanyCity"))->AsText(), QLatin1String(c.city)) << c.name;
        EXPECT_EQ(Layout(project.get()), QLatin1String(c.layout)) << c.name;
        // The UID stays "P" in every case, so the second and the nested projects (UID "Q") are
        // never read.
        EXPECT_EQ(project->UID(), QStringLiteral("P")) << c.name;
    }
}

// A module's UID is held once: a module read just after the one that links
// to it shares the characters of that link. A link spelt otherwise leaves
// the UID as the file gives it.
TEST_F(ProjectFile, ModuleUidSharesTheLinkReadJustBeforeIt)
{
    struct Case
    {
        const char *name;
        const char *modules; // a month's: "A" first, then "B"
        const char *uidB;
        bool mustShare; // B's UID lies where A's link does
    };
    // A link still resolves when its letter case or blanks differ from the UID, but only an exact
    // spelling lets the UID share the link's characters. In the last case B has no UID attribute,
    // so its UID must be a null string, not merely empty.
    const Case cases[] = {
        {"in chain order", "<FuelChain1 UID='A' linkedto='B1'/><Generic UID='B1'/>", "B1", true},
        {"link in other letter case", "<FuelChain1 UID='A' linkedto='b1'/><Generic UID='B1'/>", "B1", false},
        {"link with blanks", "<FuelChain1 UID='A' linkedto=' B1'/><Generic UID='B1'/>", "B1", false},
        {"UID in other letter case", "<FuelChain1 UID='A' linkedto='B1'/><Generic UID='b1'/>", "b1", false},
        {"no link, no UID", "<FuelChain1 UID='A' linkedto=''/><Generic/>", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto project = LoadText(QByteArray("<?xml version=\"1.0\"?><vyk xmlversion=\"4\"><Project UID='P'>"
                                           "<Year UID='Y' Caption='2015'><Month UID='M' Caption='1'>") +
                                c.modules + "</Month></Year></Project></vyk>");
        const TElement *month = project->ChildElement(0)->ChildElement(0);
        const TElement *a = month->ChildElement(0);
        const TElement *b = month->ChildElement(1);
        EXPECT_EQ(b->UID(), QLatin1String(c.uidB));
        // Separates "no UID attribute" (a null QString) from any UID that was given.
        EXPECT_EQ(b->UID().isNull(), !*c.uidB);
        // B must be A's first downstream element whenever B has a UID; with no UID nothing
        // resolves.
        EXPECT_EQ(a->Downstream().value(0), *c.uidB ? b : nullptr);
        if (c.mustShare) {
            // Equal constData pointers mean both QStrings share a single buffer, which shows the
            // UID was not read into a copy of its own.
            EXPECT_EQ(b->UID().constData(), a->LinkedToProp()->AsText().constData());
        }
    }
}

// Tables, their rows and values written as text in the shapes a file may
// hold them: the file read straight must give what the same file read as a
// tree gives (what a save writes and the notes), and the rows expected.
TEST_F(ProjectFile, TablesReadStraightAsATreeReadsThem)
{
    // Seventy attributes are more than the straight reader takes in one start tag, so such tags
    // are read as a tree instead.
    QByteArray many; // more attributes than a start tag is read straight with
    for (int i = 0; i < 70; ++i)
        many += " a" + QByteArray::number(i) + "='1'";
    struct Case
    {
        const char *name;
        QByteArray modules; // what the month holds
        // "1:2,4" means IsCalcDefault is 1 and the rows carry rates 2 and 4. Crops in one month
        // are joined by ";", so "1:1;0:" is a table with one row followed by an empty table.
        const char *rows;   // per crop "calc:rate,rate", crops joined by ";"
        int notes;
    };
    // In the first case FertRate='1' fertrate='2' gives 2, so a later spelling of the same name
    // wins. The second row gives 4 over FERTRATE='3', which yields "1:2,4". In the second case
    // only the later Fertilisers element's row (11) is expected, with IsCalcDefault 0.
    const Case cases[] = {
        {"names written twice",
         "<CropProduction1 UID='A'><prop><Fertilisers isCalcDefault='1'>"
         "<Fertiliser FertRate='1' fertrate='2'/><Fertiliser FERTRATE='3' FertType='X' FertRate='4'/>"
         "</Fertilisers></prop></CropProduction1>",
         "1:2,4", 0},
        {"other rows, text and children of rows",
         "<CropProduction1 UID='A'><prop><Fertilisers isCalcDefault=' 1 '>text<Residue FertRate='9'/>"
         "<Fertiliser FertRate='x'/><Unknown/><Fertiliser FertRate='4'><prop><FertRate>5</FertRate>"
         "<Other>6</Other></prop><prop><FertRate>7</FertRate></prop><Child FertRate='8'/></Fertiliser>"
         "<fertiliser FertRate='10'>  </fertiliser></Fertilisers><Fertilisers><Fertiliser FertRate='11'/>"
         "</Fertilisers></prop></CropProduction1>",
         "0:11", 1},
        {"values as text beside tables",
         "<CropProduction1 UID='A' CropYield='2'><prop><Notes>  first  </Notes><Fertilisers isCalcDefault='0' "
         "ISCALCDEFAULT='1'><Fertiliser FertRate='1'/></Fertilisers><NoSuchTable><Fertiliser FertRate='9'/>"
         "</NoSuchTable><CropYield> 3.5 </CropYield><Notes><![CDATA[ <second> ]]></Notes><CropYield>y</CropYield>"
         "</prop><prop><Notes>late</Notes></prop></CropProduction1>"
         "<CropProduction1 UID='B'><prop><Fertilisers isCalcDefault='yes'/></prop></CropProduction1>",
         "1:1;0:", 1},
        {"names out of order and in other cases",
         "<CropProduction1 notes='n' WarnIfAllDefault='0' CROPYIELD='2.5' UID='A' countryOrigin='C1' cropyield='z'>"
         "<prop><fertilisers><Fertiliser fertrate='7' FERTTYPE='A0000000-0000-0000-0000-000000000000'/>"
         "</fertilisers></prop></CropProduction1>",
         "0:7", 1},
        {"start tags of many attributes",
         "<CropProduction1 UID='A'><prop><Fertilisers" + many + " isCalcDefault='1'><Fertiliser" + many +
             " FertRate='3' fertrate='4'><prop><FertRate>5</FertRate></prop></Fertiliser><Fertiliser FertRate='6'/>"
             "</Fertilisers></prop></CropProduction1>"
             "<CropProduction1 UID='B' Notes='a'" +
             many + "><prop><Fertilisers><Fertiliser FertRate='2'/></Fertilisers></prop></CropProduction1>",
         "1:5,6;0:2", 0},
        {"a start tag read as a tree",
         "<CropProduction1 UID='A' Notes='a' NOTES='b'><prop><Fertilisers><Fertiliser FertRate='1'/>"
         "<Fertiliser FertRate='2'/></Fertilisers></prop></CropProduction1>",
         "0:1,2", 0},
    };
    // Reads IsCalcDefault and each row's FertRate text for every crop of the first month, in the
    // format described by Case::rows.
    const auto rows = [](const TElemProject &project) {
        QStringList crops;
        const TElement *month = project.ChildElement(0)->ChildElement(0);
        for (int i = 0; i < month->ChildCount(); ++i) {
            const auto *crop = static_cast<const TestCrop *>(month->ChildElement(i));
            QStringList rates;
            for (TArrayElement *row : crop->fertilisers->Rows())
                rates.append(row->FieldText(QStringLiteral("FertRate"), false));
            crops.append(QString::number(crop->fertilisers->IsCalcDefault()) + u':' + rates.join(u','));
        }
        return crops.join(u';');
    };
    // Serialises into a fresh document with root "vyk", giving text that can be compared between
    // the two ways of reading.
    const auto saved = [](TElemProject &project) {
        TSimpleXml doc;
        doc.Root()->SetName(QStringLiteral("vyk"));
        project.SaveToXML(doc.Root(), nullptr);
        return doc.SaveToString();
    };
    for (const Case &c : cases) {
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vyk xmlversion=\"4\">"
                               "<Project UID='P' CreationDate='46000' LastModificationDate='46000'>"
                               "<Year UID='Y' Caption='2019'><Month UID='M' Caption='2'>" +
                               c.modules + "</Month></Year></Project></vyk>";
        // The straight read goes through a file; the tree read parses the same bytes into a
        // TSimpleXml first and loads from that document.
        auto straight = LoadText(xml);
        TSimpleXml doc;
        doc.LoadFromBytes(xml);
        std::unique_ptr<TElemProject> tree(CreateElement<TElemProject>(nullptr));
        tree->LoadFromDocument(doc);
        EXPECT_EQ(rows(*straight), QLatin1String(c.rows)) << c.name;
        EXPECT_EQ(rows(*tree), QLatin1String(c.rows)) << c.name;
        EXPECT_EQ(saved(*straight).toStdString(), saved(*tree).toStdString()) << c.name;
        // The notes gathered while reading must agree in content and order, and their count must
        // match the case's figure.
        EXPECT_EQ(straight->ReadNotes(), tree->ReadNotes()) << c.name;
        EXPECT_EQ(straight->ReadNotes().size(), c.notes)
            << c.name << ": " << straight->ReadNotes().join(u'|').toStdString();
    }
}

TEST_F(ProjectFile, CompanyTypeOfOldFiles)
{
    struct Case
    {
        int version;
        const char *attributes;
        TCompanyType companyType;
    };
    // Before version 3 a missing company type means renewable supplier. From version 3 on it means
    // none, and an attribute given in the file wins.
    const Case cases[] = {
        {2, "", ctRenewableSupplier}, // before version 3 every project was a renewable supplier's
        {2, "CompanyType=\"1\"", ctFossilSupplier},
        {3, "", ctNone},
        {4, "", ctNone},
        {3, "CompanyType=\"2\"", ctBioliquidsGenerator},
    };
    for (const Case &c : cases) {
        auto project = LoadText(OldFile(c.version, stUK, QStringLiteral("2015:1"), QLatin1String(c.attributes)));
        EXPECT_EQ(project->CompanyType(), c.companyType) << c.version << " " << c.attributes;
        if (c.companyType == ctNone) {
            // ctNone is stored in the property as the integer -1.
            EXPECT_EQ(project->CompanyTypeProp()->AsInteger(), -1);
        }
    }
}

TEST_F(ProjectFile, OldUKMonthsAreRenumbered)
{
    struct Case
    {
        const char *name;
        int version;
        int scheme;
        const char *years;
        const char *expected;
    };
    // Traced through the expected layouts, a renumbered 2019 period 2 becomes month 6 and period
    // 10 becomes 2020 month 2. In "moved months are not shifted again", 2019:9 becomes 2020:1, and
    // 2020's own 1 becomes 5, but the moved month is not shifted a second time. Irish, version-4
    // and pre-2018 files keep their numbers.
    const Case cases[] = {
        {"after 2018 periods become calendar months", 3, stUK, "2019:2,10", "2019:6;2020:2"},
        {"Irish files are never renumbered", 3, stIrish, "2019:2,10", "2019:2,10"},
        {"version 4 files are already calendar months", 4, stUK, "2019:2,10", "2019:2,10"},
        {"2018 keeps April to December", 3, stUK, "2018:3,9,10", "2018:3;2019:1,2"},
        {"moved months are not shifted again", 3, stUK, "2019:9;2020:1", "2019:;2020:1,5"},
        {"years before 2018 stay", 2, stUK, "2015:0,11", "2015:0,11"},
        {"years are taken in order", 3, stUK, "2020:1;2019:12", "2019:;2020:4,5"},
    };
    for (const Case &c : cases) {
        // Each case reads a generated file and compares only the year/month layout.
        auto project = LoadText(OldFile(c.version, c.scheme, QLatin1String(c.years)));
        EXPECT_EQ(Layout(project.get()), QLatin1String(c.expected)) << c.name;
    }
}

TEST_F(ProjectFile, RenumberedMonthMeetingATakenNumberIsMerged)
{
    // A renewable supplier's 1-14 April period (12) moves on as April (4) of
    // the next year, where the 15-30 April period (0) becomes April too: at
    // the 2018/2019 boundary and after it.
    auto module = [](const char *tag, const char *uid, const char *links, int y) {
        // Builds one module with a fixed x of 10 and the given y, so moved blocks can be told
        // apart by their y.
        return QByteArray("<") + tag + " UID=\"" + uid + "\" linkedto=\"" + links + "\" xPos=\"10\" yPos=\"" +
               QByteArray::number(y) + "\"/>";
    };
    // Version 3 makes the UK renumbering apply.
    QByteArray xml = "<?xml version=\"1.0\"?>\n<vyk xmlversion=\"3\"><Project UID=\"P\" CompanyType=\"0\">";
    xml += "<Year UID=\"Y8\" Caption=\"2018\"><Month UID=\"M8-3\" Caption=\"3\"/>"
           "<Month UID=\"M8-12\" Caption=\"12\" Description=\"early April\">" +
           module("FuelChain1", "A1", "G1", 10) + module("Generic", "G1", "", 10) + "</Month></Year>";
    xml += "<Year UID=\"Y9\" Caption=\"2019\"><Month UID=\"M9-0\" Caption=\"0\">" +
           module("FuelChain1", "B1", "G2", 40) + module("Generic", "G2", "", 40) +
           "</Month><Month UID=\"M9-9\" Caption=\"9\">" + module("Generic", "G3", "", 10) +
           "</Month><Month UID=\"M9-12\" Caption=\"12\">" + module("FuelChain1", "C1", "G4", 10) +
           module("Generic", "G4", "", 10) + "</Month></Year>";
    xml += "<Year UID=\"Y20\" Caption=\"2020\"><Month UID=\"M20-0\" Caption=\"0\">" +
           module("FuelChain1", "D1", "", 10) + "</Month></Year></Project></vyk>\n";
    auto project = LoadText(xml);

    // 2018:3 stays; 2018:12 and 2019:0 both become 2019 month 4; 2019:9 becomes 2020:1; and
    // 2019:12 joins 2020:0 as 2020 month 4.
    EXPECT_EQ(Layout(project.get()), QStringLiteral("2018:3;2019:4;2020:1,4"));
    auto uidsOf = [](const TElement *month) {
        QStringList uids;
        for (int i = 0; i < month->ChildCount(); ++i)
            uids.append(month->ChildElement(i)->UID());
        return uids.join(u',');
    };
    TElemMonth *april2019 = project->FindMonth(20190, 4);
    TElemMonth *april2020 = project->FindMonth(20200, 4);
    ASSERT_TRUE(april2019 && april2020);
    // The month that already held the number keeps its identity.
    EXPECT_EQ(april2019->UID(), QStringLiteral("M9-0"));
    // The month's own modules (B1, G2) come first, followed by those moved in (A1, G1).
    EXPECT_EQ(uidsOf(april2019), QStringLiteral("B1,G2,A1,G1"));
    // M9-0 had no description, so the merged month carries the one from the month moved into it.
    EXPECT_EQ(april2019->DescriptionProp()->AsText(), QStringLiteral("early April"));
    EXPECT_EQ(uidsOf(april2020), QStringLiteral("D1,C1,G4"));
    EXPECT_EQ(uidsOf(project->FindMonth(20200, 1)), QStringLiteral("G3"));

    // Links survive the move; moved blocks sit below the month's own.
    TElement *a1 = april2019->ChildElement(2);
    TElement *g1 = april2019->ChildElement(3);
    EXPECT_EQ(a1->Downstream(), QList<TElement *>{g1});
    EXPECT_EQ(april2020->ChildElement(1)->Downstream(), QList<TElement *>{april2020->ChildElement(2)});
    // Moved blocks must sit below the month's own blocks, while their x stays as read (10).
    EXPECT_GT(a1->YPosProp()->AsInteger(), april2019->ChildElement(0)->YPosProp()->AsInteger());
    EXPECT_EQ(a1->XPosProp()->AsInteger(), 10);

    // No two months of a year share a number, and the links are saved.
    const QString path = FilePath(QStringLiteral("renumbered.ruq"));
    project->SaveToFile(path);
    auto again = Load(path);
    EXPECT_EQ(Layout(again.get()), QStringLiteral("2018:3;2019:4;2020:1,4"));
    // After a save and reload, the moved chain head still has one downstream link, so links of
    // moved modules are written out.
    EXPECT_EQ(again->FindMonth(20190, 4)->ChildElement(2)->Downstream().size(), 1);
}

// Block positions come from the file. Placing a linked block beside its
// source and moving a merged month's blocks below the others add to them;
// at the edge of the range the sum stays there instead of wrapping round.
TEST_F(ProjectFile, PositionsAtTheEdgeOfTheRangeDoNotWrap)
{
    // The largest int. Any addition to it would wrap negative unless the sum is clamped.
    const QByteArray edge = QByteArray::number(std::numeric_limits<int>::max());
    auto module = [](const char *uid, const char *links, const QByteArray &x, const QByteArray &y) {
        return "<Generic UID=\"" + QByteArray(uid) + "\" linkedto=\"" + links + "\" xPos=\"" + x + "\" yPos=\"" + y +
               "\"/>";
    };
    struct Case
    {
        const char *name;
        QByteArray xml;
        int year, month; // where module "B" ends up
        int x, y;        // its position there
    };
    // In the first case B has no position (-1), so it is placed right of A, whose x is already the
    // maximum; x must stay at the maximum and y takes A's 7. In the second, 2019:12 merges into
    // 2020 month 4 below A at the maximum y, so B's y must stay there and its x of 5 is kept.
    const Case cases[] = {
        {"linked block without a position goes right of its source",
         "<vyk xmlversion=\"4\"><Project UID=\"P\"><Year UID=\"Y\" Caption=\"2019\"><Month UID=\"M\" Caption=\"1\">" +
             module("A", "B", edge, "7") + module("B", "", "-1", "-1") + "</Month></Year></Project></vyk>",
         20190, 1, std::numeric_limits<int>::max(), 7},
        {"merged month's blocks go below the lowest block",
         "<vyk xmlversion=\"3\"><Project UID=\"P\" CompanyType=\"0\"><Year UID=\"Y9\" Caption=\"2019\">"
         "<Month UID=\"M9\" Caption=\"12\">" +
             module("B", "", "5", "0") +
             "</Month></Year>"
             "<Year UID=\"Y20\" Caption=\"2020\"><Month UID=\"M20\" Caption=\"0\">" +
             module("A", "", "5", edge) + "</Month></Year></Project></vyk>",
         20200, 4, 5, std::numeric_limits<int>::max()},
    };
    for (const Case &c : cases) {
        auto project = LoadText(c.xml);
        TElemMonth *month = project->FindMonth(c.year, c.month);
        ASSERT_NE(month, nullptr) << c.name;
        const TElement *b = nullptr;
        // B is found by UID rather than by index, since placement and merging may change the order
        // of children.
        for (int i = 0; i < month->ChildCount(); ++i)
            if (month->ChildElement(i)->UID() == QLatin1String("B"))
                b = month->ChildElement(i);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->XPosProp()->AsInteger(), c.x) << c.name;
        EXPECT_EQ(b->YPosProp()->AsInteger(), c.y) << c.name;
    }
}

// Links are walked in loops and in time proportional to the chain: a very
// long chain opens, computes and saves on a worker thread's stack (a chain
// of 20,000 was already too deep for it when walks went by recursion).
TEST_F(ProjectFile, VeryLongChainOpensComputesAndSavesOnASmallStack)
{
    const struct
    {
        const char *name;
        bool fromTheEnd;
        int modules;
    } cases[] = {{"listed from the head", false, 200000}, {"listed from the end", true, 20000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = FilePath(QStringLiteral("chain.ruq"));
        const QString savedPath = FilePath(QStringLiteral("saved.ruq"));
        testsupport::writeAll(path, ChainFile(c.modules, c.fromTheEnd));
        // Start at -1 so that a walk that never runs cannot pass by accident.
        qsizetype below = -1;
        TExtended total = -1;
        OnSmallStack([&] {
            const QString outcome = Outcome([&] {
                auto project = Load(path);
                TElement *month = project->ChildElement(0)->ChildElement(0);
                // In the reversed file the chain head is the last child, at index `modules`.
                TElement *chain = month->ChildElement(c.fromTheEnd ? c.modules : 0);
                QList<TElement *> modules;
                // The expected count equals `modules`, so the collected list holds the modules
                // downstream of the chain head and not the head itself.
                chain->CollectDownstream(modules, true);
                below = modules.size();
                for (TElement *module : std::as_const(modules))
                    static_cast<TestModule *>(module)->total = 1;
                total = chain->ChainTotal();
                project->SaveToFile(savedPath);
            });
            EXPECT_EQ(outcome, QStringLiteral("done"));
        });
        EXPECT_EQ(below, c.modules);
        EXPECT_EQ(total, TExtended(c.modules));
        // M0's link to M1 plus the links of generics 1 to modules-1 make exactly `modules` links
        // of the form linkedto="M…"; the last module's empty link is not counted.
        EXPECT_EQ(testsupport::readAll(savedPath).count("linkedto=\"M"), c.modules);
    }
}

// A link read is held in the characters of the UID it names, not in a copy
// of its own; it stays the user's value and is written back as read.
TEST_F(ProjectFile, ALinkReadIsHeldInTheCharactersOfItsTargetsUid)
{
    const QByteArray xml = ChainFile(3, false);
    auto project = LoadText(xml);
    TElement *month = project->ChildElement(0)->ChildElement(0);
    // ChainFile(3, false) gives the chain head and three generic modules.
    ASSERT_EQ(month->ChildCount(), 4);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TElement *module = month->ChildElement(i);
        const TElement *target = module->FirstDownstream();
        ASSERT_EQ(target, month->ChildElement(i + 1));
        const QString links = module->LinkedToProp()->AsText();
        EXPECT_EQ(links, target->UID());
        // The link text and the target UID share one buffer: the link holds the UID's characters,
        // not a copy.
        EXPECT_EQ(links.constData(), target->UID().constData());
        // The link read from the file is the user's value, not a default, so it is written back as
        // read.
        EXPECT_FALSE(module->LinkedToProp()->IsDefault());
    }
    const QString savedPath = FilePath(QStringLiteral("saved.ruq"));
    project->SaveToFile(savedPath);
    const QByteArray saved = testsupport::readAll(savedPath);
    for (const char *link : {"linkedto=\"M1\"", "linkedto=\"M2\"", "linkedto=\"M3\""})
        EXPECT_TRUE(saved.contains(link)) << link;
}

// Stands in for a generic module and notes what the heap hands out once
// the elements are read, when links are resolved.
class HeapProbe : public TestGeneric
{
public:
    // Runs the base class's link handling first, then records the heap at that moment, after all
    // elements have been read.
    void AfterLoad(TUidMap *map) override
    {
        TestGeneric::AfterLoad(map);
        heapInUse = ::HeapInUse();
    }

    // Stays at -1 until some HeapProbe has run AfterLoad.
    static inline qint64 heapInUse = -1;
};

// An open handed the file's bytes lets them go once the elements are read:
// links, defaults and the rest are made without them beside the project.
// Bytes only lent to the open stay the caller's.
TEST_F(ProjectFile, BytesHandedToTheOpenGoOnceTheElementsAreRead)
{
    // From here on, every "Generic" element read is created as a HeapProbe.
    TClassRegistry::Global().RegisterElementClass(QStringLiteral("Generic"), &ElementFactory<HeapProbe>);
    // Far beyond what the elements of this file take.
    constexpr qsizetype kPadding = 8 << 20;
    // Relies on OldFile's exact text for 2019 month 1 to put one Generic module into that month.
    // The padding comment follows the root element.
    const QByteArray file = OldFile(4, 0, QStringLiteral("2019:1"))
                                .replace("<Month UID=\"M2019-1\" Caption=\"1\"/>",
                                         "<Month UID=\"M2019-1\" Caption=\"1\"><Generic UID=\"G\"/></Month>") +
                            "<!--" + QByteArray(kPadding, 'x') + "-->\n";

    // Detaching gives `handed` a buffer of its own. Otherwise moving it would leave `file` still
    // holding the shared bytes and the heap would not drop.
    QByteArray handed = file;
    handed.detach();
    const qint64 before = HeapInUse();
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
    project->LoadFromBytes(std::move(handed));
    ASSERT_EQ(project->ChildElement(0)->ChildElement(0)->ChildCount(), 1);
    // At AfterLoad the heap must be more than 4 MiB below its level before the read, so the handed
    // buffer was freed before links were resolved.
    EXPECT_LT(HeapProbe::heapInUse - before, -kPadding / 2);

    // Shares `file`'s buffer. After the read, both the same size and the same data pointer show
    // the loader neither consumed nor detached it.
    const QByteArray lent = file;
    std::unique_ptr<TElemProject> again(CreateElement<TElemProject>(nullptr));
    again->LoadFromBytes(lent);
    EXPECT_EQ(again->ChildElement(0)->ChildElement(0)->ChildCount(), 1);
    EXPECT_EQ(lent.size(), file.size());
    EXPECT_EQ(lent.constData(), file.constData());
}

// A protected layer without a stated size whose stream inflates to `size`
// zero bytes: a few hundred kilobytes of file.
QByteArray CompressedBomb(qint64 size, const QString &c2, const QByteArray &salt)
{
    // Deflates `size` zero bytes at level 1, in 1 MiB slices. `left` becomes -1 on the last slice
    // to request Z_FINISH. For 2.5 MiB the slices are 1 MiB, 1 MiB and 0.5 MiB, and the third sets
    // -1. A size of 0 finishes at once with no input.
    z_stream s{};
    deflateInit(&s, 1);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char chunk[1 << 16];
    for (qint64 left = size; left >= 0;) {
        const qint64 take = std::min<qint64>(left, zeros.size());
        left = take == left ? -1 : left - take;
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        s.avail_in = uInt(take);
        // Keeps draining output while deflate fills the whole 64 KiB chunk, since a full chunk may
        // mean more output is waiting.
        do {
            s.next_out = reinterpret_cast<Bytef *>(chunk);
            s.avail_out = sizeof chunk;
            deflate(&s, left < 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(chunk, qsizetype(sizeof chunk - s.avail_out));
        } while (s.avail_out == 0);
    }
    deflateEnd(&s);
    // The same date text goes into the attribute and into the key, which is Md5Text of the date
    // bytes plus the salt.
    const QString date = QStringLiteral("01/02/2026 10:00:00");
    // Without c2 the layer states no inflated size, so only the reader's own limit on inflation
    // can stop it.
    return "<?xml version=\"1.0\"?>\n<vykcrypt date=\"" + date.toLatin1() + "\"" +
           (c2.isEmpty() ? QByteArray() : " c2=\"" + c2.toLatin1() + "\"") + ">" +
           Base64EncodeText(AesEncryptText(out, Md5Text(ProtectedTextBytes(date) + salt, 0))).toLatin1() +
           "</vykcrypt>\n";
}

// Broken, old-looking and hostile files: each is refused with its message
// (%1 stands for the file name) and no file is written or changed.
TEST_F(ProjectFile, HostileFilesAreRefusedAndChangeNothing)
{
    // A protected layer that opens but holds another document.
    TSimpleXml wrapped;
    // A correctly protected layer whose inner root is vykclipboard, not vyk.
    ProtectDocument(wrapped, "<?xml version=\"1.0\"?>\n<vykclipboard/>\n", QStringLiteral("pw"), QStringLiteral("1"),
                    QStringLiteral("today"), dm->ProjectKeySalt());
    // One byte over the inflation limit, so the read must stop with the size message rather than
    // succeed.
    const QByteArray bomb = CompressedBomb(MaxInflatedSize + 1, QString(), dm->ProjectKeySalt());
    // One entity just under the reader's limit for each, referred to many
    // times: gigabytes from a small file, plain or protected.
    const QByteArray entities = "<?xml version=\"1.0\"?>\n<!DOCTYPE vyk [<!ENTITY e \"" + QByteArray(4000, 'e') +
                                "\">]>\n<vyk xmlversion=\"4\"><Project UID=\"P\" Caption=\"" +
                                QByteArray("&e;").repeated(2000) + "\"/></vyk>\n";
    TSimpleXml protectedEntities;
    ProtectDocument(protectedEntities, entities, QStringLiteral("pw"), QStringLiteral("1"), QStringLiteral("today"),
                    dm->ProjectKeySalt());
    // The reader refuses any DOCTYPE, so both the plain and the protected entity files fail here
    // before any entity is expanded.
    const QString dtdRefused = QStringLiteral("XML error in line 2: the document declares a document type "
                                              "(<!DOCTYPE>), which no file of this program holds; it is not read.");
    // 200,000 attributes on one element, far beyond the limit of 256 stated in the expected
    // message.
    QByteArray manyAttributes = "<vyk xmlversion=\"4\"><Project UID=\"P\"";
    for (int i = 0; i < 200000; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
    manyAttributes += "/></vyk>";
    const QByteArray projectElement = "<Project UID=\"P\" Caption=\"Next\"/></vyk>\n";
    const QString newer = QStringLiteral("This project was saved by a newer version of the program (file version %1; "
                                         "this version reads up to 4). Please upgrade the program to open it.");
    struct Case
    {
        const char *name;
        QByteArray content;
        QString message; // empty: any failure
        // When non-zero, the written file is extended to this many bytes before the open.
        qint64 sparseSize = 0;
    };
    // The first three cases give "Invalid file content" for a wrong root, a missing Project and a
    // wrapped clipboard. xmlversion values above 4, including one too large for an int and one
    // with a fraction, give the "newer" message with the text as written. A non-numeric or empty
    // version names its text, and a damaged protected layer names the damage.
    const Case cases[] = {
        {"another root", "<?xml version=\"1.0\"?>\n<other><Project/></other>\n",
         QStringLiteral("Invalid file content")},
        {"no project element", "<?xml version=\"1.0\"?>\n<vyk xmlversion=\"4\"><Year/></vyk>\n",
         QStringLiteral("Invalid file content")},
        {"protected layer holding another document", wrapped.SaveToBytes(), QStringLiteral("Invalid file content")},
        // A newer program's file: a save here would drop what it added.
        {"newer file version", "<vyk xmlversion=\"5\">" + projectElement, newer.arg(5)},
        {"version beyond any integer", "<vyk xmlversion=\" 99999999999\">" + projectElement,
         newer.arg(QLatin1String("99999999999"))},
        {"version above the newest with a fraction", "<vyk xmlversion=\"4.5\">" + projectElement,
         newer.arg(QLatin1String("4.5"))},
        {"version not a number", "<vyk xmlversion=\"four\">" + projectElement,
         QStringLiteral("Invalid file content (file version \"four\")")},
        {"version empty", "<vyk xmlversion=\"\">" + projectElement,
         QStringLiteral("Invalid file content (file version \"\")")},
        {"not XML", "Tessaly project", QString()},
        {"protected layer damaged", "<vykcrypt date=\"x\" c1=\"5\">AAAA</vykcrypt>", QString()},
        {"protected layer cut short", "<vykcrypt date=\"x\">AAA=</vykcrypt>",
         QStringLiteral("The protected file is damaged (its encrypted content is cut short or incomplete).")},
        {"protected layer not whole blocks", "<vykcrypt date=\"x\">AQAAAAAA</vykcrypt>",
         QStringLiteral("The protected file is damaged (its encrypted content is cut short or incomplete).")},
        {"document type with a repeated entity", entities, dtdRefused},
        {"protected document type with a repeated entity", protectedEntities.SaveToBytes(), dtdRefused},
        {"an element with 200,000 attributes", manyAttributes,
         QStringLiteral("XML error in line 1: an element has more than 256 attributes, far more than any file of "
                        "this program holds.")},
        {"compressed bomb without a stated size", bomb,
         QStringLiteral("The file is damaged or not a project file: its protected content unpacks to more than "
                        "%1 bytes.")
             .arg(MaxInflatedSize)},
        {"larger than any project", "<vyk>",
         QStringLiteral("The file \"%1\" is too large to be a document of this "
                        "program (more than 256 MB)."),
         MaxDocumentSize + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = FilePath(QStringLiteral("hostile"));
        // The folder is emptied for each case so that the listing afterwards sees only this case's
        // file.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/bad.ruq");
        testsupport::writeAll(path, c.content);
        if (c.sparseSize > 0) {
            // Grows the file past MaxDocumentSize without writing that many bytes, so the size
            // check must refuse it before reading.
            ASSERT_TRUE(QFile::resize(path, c.sparseSize));
        }
        // Compared after the open to show that the file was not rewritten.
        const QDateTime written = QFileInfo(path).lastModified();
        std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
        const QString outcome = Outcome([&] { project->LoadFromFile(path, QStringLiteral("pw")); });
        if (!c.message.isEmpty()) {
            // Messages with %1 are filled with the path before comparing.
            EXPECT_EQ(outcome, c.message.contains(QLatin1String("%1")) ? c.message.arg(path) : c.message);
        } else {
            // With no message given, any failure passes except a success or a silent abort.
            EXPECT_NE(outcome, QStringLiteral("done"));
            EXPECT_NE(outcome, QStringLiteral("aborted"));
        }
        // No temporary, backup or other file may appear beside the bad file.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("bad.ruq")});
        EXPECT_EQ(QFileInfo(path).lastModified(), written);
        // The extended file is not read back; only the cases written in full are compared byte for
        // byte.
        if (c.sparseSize == 0) {
            EXPECT_EQ(testsupport::readAll(path), c.content);
        }
    }
    std::unique_ptr<TElemProject> project(CreateElement<TElemProject>(nullptr));
    // A missing file raises EInOutError rather than the content errors above.
    EXPECT_THROW(project->LoadFromFile(FilePath(QStringLiteral("missing.ruq"))), EInOutError);
}

// Every way a save can fail raises, and the file saved before stays whole
// with no temporary file left beside it.
TEST_F(ProjectFile, FailedSaveLeavesThePreviousFile)
{
    enum Fault { ReadOnlyFolder, DiskFull, NameTooLong };
    const struct
    {
        const char *name;
        Fault fault;
    } cases[] = {{"read-only folder", ReadOnlyFolder}, {"disk full", DiskFull}, {"name too long", NameTooLong}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each fault gets its own folder, named by the enum value, so a folder left read-only
        // cannot affect another case.
        const QString folder = FilePath(QString::number(c.fault));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/project.ruq");
        auto project = BuildProject();
        // A good save first; its bytes are what must survive the failed save.
        project->SaveToFile(path);
        const QByteArray before = testsupport::readAll(path);

        // The caption and the password change, so a save that went through would write different,
        // protected bytes.
        project->CaptionProp()->SetAsText(QStringLiteral("changed"));
        project->SetPassword(QStringLiteral("pw"));
        QString target = path;
        switch (c.fault) {
        case ReadOnlyFolder:
            // As root without chattr the folder may stay writable; the case is then skipped after
            // restoring it.
            if (!MakeReadOnly(folder)) {
                MakeWritable(folder);
                continue; // cannot make a folder read-only here
            }
            EXPECT_THROW(project->SaveToFile(target), EInOutError);
            MakeWritable(folder);
            break;
        case DiskFull: {
            // Scoped to this case's braces, so it lasts only for the single save below.
            const testsupport::DiskFull full;
            EXPECT_THROW(project->SaveToFile(target), EInOutError);
            break;
        }
        case NameTooLong:
            // A 300-character name exceeds the 255-byte name limit of common file systems. The
            // target differs from `path`, so the earlier file must remain the folder's only file.
            target = folder + u'/' + QString(300, u'n') + QStringLiteral(".ruq");
            EXPECT_THROW(project->SaveToFile(target), EInOutError);
            break;
        }

        EXPECT_EQ(testsupport::readAll(path), before);
        // Only project.ruq may be listed, hidden files included, so no temporary file from the
        // failed save was left behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("project.ruq")});
    }
}
