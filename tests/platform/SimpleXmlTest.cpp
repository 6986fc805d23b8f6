/*
 * Tests TSimpleXml, an element tree loaded from bytes, strings or files and saved back to them.
 * The encoding cases check that UTF-8, UTF-16 and 8-bit code page input read as the same
 * characters, and which encoding the document then reports. Other tests cover refused input: each
 * failing load raises EXmlError or EInOutError, and the tree that was there before stays as it
 * was. They also cover the attribute limit, long documents read in pieces, the saved layout, and
 * editing of attributes and children. The helpers turn a tree into one text, so a load, save and
 * reload can be compared as strings.
 */
#include "SimpleXml.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

// gtest prints the error kind by name in failures; the array is indexed by the enum's value, so
// its order must follow the declaration of TXmlErrorKind.
std::ostream &operator<<(std::ostream &os, TXmlErrorKind kind)
{
    const char *const names[] = {"Syntax",      "Encoding",  "NoRoot",       "TooDeep",          "ExternalEntity",
                                 "NotStorable", "WrongRoot", "DocumentType", "TooManyAttributes"};
    return os << names[int(kind)];
}

namespace {

const QString kCent = QStringLiteral(u"\u00a2");
const QString kEAcute = QStringLiteral(u"\u00e9");
const QString kEuro = QStringLiteral(u"\u20ac");
// "¢é€" and two characters Windows-1252 lacks (Greek omega, an emoji beyond 16 bits).
const QString kMixed = QStringLiteral(u"\u00a2\u00e9\u20ac \u03a9 \U0001F600");

// " a0=\"0\" a1=\"1\" ..."
QByteArray manyAttributes(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
    return out;
}

// Name=value pairs joined with "|" in the element's stored order, so an order check compares one
// string.
QString attrText(const TSimpleXmlElem *e)
{
    QStringList parts;
    for (int i = 0; i < e->AttributeCount(); ++i)
        parts << e->AttributeName(i) + u'=' + e->AttributeValue(i);
    return parts.join(u'|');
}

std::string attrList(const TSimpleXmlElem *e)
{
    return attrText(e).toStdString();
}

// The whole tree as one text, to compare documents before and after a round trip.
QString dumpText(const TSimpleXmlElem *e)
{
    // Each element shows as "<" with its name, a blank, its attributes and "[text]", then its
    // children and a closing ">", e.g. "<keep a=1[]<x []>>"; the blank is there even when there
    // are no attributes.
    QString s = u'<' + e->Name() + u' ' + attrText(e) + u'[' + e->Text() + u']';
    for (int i = 0; i < e->ChildCount(); ++i)
        s += dumpText(e->Child(i));
    return s + u'>';
}

std::string dump(const TSimpleXmlElem *e)
{
    return dumpText(e).toStdString();
}

std::string reload(const TSimpleXml &doc)
{
    // Saves the document and loads the bytes into a new one, so comparing with dump shows what
    // survives the round trip.
    TSimpleXml copy;
    copy.LoadFromBytes(doc.SaveToBytes());
    return dump(copy.Root());
}

} // namespace

// ---------------------------------------------------------------------------
// Reading encodings

struct EncodingCase
{
    const char *name;
    QByteArray bytes;
    // The encoding the document reports after loading.
    TSimpleXmlEncoding detected;
};

// Gives gtest the case's name, instead of a dump of its bytes, in test output.
void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimpleXmlEncodingTest : public ::testing::TestWithParam<EncodingCase>
{
};

TEST_P(SimpleXmlEncodingTest, ReadsTheSameCharacters)
{
    TSimpleXml doc;
    doc.LoadFromBytes(GetParam().bytes);
    EXPECT_EQ(doc.Root()->Name(), u"r");
    EXPECT_EQ(doc.Root()->Attribute(QStringLiteral("a")), kCent + kEAcute + kEuro);
    EXPECT_EQ(doc.Root()->Text(), kCent + kEAcute + kEuro);
    EXPECT_EQ(doc.Encoding(), GetParam().detected);
}

namespace {

// Writes each UTF-16 unit as two bytes in the chosen order, with an optional byte order mark
// before them.
QByteArray utf16(const QString &s, bool bigEndian, bool bom)
{
    QByteArray out;
    if (bom)
        out += bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

const QString kDocBody = QStringLiteral(u"<r a=\"\u00a2\u00e9\u20ac\">\u00a2\u00e9\u20ac</r>");

std::vector<EncodingCase> encodingCases()
{
    const QByteArray cp = "<r a=\"\xA2\xE9\x80\">\xA2\xE9\x80</r>";
    // The UTF-16 bodies carry a declaration naming UTF-16, and all three are expected to report
    // Utf8 after loading.
    const QString decl16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    return {
        {"utf8_bom", "\xEF\xBB\xBF" + kDocBody.toUtf8(), TSimpleXmlEncoding::Utf8},
        {"utf8_undeclared", kDocBody.toUtf8(), TSimpleXmlEncoding::Utf8},
        {"utf8_declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + kDocBody.toUtf8(), TSimpleXmlEncoding::Utf8},
        {"utf16le_bom", utf16(decl16 + kDocBody, false, true), TSimpleXmlEncoding::Utf8},
        {"utf16be_bom", utf16(decl16 + kDocBody, true, true), TSimpleXmlEncoding::Utf8},
        {"utf16le_no_bom", utf16(decl16 + kDocBody, false, false), TSimpleXmlEncoding::Utf8},
        {"windows1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n" + cp, TSimpleXmlEncoding::Windows1252},
        // 8-bit files labelled Latin-1 hold code page text: 0x80 is the euro sign.
        {"iso8859_1", "<?xml version='1.0' encoding='ISO-8859-1'?>" + cp, TSimpleXmlEncoding::Windows1252},
        {"undeclared_8bit", cp, TSimpleXmlEncoding::Windows1252},
    };
}

} // namespace

// The fourth argument names each instance after its case, e.g.
// Encodings/SimpleXmlEncodingTest.ReadsTheSameCharacters/utf8_bom.
INSTANTIATE_TEST_SUITE_P(Encodings, SimpleXmlEncodingTest, ::testing::ValuesIn(encodingCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SimpleXml, Windows1252FileReadsAndSavesTheSameCharacters)
{
    TSimpleXml doc;
    doc.LoadFromFile(fixturePath(QStringLiteral("xml/cp1252.xml")));
    const QString all = kCent + u' ' + kEAcute + u' ' + kEuro;
    EXPECT_EQ(doc.Root()->Attribute(QStringLiteral("note")), all);
    TSimpleXmlElem *price = doc.Root()->FindChild(QStringLiteral("price"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->Text(), QStringLiteral(u"12 \u00a2 caf\u00e9 \u20ac"));
    EXPECT_EQ(price->Attribute(QStringLiteral("unit")), kEuro + QStringLiteral("/t"));

    // Saved in the code page: one byte each, and the same characters come back.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.xml"));
    // The document kept the code page it was loaded in, so the saved declaration names
    // windows-1252.
    doc.SaveToFile(out);
    const QByteArray bytes = readAll(out);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
    EXPECT_TRUE(bytes.contains("note=\"\xA2 \xE9 \x80\""));
    TSimpleXml again;
    again.LoadFromFile(out);
    // The reloaded tree must match the loaded one in names, attributes and text.
    EXPECT_EQ(dump(again.Root()), dump(doc.Root()));
}

TEST(SimpleXml, CharactersOutsideTheCodePageBecomeReferences)
{
    TSimpleXml doc;
    doc.Root()->SetName(QStringLiteral("r"));
    doc.Root()->SetAttribute(QStringLiteral("a"), kMixed);
    doc.Root()->AddChild(QStringLiteral("t"))->SetText(kMixed);

    // A new document saves in the code page (see the layout test); characters it lacks become
    // decimal references: U+03A9 is 937 and U+1F600 is 128512.
    const QByteArray bytes = doc.SaveToBytes();
    EXPECT_TRUE(bytes.contains("&#937;")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("&#128512;")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\xA2\xE9\x80"));

    // The reload must give the same characters whether they were written as references or
    // directly.
    for (TSimpleXmlEncoding enc : {TSimpleXmlEncoding::Windows1252, TSimpleXmlEncoding::Utf8}) {
        doc.SetEncoding(enc);
        TSimpleXml back;
        back.LoadFromBytes(doc.SaveToBytes());
        EXPECT_EQ(back.Root()->Attribute(QStringLiteral("a")), kMixed);
        EXPECT_EQ(back.Root()->Child(0)->Text(), kMixed);
    }
}

// An outside parser must read our code page output the same way.
TEST(SimpleXml, PythonReadsTheSavedDocument)
{
    if (!haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 not installed";
    TSimpleXml doc;
    doc.Root()->SetName(QStringLiteral("r"));
    // Quotes, <, &, >, tab, CR and LF in a value must all come back from an outside parser; the
    // whitespace would otherwise be turned into blanks by its attribute value normalisation.
    doc.Root()->SetAttribute(QStringLiteral("a"), kMixed + QStringLiteral(" <&\"'>\t\r\n"));
    // "]]>" and a CR in text must also come back exactly; a CR written as is would be read as a
    // line feed.
    doc.Root()->AddChild(QStringLiteral("t"))->SetText(kMixed + QStringLiteral(" ]]> \r\n x"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    doc.SaveToFile(path);
    QByteArray out, err;
    const int rc =
        runProgram(QStringLiteral("python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                   "r = E.parse(sys.argv[1]).getroot()\n"
                                   "sys.stdout.buffer.write((r.get('a') + '|' + r.find('t').text).encode('utf-8'))"),
                    path},
                   {}, &out, &err);
    ASSERT_EQ(rc, 0) << err.constData();
    EXPECT_EQ(QString::fromUtf8(out),
              kMixed + QStringLiteral(" <&\"'>\t\r\n|") + kMixed + QStringLiteral(" ]]> \r\n x"));
}

TEST(SimpleXml, BadDocumentsRaiseAndLeaveTheTreeAlone)
{
    // Every document type, even a bare one, is refused as DocumentType, so no entity is expanded:
    // 1000 references to a 1000-character entity would make a million characters. The attribute
    // limit is a count per element: 257 are refused, and 256 load (see the later tests).
    const struct
    {
        const char *what;
        QByteArray bytes;
        TXmlErrorKind kind;
    } bad[] = {
        {"unclosed element", "<r><a></r>", TXmlErrorKind::Syntax},
        {"no root", "<?xml version=\"1.0\"?>", TXmlErrorKind::Syntax},
        {"empty", "", TXmlErrorKind::Syntax},
        {"two roots", "<a/><b/>", TXmlErrorKind::Syntax},
        {"undeclared entity", "<r>&nope;</r>", TXmlErrorKind::Syntax},
        {"declared UTF-8 but not UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xE9</r>",
         TXmlErrorKind::Encoding},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such-code\"?><r/>", TXmlErrorKind::Encoding},
        // No document of ours declares a type: entities that expand to
        // gigabytes are never read.
        {"entity expansion",
         "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><r>&e;&e;</r>",
         TXmlErrorKind::DocumentType},
        {"one entity referred to many times",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"" + QByteArray(1000, 'a') + "\">]>\n<r>" +
             QByteArray("&a;").repeated(1000) + "</r>",
         TXmlErrorKind::DocumentType},
        {"a bare document type", "<!DOCTYPE r><r/>", TXmlErrorKind::DocumentType},
        {"a document type with attribute defaults", "<!DOCTYPE r [<!ATTLIST r extra CDATA \"dflt\">]><r a=\"1\"/>",
         TXmlErrorKind::DocumentType},
        // An external entity is never fetched: the reference is refused.
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY ext SYSTEM \"file:///etc/hostname\">]><r>&ext;</r>",
         TXmlErrorKind::ExternalEntity},
        // Nesting no document of ours comes near; a tree that deep overflows the stack.
        {"nesting beyond reason", QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000),
         TXmlErrorKind::TooDeep},
        // The reader's check for repeated names grows with the square of
        // their number: these would take minutes.
        {"attributes beyond reason", "<r><e" + manyAttributes(200000) + "/></r>", TXmlErrorKind::TooManyAttributes},
        {"one attribute too many, in a later element", "<r><e a=\"1\"/>\n<e" + manyAttributes(257) + "/></r>",
         TXmlErrorKind::TooManyAttributes},
    };
    // Each case loads into a document that already holds <keep a="1"><x/></keep>; the failing load
    // must raise the expected kind and leave both the root object and its contents unchanged.
    for (const auto &c : bad) {
        TSimpleXml doc;
        doc.LoadFromString(QStringLiteral("<keep a=\"1\"><x/></keep>"));
        TSimpleXmlElem *root = doc.Root();
        // kind stays empty when nothing is thrown, so an error that was not raised shows as
        // nullopt against the expected kind.
        std::optional<TXmlErrorKind> kind;
        try {
            doc.LoadFromBytes(c.bytes);
        } catch (const EXmlError &e) {
            kind = e.Kind();
        }
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(doc.Root(), root) << c.what;
        EXPECT_EQ(dump(doc.Root()), std::string("<keep a=1[]<x []>>")) << c.what;
    }

    try {
        TSimpleXml doc;
        doc.LoadFromString(QStringLiteral("<r>\n<a>\n</r>"));
        FAIL() << "no error raised";
    } catch (const EXmlError &e) {
        EXPECT_EQ(e.Kind(), TXmlErrorKind::Syntax);
        EXPECT_EQ(e.Line(), 3) << e.what();
        EXPECT_EQ(e.Column(), 4) << e.what();
    }

    TSimpleXml doc;
    QTemporaryDir dir;
    // A missing file raises EInOutError, not EXmlError.
    EXPECT_THROW(doc.LoadFromFile(dir.filePath(QStringLiteral("missing.xml"))), EInOutError);
}

// A file far larger than any document of the program is refused before it
// is read into memory.
TEST(SimpleXml, FilesAboveTheLargestDocumentAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.xml"));
    // One byte over MaxDocumentSize, and 8 GiB (8 << 30 = 8589934592 bytes).
    for (const qint64 size : {MaxDocumentSize + 1, qint64(8) << 30}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<r>");
        ASSERT_TRUE(f.resize(size)); // sparse: no disk taken
        f.close();
        TSimpleXml doc;
        doc.LoadFromString(QStringLiteral("<keep/>"));
        try {
            doc.LoadFromFile(path);
            ADD_FAILURE() << "read a file of " << size << " bytes";
        } catch (const EInOutError &e) {
            // The file is refused for its size with a "too large" message, and the tree loaded
            // before stays.
            EXPECT_TRUE(e.message().contains(QStringLiteral("is too large"))) << e.what();
        }
        EXPECT_EQ(doc.Root()->Name(), QStringLiteral("keep"));
    }
}

// A name that is no regular file is refused at once, by name: a named pipe
// would keep the reading waiting for ever, a device hand out bytes without end.
TEST(SimpleXml, NamesThatAreNoRegularFileAreRefusedAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.ruq"));
    // mkfifo makes a named pipe in the temporary folder; opening it for reading would wait until a
    // writer opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Should a read wait on the pipe all the same, a writer that comes and
    // goes ends it, and the test fails instead of hanging.
    std::atomic<bool> done = false;
    // After at most 500 × 10 ms = 5 s, or sooner once done is set, the thread opens the pipe for
    // writing without waiting and closes it: a reader waiting in open then gets end of file, and
    // with no reader the open fails and nothing happens.
    std::thread writer([&] {
        for (int i = 0; i < 500 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
            ::close(fd);
    });
    const struct
    {
        const char *name;
        QString path;
        const char *kind;
    } cases[] = {
        {"named pipe", pipe, "a named pipe"},
        {"device", QStringLiteral("/dev/zero"), "a device"},
        {"folder", dir.path(), "a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSimpleXml doc;
        doc.LoadFromString(QStringLiteral("<keep/>"));
        try {
            doc.LoadFromFile(c.path);
            ADD_FAILURE() << "read " << c.path.toStdString();
        } catch (const ETessaly &e) {
            EXPECT_EQ(e.message().toStdString(),
                      QStringLiteral("Cannot open file \"%1\": it is %2, not a regular file.")
                          .arg(c.path, QLatin1String(c.kind))
                          .toStdString());
        }
        EXPECT_EQ(doc.Root()->Name(), QStringLiteral("keep"));
    }
    // done cuts the writer's wait short; the join comes before the temporary folder, declared
    // earlier, is destroyed.
    done = true;
    writer.join();
}

TEST(SimpleXml, DeepButReasonableNestingLoadsAndSaves)
{
    // 500 levels must load and save, while the 100000 levels among the bad documents raise
    // TooDeep.
    const int depth = 500;
    TSimpleXml doc;
    doc.LoadFromBytes(QByteArray("<a>").repeated(depth) + "x" + QByteArray("</a>").repeated(depth));
    TSimpleXml copy;
    copy.LoadFromBytes(doc.SaveToBytes());
    const TSimpleXmlElem *e = copy.Root();
    int levels = 1;
    // Walks down single children; levels starts at 1 for the root, so a complete chain ends at
    // exactly depth.
    while (e->ChildCount() == 1) {
        e = e->Child(0);
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(e->Text(), QStringLiteral("x"));
}

TEST(SimpleXml, CharacterReferencesAndPredefinedEntitiesExpand)
{
    TSimpleXml doc;
    // "&#13;" must be kept as a CR, where a CR written as is would be read as a line feed.
    doc.LoadFromString(QStringLiteral("<r a=\"1\">Tess &amp; Co&#13;&lt;</r>"));
    EXPECT_EQ(doc.Root()->Text(), QStringLiteral("Tess & Co\r<"));
    EXPECT_EQ(attrList(doc.Root()), std::string("a=1"));
}

// Markup that looks like many attributes but is not a start tag is not
// counted; the largest number allowed reads.
TEST(SimpleXml, AttributesAreCountedOnlyInStartTags)
{
    // 300 copies of an attribute, above the limit of 256, placed where they are not attributes of
    // a start tag.
    const QByteArray equals = QByteArray(" a=\"1\"").repeated(300);
    const struct
    {
        const char *what;
        QByteArray bytes;
        int rootAttributes;
    } cases[] = {
        {"the largest number", "<r" + manyAttributes(256) + "/>", 256},
        {"in a quoted value",
         "<r v=\"" + QByteArray("x=").repeated(300) + "\" w='=" + QByteArray("=>").repeated(300) + "'/>", 2},
        {"in text", "<r>" + QByteArray("a=b ").repeated(300) + "</r>", 0},
        {"in a comment", "<!--<e" + equals + "-->\n<r/>", 0},
        {"in character data", "<r><![CDATA[<e" + equals + "]]></r>", 0},
        {"in a processing instruction", "<?pi" + equals + "?><r/>", 0},
    };
    // The same documents loaded as bytes and as characters must give the same count.
    for (const auto &c : cases) {
        TSimpleXml doc;
        ASSERT_NO_THROW(doc.LoadFromBytes(c.bytes)) << c.what;
        EXPECT_EQ(doc.Root()->AttributeCount(), c.rootAttributes) << c.what;
        // Characters (any encoding other than UTF-8) go the same way.
        ASSERT_NO_THROW(doc.LoadFromString(QString::fromUtf8(c.bytes))) << c.what;
        EXPECT_EQ(doc.Root()->AttributeCount(), c.rootAttributes) << c.what;
    }

    TSimpleXml doc;
    try {
        doc.LoadFromString(QStringLiteral("<r>\n<!-- \n -->\n<e") + QString::fromLatin1(manyAttributes(300)) +
                           QStringLiteral("/></r>"));
        FAIL() << "no error raised";
    } catch (const EXmlError &e) {
        EXPECT_EQ(e.Kind(), TXmlErrorKind::TooManyAttributes);
        EXPECT_EQ(e.Line(), 4) << e.what();
    }
}

// Names of every length up to two words of the byte scan, plain and with
// two-byte characters, put each mark at every place in a word and at the
// end of one: none is passed over as a name's letter.
TEST(SimpleXml, AttributeMarksAreFoundAfterNamesOfAnyLength)
{
    const QByteArray equals = QByteArray("a=b ").repeated(300);
    for (const char *letter : {"n", "\xc3\xa9"}) {
        for (int length = 1; length <= 17; ++length) {
            // With the two-byte letter, 17 letters take 34 bytes, so the name's end falls at every
            // byte offset.
            const QByteArray name = QByteArray(letter).repeated(length);
            // The index is appended to each name, so all the names of one element differ.
            const auto attributes = [&](int count) {
                QByteArray out;
                for (int i = 0; i < count; ++i)
                    out += ' ' + name + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
                return out;
            };
            const std::string what = QByteArray(name + " (" + QByteArray::number(length) + ")").toStdString();
            const struct
            {
                const char *mark;
                QByteArray bytes;
                int rootAttributes;
            } cases[] = {
                {"=", "<r" + attributes(256) + "/>", 256},
                {">", "<" + name + ">" + equals + "</" + name + ">", 0},
                {"\"", "<r " + name + "=\"" + equals + "\"/>", 1},
                {"'", "<r " + name + "='" + equals + "'/>", 1},
            };
            // "=" after 256 names at the limit; ">" after a long element name, followed by text
            // full of "a=b"; and each quote mark opening a value full of "a=b". None may be
            // miscounted.
            for (const auto &c : cases) {
                TSimpleXml doc;
                ASSERT_NO_THROW(doc.LoadFromBytes(c.bytes)) << c.mark << " after " << what;
                EXPECT_EQ(doc.Root()->AttributeCount(), c.rootAttributes) << c.mark << " after " << what;
            }
            TSimpleXml doc;
            try {
                doc.LoadFromBytes("<r>\n<e" + attributes(257) + "/></r>");
                ADD_FAILURE() << "no error raised after " << what;
            } catch (const EXmlError &e) {
                EXPECT_EQ(e.Kind(), TXmlErrorKind::TooManyAttributes) << what;
                EXPECT_EQ(e.Line(), 2) << what;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Attributes and text

TEST(SimpleXml, AttributeOrderSurvivesLoadAndSave)
{
    const QString text = QStringLiteral(
        "<ss:Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" zeta=\"1\" Alpha=\"2\" mid=\"3\">"
        "<Row ss:Index=\"4\" b=\"x\" a=\"y\"/></ss:Workbook>");
    TSimpleXml doc;
    doc.LoadFromString(text);
    // Attributes come back in document order, not sorted.
    EXPECT_EQ(attrList(doc.Root()),
              std::string("xmlns:ss=urn:schemas-microsoft-com:office:spreadsheet|zeta=1|Alpha=2|mid=3"));
    EXPECT_EQ(attrList(doc.Root()->Child(0)), std::string("ss:Index=4|b=x|a=y"));
    EXPECT_EQ(reload(doc), dump(doc.Root()));

    // Names that differ only in case are one attribute, as for SetAttribute:
    // the first keeps its place, the last gives the value.
    TSimpleXml cased;
    // a and A merge: "a" keeps its place and takes A's value 3; B and b give B=4; É and é merge
    // the same way, so case is ignored beyond ASCII too.
    cased.LoadFromString(QStringLiteral("<r a=\"1\" B=\"2\" A=\"3\" b=\"4\" c=\"5\" \u00c9=\"6\" \u00e9=\"7\"/>"));
    EXPECT_EQ(attrList(cased.Root()), std::string("a=3|B=4|c=5|\u00c9=7"));

    // Changing a value keeps its place; a new attribute goes last, or first when asked.
    TSimpleXmlElem *root = doc.Root();
    // "ZETA" finds "zeta" whatever the case; the stored name and its place stay, and only the
    // value changes.
    root->SetAttribute(QStringLiteral("ZETA"), QStringLiteral("9"));
    root->SetIntAttribute(QStringLiteral("count"), -12);
    // With a name that is already there, InsertAttributeFirst moves it to the front with the new
    // value.
    root->InsertAttributeFirst(QStringLiteral("mid"), QStringLiteral("first"));
    EXPECT_EQ(attrList(root),
              std::string("mid=first|xmlns:ss=urn:schemas-microsoft-com:office:spreadsheet|zeta=9|Alpha=2|count=-12"));
    // Removal also ignores case; the second call finds nothing and returns false.
    EXPECT_TRUE(root->RemoveAttribute(QStringLiteral("alpha")));
    EXPECT_FALSE(root->RemoveAttribute(QStringLiteral("alpha")));
    EXPECT_EQ(reload(doc), dump(doc.Root()));
}

TEST(SimpleXml, AttributeReadersTakeDefaults)
{
    TSimpleXml doc;
    doc.LoadFromString(QStringLiteral("<r n=\" 42 \" neg=\"-7\" bad=\"4x\" empty=\"\" big=\"99999999999\"/>"));
    const TSimpleXmlElem *r = doc.Root();
    const struct
    {
        const char *name;
        int expected;
    } ints[] = {{"n", 42}, {"NEG", -7}, {"bad", 5}, {"empty", 5}, {"big", 5}, {"missing", 5}};
    // Blanks are trimmed and the name's case ignored; letters, an empty value, a number beyond int
    // and a missing name all give the default 5.
    for (const auto &c : ints)
        EXPECT_EQ(r->IntAttribute(QString::fromLatin1(c.name), 5), c.expected) << c.name;
    EXPECT_EQ(r->Attribute(QStringLiteral("missing"), QStringLiteral("d")), u"d");
    // An attribute that is present but empty gives its empty value, not the default.
    EXPECT_EQ(r->Attribute(QStringLiteral("empty"), QStringLiteral("d")), u"");
    // Indexes out of range give an empty string.
    EXPECT_EQ(r->AttributeName(99), QString());
    EXPECT_EQ(r->AttributeValue(-1), QString());
}

TEST(SimpleXml, ElementTextIsKeptExactly)
{
    // Defaults files hold one entry per line: leading breaks and blanks matter.
    TSimpleXml doc;
    doc.LoadFromString(
        QStringLiteral("<VYK>\n  <map ident=\"x\">\n  line 1\r\n\tline 2  \n</map>\n  <blank>   </blank>\n"
                       "  <cdata><![CDATA[ <raw> & ]]>tail</cdata>\n  <mixed>\n  <c/>tail</mixed>\n</VYK>"));
    const TSimpleXmlElem *root = doc.Root();
    ASSERT_EQ(root->ChildCount(), 4);
    EXPECT_EQ(root->Text(), QString()); // layout between children is not text
    // The CR LF inside the text reads as one line feed; all other breaks and blanks are kept.
    EXPECT_EQ(root->Child(0)->Text(), QStringLiteral("\n  line 1\n\tline 2  \n"));
    EXPECT_EQ(root->Child(1)->Text(), QStringLiteral("   "));
    // CDATA content and the text after it join into one text.
    EXPECT_EQ(root->Child(2)->Text(), QStringLiteral(" <raw> & tail"));
    // Blanks before a child count once text follows it.
    EXPECT_EQ(root->Child(3)->Text(), QStringLiteral("\n  tail"));
    EXPECT_EQ(reload(doc), dump(root));

    // Text set by the program, CR included, survives a save in either encoding.
    TSimpleXml made;
    made.Root()->SetName(QStringLiteral("VYK"));
    // The reload equals the tree only if the CRs and the leading line break come back.
    made.Root()->AddChild(QStringLiteral("References"))->SetText(QStringLiteral("\r\n first\r\nsecond\r\n\t"));
    TSimpleXmlElem *mixed = made.Root()->AddChild(QStringLiteral("mixed"));
    mixed->SetText(QStringLiteral("lead "));
    mixed->AddChild(QStringLiteral("inner"))->AddChild(QStringLiteral("deep"));
    made.Root()->AddChild(QStringLiteral("empty"));
    for (TSimpleXmlEncoding enc : {TSimpleXmlEncoding::Windows1252, TSimpleXmlEncoding::Utf8}) {
        made.SetEncoding(enc);
        EXPECT_EQ(reload(made), dump(made.Root()));
    }
}

// A document of megabytes is read from its bytes a piece at a time: names,
// values, texts and multi-byte characters cut by a piece's end read as from
// the whole text, and an error far into the file names its own line.
TEST(SimpleXml, LongDocumentsReadAsWholeText)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VYK>\n");
    // Elements are added until the text holds 400000 characters.
    for (int i = 0; text.size() < 400000; ++i) {
        // Lengths that differ by one step every cut across every kind of token.
        const QString pad(i % 97, QLatin1Char('x'));
        // %1 is i % 7, used in the name, a value and the CDATA; %2 is 0 to 96 x's; %3 is 0 to 4
        // copies of kMixed.
        text += QStringLiteral("<e%1 a=\"%2%3\" b=\"&amp;%1\">%3%2<![CDATA[%1]]></e%1>\n")
                    .arg(i % 7)
                    .arg(pad, kMixed.repeated(i % 5));
    }
    text += QStringLiteral("</VYK>");
    const QByteArray bytes = text.toUtf8();
    // More than 4 × 64 × 1024 = 262144 bytes, so several cuts fall inside the text.
    ASSERT_GT(bytes.size(), 4 * 64 * 1024);

    TSimpleXml fromBytes, fromText;
    fromBytes.LoadFromBytes(bytes);
    fromText.LoadFromString(text);
    EXPECT_GT(fromBytes.Root()->ChildCount(), 2000);
    // EXPECT_TRUE on == keeps two very long texts out of the failure output.
    EXPECT_TRUE(dumpText(fromBytes.Root()) == dumpText(fromText.Root()));

    // Returns the error's kind and line; NoRoot with line -1 marks a load that did not fail.
    const auto errorAt = [](const QByteArray &bad) -> std::pair<TXmlErrorKind, qint64> {
        try {
            TSimpleXml doc;
            doc.LoadFromBytes(bad);
        } catch (const EXmlError &e) {
            return {e.Kind(), e.Line()};
        }
        return {TXmlErrorKind::NoRoot, -1};
    };
    // The last line, "</VYK>", has no newline after it, so it is line lines + 1; both broken
    // versions must report that line.
    const qint64 lines = bytes.count('\n');
    // Cut off before its end, and broken on its last line.
    EXPECT_EQ(errorAt(bytes.first(bytes.size() - 3)), std::make_pair(TXmlErrorKind::Syntax, lines + 1));
    EXPECT_EQ(errorAt(QByteArray(bytes).replace("</VYK>", "</VY>")), std::make_pair(TXmlErrorKind::Syntax, lines + 1));
}

TEST(SimpleXml, SaveWritesDeclarationAndLayout)
{
    TSimpleXml doc;
    doc.Root()->SetName(QStringLiteral("vyk"));
    doc.Root()->SetAttribute(QStringLiteral("xmlversion"), QStringLiteral("4"));
    TSimpleXmlElem *p = doc.Root()->AddChild(QStringLiteral("Project"));
    p->AddChild(QStringLiteral("Year"))->SetAttribute(QStringLiteral("UID"), QStringLiteral("A&B"));
    p->AddChild(QStringLiteral("t"))->SetText(QStringLiteral("x"));
    // Default save: a windows-1252 declaration, two blanks of indent per level, empty elements
    // self-closed, & escaped in values, and a final newline.
    EXPECT_EQ(doc.SaveToString().toStdString(), std::string("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                                                            "<vyk xmlversion=\"4\">\n"
                                                            "  <Project>\n"
                                                            "    <Year UID=\"A&amp;B\"/>\n"
                                                            "    <t>x</t>\n"
                                                            "  </Project>\n"
                                                            "</vyk>\n"));
    doc.SetEncoding(TSimpleXmlEncoding::Utf8);
    EXPECT_TRUE(doc.SaveToBytes().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vyk"));

    // A text parsed as characters ignores the encoding its declaration names.
    TSimpleXml back;
    back.LoadFromString(QStringLiteral(u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\u20ac</r>"));
    EXPECT_EQ(back.Root()->Text(), kEuro);
}

TEST(SimpleXml, UnwritableTreesRaise)
{
    const struct
    {
        const char *what;
        QString name, attr, value, text;
    } cases[] = {
        {"empty name", QString(), {}, {}, {}},
        {"name with blank", QStringLiteral("a b"), {}, {}, {}},
        {"name starting with digit", QStringLiteral("1a"), {}, {}, {}},
        {"name outside the code page", QStringLiteral(u"\u03a9"), {}, {}, {}},
        {"bad attribute name", QStringLiteral("r"), QStringLiteral("x=y"), QStringLiteral("1"), {}},
        {"control character in text", QStringLiteral("r"), {}, {}, QStringLiteral("a\x01")},
        {"control character in value", QStringLiteral("r"), QStringLiteral("v"), QStringLiteral("\x1b"), {}},
        {"lone surrogate", QStringLiteral("r"), {}, {}, QString(QChar(0xD800))},
        {"low surrogate first", QStringLiteral("r"), {}, {}, QString(QChar(0xDC00)) + u'a'},
        {"high surrogate ending a value",
         QStringLiteral("r"),
         QStringLiteral("v"),
         QStringLiteral("a") + QChar(0xD83D),
         {}},
        {"non-character in value", QStringLiteral("r"), QStringLiteral("v"), QString(QChar(0xFFFF)), {}},
    };
    // Each case must raise NotStorable when saved; the setters run outside the try and accept the
    // values.
    for (const auto &c : cases) {
        TSimpleXml doc;
        doc.Root()->SetName(c.name);
        if (!c.attr.isEmpty())
            doc.Root()->SetAttribute(c.attr, c.value);
        doc.Root()->SetText(c.text);
        std::optional<TXmlErrorKind> kind;
        try {
            doc.SaveToBytes();
        } catch (const EXmlError &e) {
            kind = e.Kind();
        }
        EXPECT_EQ(kind, TXmlErrorKind::NotStorable) << c.what;
    }
    // The same name is fine once the encoding can carry it.
    TSimpleXml doc;
    // With UTF-8, the name the code page cannot hold saves and reloads.
    doc.SetEncoding(TSimpleXmlEncoding::Utf8);
    doc.Root()->SetName(QStringLiteral(u"\u03a9"));
    EXPECT_EQ(reload(doc), dump(doc.Root()));

    QTemporaryDir dir;
    // The missing folders make the save raise EInOutError.
    EXPECT_THROW(doc.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/x.xml"))), EInOutError);
}

// ---------------------------------------------------------------------------
// The tree

TEST(SimpleXml, ChildrenCanBeFoundInsertedMovedAndRemoved)
{
    TSimpleXml doc;
    doc.LoadFromString(QStringLiteral("<r><Versions n=\"1\"/><versions n=\"2\"/><b/></r>"));
    TSimpleXmlElem *r = doc.Root();
    // FindChild ignores case and returns the first match, "Versions" with n=1.
    EXPECT_EQ(r->FindChild(QStringLiteral("VERSIONS"))->Attribute(QStringLiteral("n")), u"1");
    EXPECT_EQ(r->FindChild(QStringLiteral("c")), nullptr);
    // Indexes out of range give nullptr.
    EXPECT_EQ(r->Child(3), nullptr);
    EXPECT_EQ(r->Child(-1), nullptr);
    EXPECT_EQ(r->Child(0)->Parent(), r);
    EXPECT_EQ(r->Parent(), nullptr);

    TSimpleXmlElem *first = r->InsertChild(0, QStringLiteral("first"));
    // An index past the end appends: "last" is at 4, after first, Versions, versions and b.
    TSimpleXmlElem *last = r->InsertChild(99, QStringLiteral("last"));
    EXPECT_EQ(r->IndexOfChild(first), 0);
    EXPECT_EQ(r->IndexOfChild(last), 4);

    // Move "b" under "first", keeping its identity.
    TSimpleXmlElem *b = r->FindChild(QStringLiteral("b"));
    // TakeChild detaches the element and passes ownership in a unique_ptr; the object stays the
    // same and its parent is cleared.
    std::unique_ptr<TSimpleXmlElem> taken = r->TakeChild(r->IndexOfChild(b));
    EXPECT_EQ(taken.get(), b);
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(first->InsertChild(0, std::move(taken)), b);
    EXPECT_EQ(b->Parent(), first);
    // An index out of range gives nullptr.
    EXPECT_EQ(r->TakeChild(17), nullptr);

    // RemoveChild takes direct children only; b now sits under first, so the second call returns
    // false.
    EXPECT_TRUE(r->RemoveChild(last));
    EXPECT_FALSE(r->RemoveChild(b)); // not a direct child
    EXPECT_EQ(dump(r), std::string("<r []<first []<b []>><Versions n=1[]><versions n=2[]>>"));

    // Data returns the pointer that SetData stored.
    int tag = 7;
    b->SetData(&tag);
    EXPECT_EQ(b->Data(), &tag);
    // After Clear only the name "r" is left.
    r->Clear();
    EXPECT_EQ(dump(r), std::string("<r []>"));
}

TEST(SimpleXml, RootStaysTheSameObjectAcrossLoads)
{
    // A new document has an unnamed root; each load refills that same object, so pointers to the
    // root stay valid across loads while its contents are replaced.
    TSimpleXml doc;
    TSimpleXmlElem *root = doc.Root();
    EXPECT_EQ(root->Name(), QString());
    doc.LoadFromString(QStringLiteral("<a x=\"1\"><c/></a>"));
    EXPECT_EQ(doc.Root(), root);
    EXPECT_EQ(root->Child(0)->Parent(), root);
    doc.LoadFromString(QStringLiteral("<b/>"));
    EXPECT_EQ(dump(root), std::string("<b []>"));
}
