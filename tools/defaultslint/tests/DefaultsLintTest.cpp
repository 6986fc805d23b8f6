/*
 * Tests the defaults linter on a small sound text held in the file, on every fixture file, and on
 * edited copies of the UK fixture. Each broken case starts from sound text, changes one substring
 * or one line, and checks that some reported problem has the expected 1-based line and a message
 * containing a given fragment. Matching on a fragment lets the full wording change without
 * breaking the cases. Every run lints as program 1.0.
 */
#include "DefaultsLint.h"

#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Builds the failure text: one "line: message" per problem, joined by newlines.
QString Describe(const QList<TLintProblem> &problems)
{
    QStringList out;
    for (const TLintProblem &p : problems)
        out << QStringLiteral("%1: %2").arg(p.Line).arg(p.Message);
    return out.join(QLatin1Char('\n'));
}

// True when any one problem is on the given line and its message contains the fragment. Extra
// problems elsewhere pass unless a test also checks the count.
bool Names(const QList<TLintProblem> &problems, int line, const QString &fragment)
{
    return std::any_of(problems.begin(), problems.end(),
                       [&](const TLintProblem &p) { return p.Line == line && p.Message.contains(fragment); });
}

QList<TLintProblem> Lint(const QByteArray &text)
{
    // As program 1.0, a version asking for MinAppVersionMajor 99 or MinAppVersionMinor 1 is
    // reported as needing a newer program.
    return LintDefaultsText(text, 1, 0);
}

// A small sound file; each case below breaks one thing in it.
const char *const kSound = R"(<?xml version="1.0"?>
<VYK>
<versions>
<version ident="20130101000000">
<References>r0
r1
</References>
<maps>
<map ident="Country">00000000-0000-0000-0000-000000000001=|A
00000000-0000-0000-0000-000000000002=|B
</map>
<map ident="Mode">00000000-0000-0000-0000-000000000003=|Truck
</map>
</maps>
<lookups>
<lookup ident="L" FilterLists="Country">0=x|1|
1=y|-1|
</lookup>
</lookups>
<modules>
<module ident="M">
<values ident="1">
<prop ident="Mode">*,*,*=0|L|0|
</prop>
</values>
</module>
</modules>
<chains modules="A,B">*,0,*,*=1:0,1
</chains>
</version>
</versions>
</VYK>
)";

} // namespace

// The ASSERT stops the test when the fixture folder has no *.xml files, so the loop cannot pass by
// checking nothing.
TEST(DefaultsLint, FixturesAndTheSmallFileAreSound)
{
    EXPECT_TRUE(Lint(kSound).isEmpty()) << Describe(Lint(kSound)).toStdString();
    const QDir dir(testsupport::fixturePath("defaults"));
    const QStringList files = dir.entryList({"*.xml"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        const auto problems = LintDefaultsFile(dir.filePath(file), 1, 0);
        EXPECT_TRUE(problems.isEmpty()) << file.toStdString() << "\n" << Describe(problems).toStdString();
    }
}

TEST(DefaultsLint, EachBrokenRuleIsReportedWithItsLine)
{
    struct Case
    {
        const char *find;
        const char *replace;
        int line;
        const char *fragment;
    };
    const Case cases[] = {
        {"ident=\"20130101000000\"", "ident=\"2013\"", 4, "14-digit"},
        {"ident=\"20130101000000\"", "ident=\"20131301000000\"", 4, "14-digit"},
        {"</version>\n</versions>", "</version>\n<version ident=\"20130101000000\"/>\n</versions>", 31,
         "also on line 4"},
        {"<version ident=\"20130101000000\">", "<version ident=\"20130101000000\" MinAppVersionMajor=\"99\">", 4,
         "needs program 99.0"},
        {"<version ident=\"20130101000000\">", "<version ident=\"20130101000000\" MinAppVersionMinor=\"1\">", 4,
         "needs program 1.1"},
        {"</versions>", "</versions><versions/>", 31, "second <versions>"},
        {"|B\n", "|B\\nC\n", 10, "splits"},
        {"0=x|1|", "2=x|1|", 16, "index 2 is outside the list \"Country\" (2 items)"},
        {"0=x|1|", "-1=x|1|", 16, "outside the list \"Country\""},
        {"0=x|1|", "0,0=x|1|", 16, "more fields than FilterLists"},
        {"1=y|-1|", "1=y|2|", 17, "reference 2 is outside the References (2 lines)"},
        {"1=y|-1|", "1=y|two|", 17, "not a number"},
        {"1=y|-1|", "1 =y|-1|", 17, "blank inside the key"},
        {"1=y|-1|", " 1=y|-1|", 17, "indented"},
        {"1=y|-1|", "1y|-1|", 17, "without \"=\""},
        {"FilterLists=\"Country\"", "FilterLists=\"Country, Mode\"", 16, "blank inside the list"},
        {"*,*,*=0|L|0|", "*,*,*=0|L|3|", 23, "reference 3"},
        {"*,*,*=0|L|0|", "*,*,*=1|L|0|", 23, "outside the list \"Mode\""},
        {"*,*,*=0|L|0|", "*,*=0|L|0|", 23, "three to five"},
        {"*,*,*=0|L|0|", "2,*,*=0|L|0|", 23, "outside the list \"Country\""},
        {"*,*,*=0|L|0|", "*,*,7=0|L|0|", 23, "list \"FeedstockType\", which this version lacks"},
        {"*,0,*,*=1:0,1", "*,0,*,*=1:0,2", 28, "module index \"2\""},
        {"*,0,*,*=1:0,1", "*,2,*,*=1:0,1", 28, "outside the list \"Country\""},
        {"*,0,*,*=1:0,1", "*,0,*=1:0,1", 28, "four fields"},
        {"*,0,*,*=1:0,1\n", "*,0,*,*=1:0,1\n\n", 29, "blank line inside <chains>"},
        {"<module ident=\"M\">\n<values ident=\"1\">", "<module ident=\"M\">\n<values ident=\"x\">", 22, "value set"},
        {"</maps>", "</map>", 14, "XML error"},
        {"VYK>", "Other>", 2, "root element"},
    };
    // Each case edits a fresh copy of kSound. The ASSERT stops the test if the find text is
    // missing, since the unchanged text would then be linted.
    for (const Case &c : cases) {
        QByteArray text(kSound);
        ASSERT_TRUE(text.contains(c.find)) << c.find;
        text.replace(c.find, c.replace);
        const auto problems = Lint(text);
        EXPECT_TRUE(Names(problems, c.line, c.fragment))
            << c.replace << " -> expected line " << c.line << " \"" << c.fragment << "\", got:\n"
            << Describe(problems).toStdString();
    }
}

TEST(DefaultsLint, BrokenCopiesOfTheFixtureNameTheLine)
{
    // Split at '\n', so index i is file line i + 1 in every expectation below.
    const QByteArray original = testsupport::readAll(testsupport::fixturePath("defaults/uk.xml"));
    const QList<QByteArray> lines = original.split('\n');
    // Returns the index of the first line containing the needle, and records a test failure when
    // there is none.
    auto lineOf = [&](const char *needle) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).contains(needle))
                return i;
        ADD_FAILURE() << needle;
        return -1;
    };
    // Rejoins with '\n', so lines that were not edited keep their exact bytes.
    auto lint = [](QList<QByteArray> edited) { return Lint(edited.join('\n')); };

    // A chain template naming country 9 of a six-item list.
    {
        // Changes the key's second field from 2 to 9. The count of 1 shows the edit breaks nothing
        // else.
        const int i = lineOf("2,2,2,1=1:0,1,2,2,3,5");
        QList<QByteArray> edited = lines;
        edited[i].replace("2,2,2,1=", "2,9,2,1=");
        const auto problems = lint(edited);
        EXPECT_TRUE(Names(problems, i + 1, "index 9 is outside the list \"Country\""))
            << Describe(problems).toStdString();
        EXPECT_EQ(problems.size(), 1);
    }
    // Brazil given the GUID of France.
    {
        const int france = lineOf("|France|FR");
        const int brazil = lineOf("|Brazil|BR");
        QList<QByteArray> edited = lines;
        // Brazil's line takes France's key (the text before the first '=') but keeps Brazil's
        // text. The duplicate is reported on Brazil's line and points back to France's line.
        edited[brazil] = lines.at(france).split('=').first() + "=|Brazil|BR";
        const auto problems = lint(edited);
        EXPECT_TRUE(Names(problems, brazil + 1, QStringLiteral("first on line %1").arg(france + 1)))
            << Describe(problems).toStdString();
        EXPECT_EQ(problems.size(), 1);
    }
    // A blank line inside a value list.
    {
        const int france = lineOf("|France|FR");
        QList<QByteArray> edited = lines;
        // The empty line is inserted at index france + 1, which is file line france + 2.
        edited.insert(france + 1, QByteArray());
        const auto problems = lint(edited);
        EXPECT_TRUE(Names(problems, france + 2, "blank line inside <map>")) << Describe(problems).toStdString();
    }
}
