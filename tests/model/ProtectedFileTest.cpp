#include "uProtectedFile.h"

#include "OutcomeTestSupport.h"
#include "SimpleXml.h"
#include "uCipher.h"

#include <gtest/gtest.h>

#include <QQueue>
#include <QRegularExpression>

namespace {

const QByteArray Salt = ProtectedTextBytes(DefaultProjectKeySalt());
const QString DateText = QStringLiteral("12/12/2026 20:01:02");

QByteArray plainDocument()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<vyk appversion=\"1.0 (build 100)\" xmlversion=\"4\" date=\"x\">"
                             "<Project UID=\"A\" CompanyName=\"Caf\xc3\xa9 & Co\" scheme=\"0\"/></vyk>\n");
}

// The protected document as it is written, parsed back.
std::unique_ptr<TSimpleXml> protectedDocument(const QByteArray &plain, const QString &password,
                                              const QString &date = DateText)
{
    TSimpleXml doc;
    doc.SetEncoding(TSimpleXmlEncoding::Utf8);
    ProtectDocument(doc, plain, password, QStringLiteral("1.0 (build 100)"), date, Salt);
    auto back = std::make_unique<TSimpleXml>();
    back->LoadFromBytes(doc.SaveToBytes());
    return back;
}

// A scripted prompt: answers in order, cancel when they run out.
struct Prompt
{
    QQueue<QString> answers;
    int asked = 0;
    QList<QPair<int, int>> tries; // wrong before, left, as each prompt was told
    std::function<bool(QString &, const TPasswordTry &)> fn()
    {
        return [this](QString &answer, const TPasswordTry &attempt) {
            ++asked;
            tries.append({attempt.Wrong, attempt.Left});
            if (answers.isEmpty())
                return false;
            answer = answers.dequeue();
            return true;
        };
    }
};

} // namespace

TEST(ProtectedFile, SaltIsTheSharedFortyNineBytes)
{
    ASSERT_EQ(Salt.size(), 49);
    EXPECT_EQ(Salt.at(12), char(0xe9)); // é
    EXPECT_EQ(Salt.at(27), char(0xf6)); // ö
    EXPECT_TRUE(Salt.startsWith("qwaplmnt`zub"));
    EXPECT_TRUE(Salt.endsWith("#lu^nye"));
}

TEST(ProtectedFile, WrapsAndUnwrapsTheDocumentWithItsFramingAttributes)
{
    const QByteArray plain = plainDocument();
    const auto doc = protectedDocument(plain, QStringLiteral("s3cret"));
    const TSimpleXmlElem *root = doc->Root();

    EXPECT_EQ(root->Name(), QStringLiteral("vykcrypt"));
    const QStringList order = {"appversion", "xmlcryptversion", "date", "hash", "c1", "c2", "c3"};
    ASSERT_EQ(root->AttributeCount(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(root->AttributeName(i), order.at(i));
    EXPECT_EQ(root->Attribute("xmlcryptversion"), QStringLiteral("1"));
    EXPECT_EQ(root->Attribute("date"), DateText);
    EXPECT_EQ(root->Attribute("hash").toLatin1(), Md5Text(plain, 1));
    EXPECT_EQ(root->IntAttribute("c2"), plain.size());
    EXPECT_EQ(root->ChildCount(), 0);

    // CR LF first, then base64 lines of at most 60 characters.
    const QString text = root->Text();
    ASSERT_TRUE(text.startsWith(QStringLiteral("\r\n")));
    const QStringList lines = text.mid(2).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        EXPECT_LE(line.size(), 60);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/=]+$")).match(line).hasMatch()) << qPrintable(line);
    }
    EXPECT_EQ(Base64DecodeText(lines.join(QString())).size(), root->IntAttribute("c3"));

    const TProtectedContent content = UnprotectDocument(*root, Salt);
    EXPECT_EQ(content.PasswordDigest, PasswordDigest(QStringLiteral("s3cret")));
    EXPECT_EQ(content.Document, plain);
}

TEST(ProtectedFile, KeyDependsOnTheDateAttributeAndTheSaltNotOnThePassword)
{
    const QByteArray plain = plainDocument();
    const auto a = protectedDocument(plain, QStringLiteral("one"));
    const auto b = protectedDocument(plain, QStringLiteral("two"));
    // Any password opens the layer; only the stored digests differ.
    EXPECT_EQ(UnprotectDocument(*a->Root(), Salt).Document, UnprotectDocument(*b->Root(), Salt).Document);

    // A date text of any locale works: only its stored text matters.
    const QString foreign = QStringLiteral("12.12.2026 20:01:02 \u041c\u0421\u041a");
    EXPECT_EQ(UnprotectDocument(*protectedDocument(plain, "p", foreign)->Root(), Salt).Document, plain);

    // Another date or another salt gives another key: the layer does not open.
    a->Root()->SetAttribute("date", QStringLiteral("13/12/2026 20:01:02"));
    EXPECT_THROW(UnprotectDocument(*a->Root(), Salt), ETessaly);
    EXPECT_THROW(UnprotectDocument(*b->Root(), ProtectedTextBytes(QStringLiteral("other salt"))), ETessaly);
}

TEST(ProtectedFile, DamagedLayersRaise)
{
    const QByteArray plain = plainDocument();
    struct Case
    {
        const char *name;
        std::function<void(TSimpleXmlElem &)> damage;
    };
    const Case cases[] = {
        {"text is not base64", [](TSimpleXmlElem &r) { r.SetText(QStringLiteral("%%%%")); }},
        {"text is empty", [](TSimpleXmlElem &r) { r.SetText(QString()); }},
        {"cipher cut inside a block", [](TSimpleXmlElem &r) { r.SetAttribute("c3", "13"); }},
        {"deflate stream cut short", [](TSimpleXmlElem &r) { r.SetAttribute("c1", "5"); }},
        {"one base64 line lost",
         [](TSimpleXmlElem &r) {
             QStringList lines = r.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
             lines.removeAt(0);
             r.SetText(lines.join(QStringLiteral("\r\n")));
         }},
    };
    // A document long enough to need several base64 lines.
    const QByteArray longPlain = plain + QByteArray(2000, ' ');
    for (const Case &c : cases) {
        const auto doc = protectedDocument(longPlain, QStringLiteral("pw"));
        c.damage(*doc->Root());
        EXPECT_THROW(UnprotectDocument(*doc->Root(), Salt), ETessaly) << c.name;
    }
}

TEST(ProtectedFile, CompressionRoundTripsAndRejectsBrokenStreams)
{
    QByteArray data;
    for (int i = 0; i < 200000; ++i)
        data.append(char(i * 7 % 251));
    const QByteArray z = ZlibCompress(data);
    EXPECT_EQ(quint8(z.at(0)), 0x78); // zlib header
    EXPECT_EQ(ZlibDecompress(z), data);
    EXPECT_EQ(ZlibDecompress(ZlibCompress(QByteArray())), QByteArray());

    QByteArray corrupt = z;
    corrupt[z.size() - 1] = char(corrupt.at(z.size() - 1) ^ 0x55); // Adler-32 no longer matches
    EXPECT_THROW(ZlibDecompress(corrupt), EProtectedFileError);
    EXPECT_THROW(ZlibDecompress(z.left(z.size() / 2)), EProtectedFileError);
    EXPECT_THROW(ZlibDecompress(QByteArray("not zlib")), EProtectedFileError);
}

// A few kilobytes of stream can inflate to gigabytes. Inflating stops at
// the size the layer states, which must be met exactly, or without one at
// the largest document; it never runs on to the end of such a stream.
TEST(ProtectedFile, InflatingStopsAtTheStatedSizeOrTheLargestDocument)
{
    const QByteArray plain = plainDocument();
    const QByteArray digest = PasswordDigest(QStringLiteral("pw"));
    const QByteArray longer = digest + plain + QByteArray(4 << 20, ' ');
    // A layer holding `payload` that states `c2` (nothing when empty).
    auto layer = [](const QByteArray &payload, const QString &c2) {
        auto doc = std::make_unique<TSimpleXml>();
        TSimpleXmlElem *root = doc->Root();
        root->SetName(QStringLiteral("vykcrypt"));
        root->SetAttribute(QStringLiteral("date"), DateText);
        if (!c2.isEmpty())
            root->SetAttribute(QStringLiteral("c2"), c2);
        root->SetText(
            Base64EncodeText(AesEncryptText(ZlibCompress(payload), Md5Text(ProtectedTextBytes(DateText) + Salt, 0))));
        return doc;
    };
    const QString size = QString::number(plain.size());
    const struct
    {
        const char *name;
        QByteArray payload;
        QString c2;
        const char *outcome; // "done" or the start of the message
    } cases[] = {
        {"the stated size", digest + plain, size, "done"},
        {"no stated size", digest + plain, QString(), "done"},
        {"a stated size of 0", digest + plain, QStringLiteral("0"), "done"},
        {"longer than stated", longer, size,
         "The file is damaged or not a project file: its protected content "
         "unpacks to more than"},
        {"shorter than stated", digest + plain, QString::number(plain.size() + 1),
         "The protected file is damaged (its content is"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = layer(c.payload, c.c2);
        TProtectedContent content;
        const QString outcome = Outcome([&] { content = UnprotectDocument(*doc->Root(), Salt); });
        EXPECT_TRUE(outcome.startsWith(QLatin1String(c.outcome))) << outcome.toStdString();
        if (outcome == QLatin1String("done")) {
            EXPECT_EQ(content.PasswordDigest, digest);
            EXPECT_EQ(content.Document, plain);
        }
    }

    // The limit of the stream alone: a stream past it is never read to its end.
    const QByteArray z = ZlibCompress(longer);
    EXPECT_EQ(ZlibDecompress(z, longer.size()), longer);
    EXPECT_THROW(ZlibDecompress(z, longer.size() - 1), EProtectedFileError);
    EXPECT_THROW(ZlibDecompress(z.left(z.size() / 2), 100), EProtectedFileError);
}

TEST(ProtectedFile, PasswordBytesAreWindows1252ElseUtf8)
{
    // Windows-1252 bytes where the code page has them, so files of other
    // installations open; UTF-8 otherwise rather than a lossy "?".
    EXPECT_EQ(ProtectedTextBytes(QStringLiteral("caf\u00e9")), QByteArray("caf\xe9"));
    EXPECT_NE(PasswordDigest(QStringLiteral("\u043f\u0430\u0440")), PasswordDigest(QStringLiteral("???")));
    EXPECT_EQ(ProtectedTextBytes(QStringLiteral("\u043f")), QStringLiteral("\u043f").toUtf8());
    // The format has no room to tell the two forms apart: the same bytes
    // give the same digest.
    EXPECT_EQ(PasswordDigest(QStringLiteral("\u00e9\u0436")),
              PasswordDigest(QStringLiteral("\u00c3\u00a9\u00d0\u00b6")));
}

TEST(ProtectedFile, PasswordLoop)
{
    const QByteArray digest = PasswordDigest(QStringLiteral("right"));
    const QString unknown = QStringLiteral("unable to load the file, password unknow");
    struct Case
    {
        const char *name;
        QString passed;
        QStringList answers; // a cancel follows the last one
        QString outcome;
        int prompts;
    };
    const Case cases[] = {
        {"passed password is right", "right", {}, "done", 0},
        {"right at the first prompt", "", {"right"}, "done", 1},
        {"right at the third prompt", "", {"a", "b", "right"}, "done", 3},
        {"wrong three times", "", {"a", "b", "c", "right"}, unknown, 3},
        {"empty answers count as wrong", "", {"", "", ""}, unknown, 3},
        {"cancel at the second prompt", "", {"a"}, "aborted", 2},
        {"wrong passed one allows a fourth prompt", "bad", {"a", "b", "c", "right"}, "done", 4},
        {"wrong passed one and four wrong answers", "bad", {"a", "b", "c", "d", "right"}, unknown, 4},
    };
    for (const Case &c : cases) {
        Prompt prompt;
        for (const QString &a : c.answers)
            prompt.answers.enqueue(a);
        QString accepted;
        EXPECT_EQ(Outcome([&] { accepted = AcceptPassword(digest, c.passed, prompt.fn()); }), c.outcome) << c.name;
        if (c.outcome == QLatin1String("done")) {
            EXPECT_EQ(accepted, QStringLiteral("right")) << c.name;
        }
        EXPECT_EQ(prompt.asked, c.prompts) << c.name;
        // Each prompt knows how many answers were wrong and how many tries remain.
        for (int i = 0; i < prompt.tries.size(); ++i) {
            EXPECT_EQ(prompt.tries[i].first, i) << c.name;
            EXPECT_EQ(prompt.tries[i].second, (c.passed.isEmpty() ? 3 : 4) - i) << c.name;
        }
    }
}
