#include "HeapInUse.h"
#include "CommaLocale.h"
#include "FakePropertyOwner.h"
#include "SimpleXml.h"
#include "TessalyError.h"
#include "udmMarlo.h"
#include "uvykListProperties.h"
#include "uvykProperties.h"
// The kept defaults are tested against the size of their store: past one
// chunk, and past every place there is.
#include "uvykProperties_p.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <bit>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QChar kMark(0x00A2);

using Maker = std::function<std::unique_ptr<TVYKProperty>(IVYKPropertyOwner *)>;

// What SaveToXML wrote for the property: the attribute, or the text of its
// child under "prop"; a null text when nothing was written.
QString storedText(const TVYKProperty &property)
{
    TSimpleXmlElem node(QStringLiteral("Module"));
    EXPECT_TRUE(property.SaveToXML(&node));
    if (node.HasAttribute(property.Name()))
        return node.Attribute(property.Name());
    if (TSimpleXmlElem *prop = node.FindChild(QStringLiteral("prop")))
        if (TSimpleXmlElem *child = prop->FindChild(property.Name()))
            return child->Text();
    return QString();
}

struct StateCase
{
    const char *label;
    Maker make;
    QString defaultText; // the default the defaults machinery hands in
    QVariant userValue;
    QString shownDefault; // AsText while the default shows
    QString shownUser;
    QString storedUser;
    QString storedAccepted;
};

void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << c.label;
}

std::unique_ptr<TVYKProperty> makeWithDefault(const StateCase &c, IVYKPropertyOwner *owner)
{
    auto p = c.make(owner);
    p->ApplyNewDefaultFromString(c.defaultText, false, -1, QString(), QString(), true);
    return p;
}

// Shown numbers follow the user's locale; these tests expect "." decimals.
const QLocale kEnglish(QLocale::English, QLocale::UnitedKingdom);

class PropertyStates : public ::testing::TestWithParam<StateCase>
{
    LocaleGuard m_locale{kEnglish};
};

class PropertyHint : public ::testing::Test
{
    LocaleGuard m_locale{kEnglish};
};

class FloatWithUnit : public ::testing::Test
{
    LocaleGuard m_locale{kEnglish};
};

// An open project that only knows its scheme.
class SchemeProject : public IOpenProject
{
public:
    TSchemeType scheme = stUK;
    TSchemeType SchemeType() const override { return scheme; }
    void SetSchemeType(TSchemeType s) override { scheme = s; }
    TCompanyType CompanyType() const override { return ctRenewableSupplier; }
    void ApplyDefaults(bool) override {}
};

// Default -> user value -> accepted default -> back to default, with what
// each state writes to the file and how it reads back.
TEST_P(PropertyStates, CycleThroughStatesAndStoredText)
{
    const StateCase &c = GetParam();
    FakePropertyOwner owner;
    auto p = makeWithDefault(c, &owner);

    // Default: nothing stored, reading nothing gives the default again.
    EXPECT_TRUE(p->IsDefault());
    EXPECT_EQ(p->AsText(), c.shownDefault);
    EXPECT_TRUE(storedText(*p).isNull());
    {
        auto q = makeWithDefault(c, &owner);
        q->LoadXMLText(QString());
        EXPECT_TRUE(q->IsDefault());
        EXPECT_EQ(q->AsText(), c.shownDefault);
    }

    // User value.
    p->SetValue(c.userValue);
    EXPECT_FALSE(p->IsDefault());
    EXPECT_FALSE(p->DefaultAccepted());
    EXPECT_EQ(p->AsText(), c.shownUser);
    EXPECT_EQ(storedText(*p), c.storedUser);
    {
        auto q = makeWithDefault(c, &owner);
        q->LoadXMLText(c.storedUser);
        EXPECT_FALSE(q->IsDefault());
        EXPECT_FALSE(q->DefaultAccepted());
        EXPECT_EQ(q->AsText(), c.shownUser);
    }

    // A new default leaves the user's value alone unless forced; only the
    // default and where it came from change.
    p->KeepLastDefaultText();
    EXPECT_TRUE(
        p->ApplyNewDefaultFromString(c.defaultText, false, 2, QStringLiteral("trial"), QStringLiteral("c"), true));
    EXPECT_EQ(p->AsText(), c.shownUser);
    EXPECT_FALSE(p->IsDefault());
    EXPECT_EQ(p->ReferenceIndex(), 2);
    EXPECT_EQ(p->DefaultDetail(), QStringLiteral("trial"));
    EXPECT_EQ(p->MagnitudeText(), QStringLiteral("Conservative"));
    EXPECT_FALSE(p->LastDefaultText().isEmpty());

    // Reset, then accept the default as actual data.
    const int modifiedBefore = owner.modifiedCount;
    EXPECT_TRUE(p->ResetToDefault());
    EXPECT_EQ(owner.modifiedCount, modifiedBefore + 1);
    p->AcceptDefault();
    EXPECT_FALSE(p->IsDefault());
    EXPECT_TRUE(p->DefaultAccepted());
    EXPECT_EQ(p->AsText(), c.shownDefault);
    EXPECT_EQ(storedText(*p), c.storedAccepted);
    {
        auto q = makeWithDefault(c, &owner);
        q->LoadXMLText(c.storedAccepted);
        EXPECT_FALSE(q->IsDefault());
        EXPECT_TRUE(q->DefaultAccepted());
        EXPECT_EQ(q->AsText(), c.shownDefault);
    }

    // Back to the default; a second reset has nothing to undo and leaves the owner alone.
    EXPECT_TRUE(p->ResetToDefault());
    EXPECT_TRUE(p->IsDefault());
    EXPECT_FALSE(p->DefaultAccepted());
    EXPECT_TRUE(storedText(*p).isNull());
    const int modifiedAfter = owner.modifiedCount;
    EXPECT_FALSE(p->ResetToDefault());
    EXPECT_EQ(owner.modifiedCount, modifiedAfter);

    // A forced default replaces a user value.
    p->SetValue(c.userValue);
    EXPECT_TRUE(p->ApplyNewDefaultFromString(c.defaultText, true, -1, QString(), QString(), true));
    EXPECT_TRUE(p->IsDefault());
    EXPECT_EQ(p->AsText(), c.shownDefault);

    // An adopted default is a user value like any other: stored without the
    // mark and kept when the default moves on.
    p->AdoptDefault();
    EXPECT_FALSE(p->IsDefault());
    EXPECT_FALSE(p->DefaultAccepted());
    EXPECT_EQ(p->AsText(), c.shownDefault);
    EXPECT_EQ(storedText(*p), c.storedAccepted.mid(1));
    p->ApplyNewDefaultFromString(c.userValue.toString(), false, -1, QString(), QString(), true);
    EXPECT_EQ(p->AsText(), c.shownDefault);
}

const QString kName = QStringLiteral("Value");

INSTANTIATE_TEST_SUITE_P(
    EachClass, PropertyStates,
    ::testing::Values(
        StateCase{"String",
                  [](IVYKPropertyOwner *o) { return std::make_unique<TVYKString>(o, TStringSpec{.name = kName}); },
                  QStringLiteral("plain"), QStringLiteral("say \"hi\", ok; it's <b>"), QStringLiteral("plain"),
                  QStringLiteral("say \"hi\", ok; it's <b>"), QStringLiteral("say \\x22hi\\x22, ok; it's \\x3Cb\\x3E"),
                  kMark + QStringLiteral("plain")},
        StateCase{"Integer",
                  [](IVYKPropertyOwner *o) { return std::make_unique<TVYKInteger>(o, TIntegerSpec{.name = kName}); },
                  QStringLiteral("7"), 42, QStringLiteral("7"), QStringLiteral("42"), QStringLiteral("42"),
                  kMark + QStringLiteral("7")},
        StateCase{"YesNoUnk",
                  [](IVYKPropertyOwner *o) { return std::make_unique<TvykYesNoUnk>(o, TIntegerSpec{.name = kName}); },
                  QStringLiteral("1"), 2, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"),
                  kMark + QStringLiteral("1")},
        StateCase{"YesNoUnkNA",
                  [](IVYKPropertyOwner *o) { return std::make_unique<TvykYesNoUnkNA>(o, TIntegerSpec{.name = kName}); },
                  QStringLiteral("3"), 1, QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"),
                  kMark + QStringLiteral("3")},
        StateCase{"Boolean",
                  [](IVYKPropertyOwner *o) { return std::make_unique<TVYKBoolean>(o, TBooleanSpec{.name = kName}); },
                  QStringLiteral("1"), false, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                  kMark + QStringLiteral("1")},
        StateCase{"List",
                  [](IVYKPropertyOwner *o) { return std::make_unique<TvykCountry>(o, TListSpec{.name = kName}); },
                  QStringLiteral("00000000-0000-0000-0000-00000000000A"),
                  QStringLiteral("00000000-0000-0000-0000-00000000000B"),
                  QStringLiteral("00000000-0000-0000-0000-00000000000A"),
                  QStringLiteral("00000000-0000-0000-0000-00000000000B"),
                  QStringLiteral("00000000-0000-0000-0000-00000000000B"),
                  kMark + QStringLiteral("00000000-0000-0000-0000-00000000000A")},
        StateCase{"Float",
                  [](IVYKPropertyOwner *o) {
                      return std::make_unique<TVYKfloat>(o, TFloatSpec{.name = kName, .tolerance = u"%30"_s});
                  },
                  QStringLiteral("12.5"), 3.25, QStringLiteral("12.5"), QStringLiteral("3.25"), QStringLiteral("3.25"),
                  kMark + QStringLiteral("12.5")},
        StateCase{"FloatWithUnit",
                  [](IVYKPropertyOwner *o) {
                      return std::make_unique<TVYKfloatWithUnit>(
                          o, TFloatWithUnitSpec{.name = kName,
                                                .unitSpec = u"0:(CO2e)?(electricity)"_s,
                                                .unit = UnitOf<TVYKUnitMassPerEnergy>});
                  },
                  QStringLiteral("12.5"), 3.25, QStringLiteral("12.5"), QStringLiteral("3.25"), QStringLiteral("3.25"),
                  kMark + QStringLiteral("12.5")}),
    [](const ::testing::TestParamInfo<StateCase> &info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------
// Stored text

TEST(PropertyXml, LongValuesGoUnderPropAndEscapesRoundTrip)
{
    struct Case
    {
        QString value;
        bool accepted;
        bool asAttribute;
    };
    const QString fifty(50, QLatin1Char('a'));
    const Case cases[] = {
        {fifty, false, true},
        {fifty + QLatin1Char('b'), false, false},
        {QString(49, QLatin1Char('a')), true, true},                      // 49 + the mark = 50
        {fifty, true, false},                                             // 50 + the mark = 51
        {QString(48, QLatin1Char('a')) + QLatin1Char('"'), false, false}, // the quote escapes to 4 characters
        {QStringLiteral("line\r\nnext \\ end"), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        FakePropertyOwner owner;
        TVYKString p(&owner, {.name = kName, .defaultText = c.value});
        if (c.accepted)
            p.AcceptDefault();
        else
            p.SetAsText(c.value);

        TSimpleXmlElem node(QStringLiteral("Module"));
        p.SaveToXML(&node);
        EXPECT_EQ(node.HasAttribute(kName), c.asAttribute);
        TSimpleXmlElem *prop = node.FindChild(QStringLiteral("prop"));
        EXPECT_EQ(prop != nullptr, !c.asAttribute);

        TVYKString q(&owner, {.name = kName});
        q.LoadXMLText(storedText(p));
        EXPECT_EQ(q.AsText(), c.value);
        EXPECT_EQ(q.DefaultAccepted(), c.accepted);
    }

    FakePropertyOwner owner;
    TVYKString p(&owner, {.name = kName});
    p.SetAsText(QStringLiteral("a\r\nb\\c"));
    EXPECT_EQ(storedText(p), QStringLiteral("a\\r\\nb\\\\c"));
}

// The accepted-default mark counts only as the first character; a user's text
// holding it is stored escaped and comes back whole.
TEST(PropertyXml, MarkInsideUserTextIsKept)
{
    const QString texts[] = {QStringLiteral("5") + kMark + QStringLiteral(" a piece"), kMark + QStringLiteral("5"),
                             QString(kMark)};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        FakePropertyOwner owner;
        TVYKString p(&owner, {.name = kName});
        p.SetAsText(text);
        const QString stored = storedText(p);
        EXPECT_FALSE(stored.startsWith(kMark));

        TVYKString q(&owner, {.name = kName});
        q.LoadXMLText(stored);
        EXPECT_EQ(q.AsText(), text);
        EXPECT_FALSE(q.DefaultAccepted());
        EXPECT_FALSE(q.IsDefault());
    }

    // Files written before the mark was escaped: a mark inside the text is text.
    FakePropertyOwner owner;
    TVYKString old(&owner, {.name = kName, .defaultText = u"default"_s});
    old.LoadXMLText(QStringLiteral("abc") + kMark + QStringLiteral("def"));
    EXPECT_EQ(old.AsText(), QStringLiteral("abc") + kMark + QStringLiteral("def"));
    EXPECT_FALSE(old.DefaultAccepted());

    // The mark alone is an accepted default with an empty text.
    TVYKString empty(&owner, {.name = kName, .defaultText = u"default"_s});
    empty.LoadXMLText(QString(kMark));
    EXPECT_TRUE(empty.DefaultAccepted());
    EXPECT_FALSE(empty.IsDefault());
    EXPECT_EQ(empty.AsText(), QString());
}

TEST(PropertyXml, UnreadableNumbersFallBackToTheDefault)
{
    FakePropertyOwner owner;
    TVYKInteger i(&owner, {.name = kName, .defaultValue = 9});
    i.LoadXMLText(QStringLiteral("abc"));
    EXPECT_FALSE(i.IsDefault());
    EXPECT_EQ(i.AsInteger(), 9);

    TVYKBoolean b(&owner, {.name = kName, .defaultValue = true});
    b.LoadXMLText(QStringLiteral("x"));
    EXPECT_TRUE(b.AsBoolean());
    b.LoadXMLText(QStringLiteral("2"));
    EXPECT_FALSE(b.AsBoolean());

    TVYKfloat f(&owner, {.name = kName});
    f.SetDefaultValue(4.5);
    f.LoadXMLText(QStringLiteral("1,5"));
    EXPECT_DOUBLE_EQ(f.AsFloat(), 4.5);
    EXPECT_FALSE(f.IsDefault());
}

// ---------------------------------------------------------------------------
// Dependents

TEST(PropertyDependents, RefreshedOnceAndOnlyOneLevelDeep)
{
    FakePropertyOwner owner;
    TVYKfloat a(&owner, {.name = u"A"_s});
    TVYKfloat b(&owner, {.name = u"B"_s});
    TVYKfloat c(&owner, {.name = u"C"_s});
    int bAsked = 0;
    int cAsked = 0;
    // clang-format off
    b.Handlers().OnGetDefault = [&](TVYKProperty *) { ++bAsked; return QVariant(a.AsFloat() * 2); };
    c.Handlers().OnGetDefault = [&](TVYKProperty *) { ++cAsked; return QVariant(b.AsFloat() * 2); };
    a.AddDependent(&b);
    a.AddDependent(&b); // once only
    b.AddDependent(&c);

    a.SetAsFloat(5);
    EXPECT_EQ(bAsked, 1);
    EXPECT_EQ(cAsked, 0);
    EXPECT_DOUBLE_EQ(b.GetStoredDefault().toDouble(), 10);
    EXPECT_DOUBLE_EQ(c.GetStoredDefault().toDouble(), 0);

    // A property of another owner is not taken on.
    FakePropertyOwner other;
    TVYKfloat stranger(&other, {.name = u"S"_s});
    a.AddDependent(&stranger);
    EXPECT_EQ(a.Dependents().size(), 1);

    // A reset with nothing to undo still refreshes the dependents.
    a.ResetToDefault();
    bAsked = 0;
    EXPECT_FALSE(a.ResetToDefault());
    EXPECT_EQ(bAsked, 1);
}

TEST(PropertyDependents, NewDefaultRefreshesThemOnceWithTheValueInPlace)
{
    // A dependent's default is worked out from what the property shows after
    // the new default: the default itself, or a user value that survives.
    const struct
    {
        const char *label;
        std::function<std::unique_ptr<TVYKProperty>(IVYKPropertyOwner *)> make;
        QString userText;
        bool force;
        QString shown; // what the dependent must have read
        QString defaultText = u"7.5"_s;
    } cases[] = {
        {"float, default", [](IVYKPropertyOwner *o) { return std::make_unique<TVYKfloat>(o, TFloatSpec{.name = u"A"_s}); },
         QString(), false, u"7.5"_s},
        {"float, user value kept",
         [](IVYKPropertyOwner *o) { return std::make_unique<TVYKfloat>(o, TFloatSpec{.name = u"A"_s}); }, u"2"_s, false,
         u"2"_s},
        {"float, user value forced out",
         [](IVYKPropertyOwner *o) { return std::make_unique<TVYKfloat>(o, TFloatSpec{.name = u"A"_s}); }, u"2"_s, true,
         u"7.5"_s},
        {"integer, user value forced out",
         [](IVYKPropertyOwner *o) { return std::make_unique<TVYKInteger>(o, TIntegerSpec{.name = u"A"_s}); }, u"2"_s,
         true, u"7"_s, u"7"_s},
        {"yes/no, user value forced out",
         [](IVYKPropertyOwner *o) { return std::make_unique<TVYKBoolean>(o, TBooleanSpec{.name = u"A"_s}); }, u"0"_s,
         true, u"1"_s, u"1"_s},
        {"text, user value kept",
         [](IVYKPropertyOwner *o) { return std::make_unique<TVYKString>(o, TStringSpec{.name = u"A"_s}); }, u"own"_s,
         false, u"own"_s},
        {"text, user value forced out",
         [](IVYKPropertyOwner *o) { return std::make_unique<TVYKString>(o, TStringSpec{.name = u"A"_s}); }, u"own"_s,
         true, u"7.5"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FakePropertyOwner owner;
        auto a = c.make(&owner);
        TVYKString b(&owner, {.name = u"B"_s});
        int asked = 0;
        b.Handlers().OnGetDefault = [&](TVYKProperty *) {
            ++asked;
            return QVariant(a->AsText());
        };
        a->AddDependent(&b);
        if (!c.userText.isNull())
            a->SetAsText(c.userText);
        asked = 0;
        a->ApplyNewDefaultFromString(c.defaultText, c.force, -1, QString(), QString(), true);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(b.GetStoredDefault().toString(), c.shown);
    }
}

// The same properties of owners made alike have their dependents at the
// same distances: the lists are held once, not per property, and each
// property keeps its own, told in its order, whatever the others add or let go.
TEST(PropertyDependents, AlikeOwnersShareListsYetEachKeepsItsOwn)
{
    struct Alike
    {
        FakePropertyOwner owner;
        TVYKfloat a{&owner, {.name = u"A"_s}};
        TVYKfloat b{&owner, {.name = u"B"_s}};
        TVYKfloat c{&owner, {.name = u"C"_s}};
        QString told;
        void Listen()
        {
            for (TVYKfloat *p : {&b, &c})
                p->Handlers().OnGetDefault = [this](TVYKProperty *p) {
                    told += p->Name();
                    return QVariant(1.0);
                };
        }
    };
    constexpr int kCount = 2000;
    std::vector<std::unique_ptr<Alike>> alike;
    for (int i = 0; i < kCount; ++i)
        alike.push_back(std::make_unique<Alike>());
    const qint64 before = HeapInUse();
    for (const auto &x : alike) {
        x->a.AddDependent(&x->b);
        x->a.AddDependent(&x->c);
        x->b.AddDependent(&x->c);
    }
    // A list and a part of its own for each would be some hundred bytes an owner.
    EXPECT_LT(HeapInUse() - before, kCount * 8);

    Alike &kept = *alike[0];
    // Lists held by others: the one grown is this property's alone.
    auto fresh = std::make_unique<Alike>();
    fresh->a.AddDependent(&fresh->c);
    fresh->a.AddDependent(&fresh->b);
    auto one = std::make_unique<Alike>();
    one->a.AddDependent(&one->b);
    EXPECT_EQ(one->a.Dependents(), QList<TVYKProperty *>{&one->b});
    EXPECT_EQ(fresh->a.Dependents(), (QList<TVYKProperty *>{&fresh->c, &fresh->b}));
    EXPECT_EQ(kept.a.Dependents(), (QList<TVYKProperty *>{&kept.b, &kept.c}));
    EXPECT_EQ(kept.b.Dependents(), QList<TVYKProperty *>{&kept.c});

    // Handlers hung after the dependents take them into their part.
    for (Alike *x : {&kept, fresh.get(), one.get()}) {
        x->Listen();
        x->b.Handlers().OnValidate = [](TVYKProperty *, QString &) { return false; };
    }
    kept.a.SetAsFloat(1);
    fresh->a.SetAsFloat(1);
    one->a.SetAsFloat(1);
    EXPECT_EQ(kept.told, u"BC"_s);
    EXPECT_EQ(fresh->told, u"CB"_s);
    EXPECT_EQ(one->told, u"B"_s);

    // The others gone, the lists still held stay.
    std::unique_ptr<Alike> last = std::move(alike[0]);
    alike.clear();
    fresh.reset();
    last->told.clear();
    last->a.SetAsFloat(2);
    last->b.SetAsFloat(2);
    EXPECT_EQ(last->told, u"BCC"_s);
    EXPECT_EQ(last->a.Dependents(), (QList<TVYKProperty *>{&last->b, &last->c}));
}

// ---------------------------------------------------------------------------
// Handlers

// A property holds its handlers and its seldom used parts in one block,
// made again larger as more are hung on it. Hung in any order, each must
// keep answering, the dependents and related tables stay, and a handler
// that remembers more than a word (a text here) is kept whole.
TEST(PropertyHandlers, HungInAnyOrderEachKeepsAnswering)
{
    // D default, V validate, H hint, I incomplete, S a dependent, R a related table.
    const char *orders[] = {"D", "V", "DV", "VD", "SDV", "DSV", "VSD", "RIVD", "DHRIS", "SRHVID", "IHVDRS"};
    for (const char *order : orders) {
        SCOPED_TRACE(order);
        FakePropertyOwner owner;
        FakePropertyTable table(&owner);
        TVYKfloat p(&owner, {.name = u"P"_s, .caption = u"P"_s});
        TVYKfloat dependent(&owner, {.name = u"Q"_s});
        const QString message = u"needs a measured value"_s;
        const QString steps = QString::fromLatin1(order);
        for (const QChar step : steps) {
            switch (step.toLatin1()) {
            case 'D':
                p.Handlers().OnGetDefault = [](TVYKProperty *) { return QVariant(2.5); };
                break;
            case 'V':
                p.Handlers().OnValidate = [message](TVYKProperty *, QString &text) {
                    text = message;
                    return true;
                };
                break;
            case 'H':
                p.Handlers().OnFormatHint = [](TVYKProperty *, int part, QString &text) {
                    if (part == hpWhole)
                        text += u"!"_s;
                };
                break;
            case 'I':
                p.Handlers().OnIsIncomplete = [](TVYKProperty *) { return true; };
                break;
            case 'S':
                p.AddDependent(&dependent);
                break;
            case 'R':
                p.AddRelatedArray(&table, u"Table"_s);
                break;
            }
        }
        const auto has = [&](char step) { return steps.contains(QLatin1Char(step)); };
        EXPECT_EQ(p.HasDefaultHandler(), has('D'));
        EXPECT_DOUBLE_EQ(p.AsFloat(), has('D') ? 2.5 : 0.0);
        QString text;
        EXPECT_EQ(p.Validate(text), has('V'));
        EXPECT_EQ(text, has('V') ? message : QString());
        EXPECT_EQ(p.Hint().endsWith(QLatin1Char('!')), has('H'));
        EXPECT_EQ(p.NeedsActualData(), has('R') && has('I'));
        EXPECT_EQ(p.Dependents(), has('S') ? QList<TVYKProperty *>{&dependent} : QList<TVYKProperty *>{});
        EXPECT_EQ(p.Related().size(), has('R') ? 1 : 0);
    }
}

// A handler's answer is kept in a word when it is a number or yes/no, else
// in a variant of its own: read again, kept or worked out anew, as a
// variant or as the number a float or a whole number shows, it must be the
// answer as the handler gave it, whatever was kept before it.
TEST(PropertyHandlers, AKeptAnswerReadsBackAsTheHandlerGaveIt)
{
    const QVariant answers[] = {QVariant(2.5),     QVariant(-0.0),           QVariant(7),     QVariant(true),
                                QVariant(u"12"_s), QVariant(),               QVariant(2.5),   QVariant(QString()),
                                QVariant(u"3"_s),  QVariant(qint64(1) << 40), QVariant(false), QVariant(u"GUID"_s),
                                QVariant(-3),      QVariant(1.25)};
    FakePropertyOwner owner;
    TVYKString text(&owner, {.name = u"Text"_s});
    TVYKfloat number(&owner, {.name = u"Number"_s});
    TVYKInteger whole(&owner, {.name = u"Whole"_s});
    QVariant given;
    int asked = 0;
    for (TVYKProperty *p : std::initializer_list<TVYKProperty *>{&text, &number, &whole})
        p->Handlers().OnGetDefault = [&given, &asked](TVYKProperty *) {
            ++asked;
            return given;
        };
    for (const QVariant &answer : answers) {
        SCOPED_TRACE(answer.isValid() ? answer.toString().toStdString() + " " + answer.metaType().name() : "invalid");
        given = answer;
        TChangeNotice::RaiseAll();
        asked = 0;
        const QVariant first = text.GetDefaultValue();
        const QVariant kept = text.GetDefaultValue();
        EXPECT_EQ(asked, 1);
        for (const QVariant &read : {first, kept}) {
            EXPECT_EQ(read.metaType(), answer.metaType());
            EXPECT_EQ(read, answer);
            EXPECT_EQ(read.isNull(), answer.isNull());
        }
        if (answer.metaType() == QMetaType::fromType<double>()) {
            EXPECT_EQ(std::signbit(kept.toDouble()), std::signbit(answer.toDouble()));
        }
        QString spare;
        EXPECT_EQ(text.TextRef(spare), answer.toString());

        // Read as a number first, then kept: both as the variant reads, a
        // text that is no number raising each time.
        const auto numberOf = [](const std::function<double()> &read) -> std::optional<double> {
            try {
                return read();
            } catch (const EConvertError &) {
                return std::nullopt;
            }
        };
        const std::optional<double> asFloat = numberOf([&] { return VariantToFloat(answer); });
        const std::optional<double> asInteger = numberOf([&] { return VariantToInteger(answer); });
        for (int read = 0; read < 2; ++read) {
            const std::optional<double> shown = numberOf([&] { return number.AsFloat(); });
            EXPECT_EQ(shown, asFloat) << read;
            if (shown && asFloat) {
                EXPECT_EQ(std::signbit(*shown), std::signbit(*asFloat)) << read;
            }
            EXPECT_EQ(number.GetDefaultValue(), answer) << read;
            EXPECT_EQ(numberOf([&] { return whole.AsInteger(); }), asInteger) << read;
        }
        EXPECT_EQ(asked, 3);
    }
}

// The handler of each kind hung last answers: one that remembers a word,
// one that remembers more (held whole, apart) and an empty one (none), hung
// over each other in any order.
TEST(PropertyHandlers, TheHandlerHungLastAnswers)
{
    struct Hung
    {
        const char *label;
        std::function<void(TVYKProperty *)> hang;
        bool validates;
        QString message;
    };
    const QString longer = u"a message long enough to be held apart"_s;
    const Hung hung[] = {
        {"word", [](TVYKProperty *p) { p->Handlers().OnValidate = [](TVYKProperty *, QString &m) { return (m = u"w"_s), true; }; }, true, u"w"_s},
        {"more than a word", [longer](TVYKProperty *p) { p->Handlers().OnValidate = [longer](TVYKProperty *, QString &m) { return (m = longer), true; }; }, true, longer},
        {"empty", [](TVYKProperty *p) { p->Handlers().OnValidate = std::function<bool(TVYKProperty *, QString &)>(); }, false, QString()},
    };
    const int orders[][4] = {{0, 1, 2, 0}, {1, 0, 1, 2}, {1, 2, 1, 1}, {2, 0, 2, 1}, {0, 0, 1, 0}};
    for (const auto &order : orders) {
        FakePropertyOwner owner;
        TVYKfloat p(&owner, {.name = u"P"_s});
        for (int step : order) {
            const Hung &h = hung[step];
            SCOPED_TRACE(h.label);
            h.hang(&p);
            QString message;
            EXPECT_EQ(p.Validate(message), h.validates);
            EXPECT_EQ(message, h.message);
            EXPECT_EQ(p.IsIncomplete(), h.validates);
        }
    }
}

// ---------------------------------------------------------------------------
// Conversions

TEST(PropertyConversions, IntegerAndBooleanDefaultsFromText)
{
    struct Case
    {
        QString text;
        int stored; // after SetDefaultValueAsString, starting from 5
        // clang-format on
    };
    const Case asString[] = {
        {QStringLiteral("7"), 7},
        {QStringLiteral("4.0"), 4},
        {QStringLiteral("12abc"), 12},
        {QStringLiteral("-3x"), -3},
        {QStringLiteral("x"), 0},
        {QStringLiteral("2.5E1"), 25},
        // a whole number in float notation needs no decimal point
        {QStringLiteral("1E3"), 1000},
        {QStringLiteral("-2e1"), -20},
    };
    FakePropertyOwner owner;
    for (const Case &c : asString) {
        SCOPED_TRACE(c.text.toStdString());
        TVYKInteger p(&owner, {.name = kName, .defaultValue = 5});
        p.SetDefaultValueAsString(c.text);
        EXPECT_EQ(p.GetStoredDefault().toInt(), c.stored);
    }

    const Case applied[] = {
        {QStringLiteral("12"), 12},
        {QStringLiteral("3.0"), 3},
        {QStringLiteral("2.5"), 5},
        {QStringLiteral("abc"), 5},
    };
    for (const Case &c : applied) {
        SCOPED_TRACE(c.text.toStdString());
        TVYKInteger p(&owner, {.name = kName, .defaultValue = 5});
        p.ApplyNewDefaultFromString(c.text, false, -1, QString(), QString(), true);
        EXPECT_EQ(p.AsInteger(), c.stored);
    }

    TVYKBoolean b(&owner, {.name = kName, .defaultValue = true});
    b.SetDefaultValueAsString(QStringLiteral("0.0"));
    EXPECT_FALSE(b.AsBoolean());
    b.SetDefaultValueAsString(QStringLiteral("7"));
    EXPECT_FALSE(b.AsBoolean());
    b.ApplyNewDefaultFromString(QStringLiteral("1.0"), false, -1, QString(), QString(), true);
    EXPECT_TRUE(b.AsBoolean());
    EXPECT_EQ(b.DefaultAsText(), QStringLiteral("yes"));
    EXPECT_EQ(b.DisplayText(), QStringLiteral("yes"));
}

// Numbers from the defaults database and in files are written with "."
// whatever the user's locale, the C library's included.
TEST(PropertyConversions, DatabaseNumbersReadInvariantlyUnderCommaLocale)
{
    CommaLocale german;
    EXPECT_TRUE(german.CLibraryActive()) << "no German C locale to test with";
    FakePropertyOwner owner;

    TVYKInteger i(&owner, {.name = kName});
    i.KeepLastDefaultText();
    i.ApplyNewDefaultFromString(QStringLiteral("3.0"), false, -1, QString(), QString(), true);
    EXPECT_EQ(i.AsInteger(), 3);
    EXPECT_EQ(i.LastDefaultText(), QStringLiteral("3"));
    i.SetDefaultValueAsString(QStringLiteral("2.5E1"));
    EXPECT_EQ(i.GetStoredDefault().toInt(), 25);

    TVYKString s(&owner, {.name = kName, .defaultText = u"0.5"_s});
    EXPECT_DOUBLE_EQ(s.AsFloat(), 0.5);
    s.SetAsText(QStringLiteral("0,75")); // what the user typed follows the user's notation
    EXPECT_DOUBLE_EQ(s.AsFloat(), 0.75);

    TVYKfloat f(&owner, {.name = kName, .tolerance = u"%15"_s});
    f.ApplyNewDefaultFromString(QStringLiteral("1.5"), false, -1, QString(), QString(), true);
    EXPECT_DOUBLE_EQ(f.AsFloat(), 1.5);
    EXPECT_EQ(f.AsText(), QStringLiteral("1,5"));
    f.SetAsText(QStringLiteral("2,25"));
    EXPECT_DOUBLE_EQ(f.AsFloat(), 2.25);
    EXPECT_EQ(f.XMLText(), QStringLiteral("2.25"));

    // A value with a unit comes back from its stored text whole.
    TVYKfloatWithUnit u(&owner, {.name = kName, .unitSpec = u"0:"_s, .unit = UnitOf<TVYKUnitMassPerArea>});
    u.SetAsFloat(1234.5);
    u.SetDisplayUnit(1);
    EXPECT_EQ(storedText(u), QStringLiteral("1234500|Tonnes/ha"));
    u.SetDisplayValue(0.75);
    EXPECT_EQ(storedText(u), QStringLiteral("750|Tonnes/ha"));
    u.SetAsFloat(-0.0625);
    TVYKfloatWithUnit back(&owner, {.name = kName, .unitSpec = u"0:"_s, .unit = UnitOf<TVYKUnitMassPerArea>});
    back.SetDefaultValue(9.0);
    back.LoadXMLText(storedText(u));
    EXPECT_FALSE(back.IsDefault());
    EXPECT_DOUBLE_EQ(back.AsFloat(), -0.0625);
    EXPECT_EQ(back.Unit()->CurrentIndex(), 1);
}

// A default text that is no number leaves the default in force: what the
// handler answers when there is one, else the number the property keeps.
TEST(PropertyConversions, FloatDefaultTextThatIsNoNumberKeepsTheDefaultInForce)
{
    struct Case
    {
        const char *label;
        QString text;
        bool handler;
        double stored; // after "1.5" was applied, then `text`
    };
    const Case cases[] = {
        {"number, no handler", u"2.5"_s, false, 2.5}, {"number, handler", u"2.5"_s, true, 2.5},
        {"empty, no handler", QString(), false, 1.5}, {"empty, handler", QString(), true, 7.25},
        {"word, no handler", u"n/a"_s, false, 1.5},   {"word, handler", u"n/a"_s, true, 7.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        FakePropertyOwner owner;
        TVYKfloat f(&owner, {.name = kName});
        f.ApplyNewDefaultFromString(u"1.5"_s, false, -1, QString(), QString(), true);
        if (c.handler)
            f.Handlers().OnGetDefault = [](TVYKProperty *) { return QVariant(7.25); };
        f.ApplyNewDefaultFromString(c.text, false, -1, QString(), QString(), true);
        EXPECT_EQ(f.GetStoredDefault().toDouble(), c.stored);
        EXPECT_TRUE(f.IsDefault());
    }
}

// Floats given the same text object in turn, changed between the gives in
// every way a text can change: each give reads the number the text holds then.
TEST(PropertyConversions, FloatDefaultTextIsReadAsItIsAtEachGive)
{
    FakePropertyOwner owner;
    TVYKfloat first(&owner, {.name = kName});
    TVYKfloat second(&owner, {.name = kName});
    auto give = [&](TVYKfloat &f, const QString &text) {
        f.ApplyNewDefaultFromString(text, false, -1, QString(), QString(), true);
        return f.GetStoredDefault().toDouble();
    };

    QString owned = QString::fromLatin1("2.5"); // owns its characters
    EXPECT_EQ(give(first, owned), 2.5);
    EXPECT_EQ(give(second, owned), 2.5);
    owned[0] = u'3'; // same length, changed where it lies
    EXPECT_EQ(give(first, owned), 3.5);
    owned[0] = u'x';
    EXPECT_EQ(give(second, owned), 2.5); // no number: the default kept
    owned = QString::fromLatin1("7.5");
    owned.chop(2);
    EXPECT_EQ(give(first, owned), 7);

    QChar raw[] = {u'4', u'.', u'5'};
    const QString view = QString::fromRawData(raw, 3);
    EXPECT_EQ(give(first, view), 4.5);
    raw[0] = u'6';
    EXPECT_EQ(give(second, view), 6.5);
    raw[1] = u'x';
    EXPECT_EQ(give(first, view), 4.5);
}

// A text's default from a handler reads the same whether the answer is
// kept (a reading open, nothing changed while it was worked out) or not,
// and whatever the kind of the answer; a value the user gave wins.
TEST(PropertyConversions, TextDefaultFromAHandlerReadsAlikeKeptOrNot)
{
    struct Case
    {
        const char *label;
        QVariant answer;
        bool changesTheModel; // the answer is then never kept
        bool userValue;
        const char *text;
    };
    const Case cases[] = {
        {"text, kept", QVariant(u"Oats"_s), false, false, "Oats"},
        {"text, not kept", QVariant(u"Oats"_s), true, false, "Oats"},
        {"number, kept", QVariant(12), false, false, "12"},
        {"number, not kept", QVariant(12), true, false, "12"},
        {"user value", QVariant(u"Oats"_s), false, true, "Rye"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        FakePropertyOwner owner;
        TVYKString p(&owner, {.name = kName});
        p.Handlers().OnGetDefault = [&c](TVYKProperty *) {
            if (c.changesTheModel)
                TChangeNotice::Raise(TChange::Value);
            // A text made anew for each answer, as a handler building one gives it.
            return c.answer.metaType() == QMetaType::fromType<QString>() ? QVariant(c.answer.toString() + QString())
                                                                         : c.answer;
        };
        if (c.userValue)
            p.SetAsText(u"Rye"_s);
        const TDefaultsReading reading;
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(p.AsText(), QLatin1String(c.text));
            QString spare;
            EXPECT_EQ(p.TextRef(spare), QLatin1String(c.text));
        }
    }
}

TEST(PropertyConversions, BadTextRaisesAndChangesNothing)
{
    FakePropertyOwner owner;
    TVYKInteger i(&owner, {.name = kName, .defaultValue = 4});
    EXPECT_THROW(i.SetAsText(QStringLiteral("4.5")), EConvertError);
    TVYKBoolean b(&owner, {.name = kName});
    EXPECT_THROW(b.SetAsText(QStringLiteral("yes")), EConvertError);
    TVYKfloat f(&owner, {.name = kName});
    EXPECT_THROW(f.SetAsText(QStringLiteral("12 kg")), EConvertError);
    for (TVYKProperty *p :
         {static_cast<TVYKProperty *>(&i), static_cast<TVYKProperty *>(&b), static_cast<TVYKProperty *>(&f)})
        EXPECT_TRUE(p->IsDefault());
    EXPECT_EQ(i.AsInteger(), 4);
}

// The locale's words for infinity and "not a number" are no value a user can
// enter: the file could not read them back, and they spoil every sum.
TEST(PropertyConversions, NonFiniteWordsAreNoNumbers)
{
    for (const QLocale &locale : {kEnglish, QLocale(QLocale::German, QLocale::Germany)}) {
        LocaleGuard guard(locale);
        for (const char *word : {"inf", "-inf", "+INF", "nan", "NaN"}) {
            SCOPED_TRACE(locale.name().toStdString() + " " + word);
            const QString text = QString::fromLatin1(word);
            FakePropertyOwner owner;
            TVYKfloat f(&owner, {.name = kName});
            f.SetDefaultValue(2.0);
            EXPECT_THROW(f.SetAsText(text), EConvertError);
            EXPECT_TRUE(f.IsDefault());
            EXPECT_DOUBLE_EQ(f.AsFloat(), 2.0);
            EXPECT_THROW(VariantToFloat(text), EConvertError);

            TVYKString s(&owner, {.name = kName});
            s.SetAsText(text);
            EXPECT_DOUBLE_EQ(s.AsFloat(), 0);
        }
    }
}

// A computation that went wrong can hand in "not a number"; as a whole number
// it reads 0 rather than whatever the processor makes of it.
TEST(PropertyConversions, NotANumberAsWholeNumberIsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FakePropertyOwner owner;
    TVYKInteger truncated(&owner, {.name = kName, .defaultValue = 4});
    truncated.SetAsFloat(nan);
    EXPECT_EQ(truncated.AsInteger(), 0);
    TVYKInteger rounded(&owner, {.name = kName, .defaultValue = 4});
    rounded.SetValue(nan);
    EXPECT_EQ(rounded.AsInteger(), 0);
    EXPECT_EQ(VariantToInteger(nan), 0);
    TVYKfloat f(&owner, {.name = kName});
    f.SetAsFloat(nan);
    EXPECT_EQ(f.AsInteger(), 0);
}

TEST(PropertyConversions, YesNoAnswers)
{
    FakePropertyOwner owner;
    TvykYesNoUnk yn(&owner, {.name = kName});
    const char *texts[] = {"-", "No", "Yes"};
    for (int code = 0; code <= 2; ++code) {
        yn.SetAsInteger(code);
        EXPECT_EQ(yn.DisplayText(), QLatin1String(texts[code]));
    }
    EXPECT_TRUE(yn.IsValue(2));
    EXPECT_FALSE(yn.IsValue(3));

    TvykYesNoUnkNA na(&owner, {.name = kName});
    const struct
    {
        int code;
        const char *shown;
    } answers[] = {{2, "Yes"}, {3, "n/a"}, {1, "No"}, {0, "-"}};
    for (const auto &a : answers) {
        na.SetAsInteger(a.code);
        EXPECT_EQ(na.DisplayText(), QLatin1String(a.shown)) << a.code;
    }
    na.SetAsInteger(3);
    EXPECT_TRUE(na.IsValue(-1));
    na.SetAsInteger(1);
    EXPECT_FALSE(na.IsValue(-1));

    // While nothing is held, the answer shown is the one the sums use: the
    // stored default or the one an element works out.
    const struct
    {
        const char *label;
        std::function<std::unique_ptr<TVYKInteger>()> make;
        const char *shownDefault;
        int user;
        const char *shownUser;
    } defaults[] = {
        {"stored default",
         [&owner] {
             auto p = std::make_unique<TvykYesNoUnk>(&owner, TIntegerSpec{.name = kName});
             p->ApplyNewDefaultFromString(QStringLiteral("2"), false, -1, QString(), QString(), true);
             return p;
         },
         "Yes", 1, "No"},
        {"worked-out default",
         [&owner] {
             auto p = std::make_unique<TvykYesNoUnkNA>(&owner, TIntegerSpec{.name = kName});
             p->Handlers().OnGetDefault = [](TVYKProperty *) { return QVariant(3); };
             return p;
         },
         "n/a", 2, "Yes"},
        {"unanswered", [&owner] { return std::make_unique<TvykYesNoUnkNA>(&owner, TIntegerSpec{.name = kName}); }, "-",
         1, "No"},
    };
    for (const auto &c : defaults) {
        SCOPED_TRACE(c.label);
        auto p = c.make();
        EXPECT_EQ(p->DisplayText(), QLatin1String(c.shownDefault));
        p->SetAsInteger(c.user);
        EXPECT_EQ(p->DisplayText(), QLatin1String(c.shownUser));
        p->SetAsInteger(0); // an answer withdrawn by the user stays withdrawn
        EXPECT_EQ(p->DisplayText(), QStringLiteral("-"));
        p->ResetToDefault();
        EXPECT_EQ(p->DisplayText(), QLatin1String(c.shownDefault));
    }
}

TEST(PropertyAssign, OnlyBetweenPropertiesOfTheSameClass)
{
    FakePropertyOwner owner;
    TVYKInteger source(&owner, {.name = u"Source"_s, .defaultValue = 3});
    source.SetAsInteger(8);
    TvykYesNoUnk other(&owner, {.name = u"Other"_s});
    other.Assign(source);
    EXPECT_TRUE(other.IsDefault());
    EXPECT_EQ(other.Name(), QStringLiteral("Other"));

    TVYKInteger target(&owner, {.name = u"Target"_s, .caption = u"Caption"_s});
    TVYKInteger twin(&owner, {.name = u"Target"_s, .caption = u"Caption"_s});
    target.Assign(source);
    EXPECT_EQ(target.Name(), QStringLiteral("Source"));
    EXPECT_EQ(target.Caption(), QStringLiteral("Caption"));
    // Properties declared alike share their description: the rename is target's alone.
    EXPECT_EQ(twin.Name(), QStringLiteral("Target"));
    EXPECT_EQ(target.AsInteger(), 8);
    EXPECT_EQ(target.GetStoredDefault().toInt(), 3);
    EXPECT_FALSE(target.IsDefault());
}

// ---------------------------------------------------------------------------
// Tolerance, warnings and hints

TEST(FloatDefaults, EachReadsBackBitForBit)
{
    // Signed zeros, the smallest and largest numbers and an infinity are
    // defaults of their own; one given again reads as before.
    const double cases[] = {
        0.0,
        -0.0,
        0.1,
        1.0 / 3,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(),
        0.1,
        -0.0,
    };
    FakePropertyOwner owner;
    std::vector<std::unique_ptr<TVYKfloat>> floats;
    for (const double value : cases) {
        floats.push_back(std::make_unique<TVYKfloat>(&owner, TFloatSpec{.name = kName}));
        floats.back()->SetDefaultValue(value);
    }
    for (size_t i = 0; i < floats.size(); ++i) {
        SCOPED_TRACE(i);
        const auto bits = std::bit_cast<quint64>(cases[i]);
        EXPECT_EQ(std::bit_cast<quint64>(floats[i]->AsFloat()), bits);
        EXPECT_EQ(std::bit_cast<quint64>(floats[i]->GetStoredDefault().toDouble()), bits);
    }
}

TEST(FloatDefaults, ManyKeptOnSeveralThreadsEachReadTheirOwn)
{
    // More distinct defaults than one block of kept numbers holds, kept in
    // another order on each thread, and each read back where it was kept.
    constexpr int kCount = 3 * int(TKeptDefault::TStore::kChunkSize) + 7;
    constexpr int kThreads = 4;
    const auto valueOf = [](int i) { return 7.0e11 + i * 0.5; };
    std::vector<std::vector<TKeptDefault>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int j = 0; j < kCount; ++j) {
                const int i = (j * (2 * t + 1) + t * 977) % kCount;
                // Now and then the same number twice and a zero between.
                kept[t].emplace_back(valueOf(i));
                if (j % 101 == 0)
                    kept[t].emplace_back(0.0);
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        size_t k = 0;
        for (int j = 0; j < kCount; ++j) {
            const int i = (j * (2 * t + 1) + t * 977) % kCount;
            ASSERT_EQ(double(kept[t][k++]), valueOf(i)) << j;
            if (j % 101 == 0) {
                ASSERT_EQ(std::bit_cast<quint64>(double(kept[t][k++])), 0u) << j;
            }
        }
    }
}

namespace {

// Distinct numbers made and dropped until places given back are taken again.
void ChurnDefaults(double base, int count)
{
    std::vector<TKeptDefault> batch;
    for (int i = 0; i < count; ++i) {
        batch.emplace_back(base + i);
        if (batch.size() == 64)
            batch.clear();
    }
}

} // namespace

TEST(FloatDefaults, PlacesNoOneHoldsAreTakenAgain)
{
    const quint32 before = TKeptDefault::HeldCount();
    FakePropertyOwner owner;
    TVYKfloat refreshed(&owner, TFloatSpec{.name = kName});
    for (int i = 1; i <= 3 * int(TKeptDefault::TStore::kChunkSize); ++i) {
        refreshed.SetDefaultValue(0.25 * i);
        TVYKfloat made(&owner, TFloatSpec{.name = kName});
        made.SetDefaultValue(-0.25 * i);
        ASSERT_LE(TKeptDefault::HeldCount(), before + 2) << i;
    }
    EXPECT_EQ(refreshed.AsFloat(), 0.25 * 3 * TKeptDefault::TStore::kChunkSize);
    refreshed.SetDefaultValue(0.0);
    EXPECT_EQ(TKeptDefault::HeldCount(), before);
}

TEST(FloatDefaults, MoreDistinctNumbersOverAllThanPlacesAreKeptOneAtATime)
{
    // A long session works out ever new defaults; only those held at once
    // count against the places there are.
    TKeptDefault refreshed;
    const quint32 places = TKeptDefault::TStore::kChunks * TKeptDefault::TStore::kChunkSize;
    ASSERT_NO_THROW({
        for (quint32 i = 1; i <= places + 1; ++i)
            refreshed = 0.5 + i;
    });
    EXPECT_EQ(double(refreshed), 1.5 + places);
}

TEST(FloatDefaults, EveryHolderKeepsItsNumberWhileOthersComeAndGo)
{
    // Numbers only their bits tell apart, held in each way a default is
    // passed on; the first holder is then dropped, and the places given
    // back are taken for other numbers.
    const double numbers[] = {
        -0.0,
        std::bit_cast<double>(0x7ff8000000000001ull),
        std::bit_cast<double>(0xfff4000000000abcull),
        std::numeric_limits<double>::quiet_NaN(),
        2.5,
    };
    struct TCase
    {
        const char *name;
        std::function<TKeptDefault(TKeptDefault &)> passOn;
    };
    const TCase cases[] = {
        {"copied", [](TKeptDefault &first) { return TKeptDefault(first); }},
        {"copied over another",
         [](TKeptDefault &first) {
             TKeptDefault other(1.0e300);
             other = first;
             return other;
         }},
        {"copied over itself",
         [](TKeptDefault &first) {
             TKeptDefault other(first);
             TKeptDefault &same = other;
             other = same;
             return other;
         }},
        {"moved", [](TKeptDefault &first) { return TKeptDefault(std::move(first)); }},
        {"moved over another",
         [](TKeptDefault &first) {
             TKeptDefault other(1.0e300);
             other = std::move(first);
             return other;
         }},
        {"given as a number",
         [](TKeptDefault &first) {
             TKeptDefault other;
             other = double(first);
             return other;
         }},
    };
    const quint32 before = TKeptDefault::HeldCount();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TKeptDefault> held;
        for (const double number : numbers) {
            auto first = std::make_optional<TKeptDefault>(number);
            held.push_back(c.passOn(*first));
            first.reset();
        }
        ChurnDefaults(9.0e9, 1000);
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_EQ(std::bit_cast<quint64>(double(held[i])), std::bit_cast<quint64>(numbers[i])) << i;
        held.clear();
        EXPECT_EQ(TKeptDefault::HeldCount(), before);
    }
}

TEST(FloatDefaults, NumberKeptAgainAfterItsPlaceWasGivenBack)
{
    // A thread keeps a number and lets it go; its place is given back and
    // may be taken for another number, here or on another thread, before
    // the first thread keeps the same number again.
    const auto onAnotherThread = [](const std::function<void()> &work) { std::thread(work).join(); };
    struct TCase
    {
        const char *name;
        bool otherTakesFirst; // the other number is kept before the first is kept again
        bool onOtherThread;
    };
    const TCase cases[] = {
        {"kept again, then another here", false, false},
        {"kept again, then another elsewhere", false, true},
        {"another elsewhere, then kept again", true, true},
    };
    const double first = 123.0625;
    const double other = -77.5;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TKeptDefault> again;
        std::optional<TKeptDefault> another;
        const auto keepOther = [&] {
            if (c.onOtherThread)
                onAnotherThread([&] { another.emplace(other); });
            else
                another.emplace(other);
        };
        {
            const TKeptDefault dropped(first);
        }
        if (c.otherTakesFirst)
            keepOther();
        again.emplace(first);
        if (!c.otherTakesFirst)
            keepOther();
        EXPECT_EQ(double(*again), first);
        EXPECT_EQ(double(*another), other);
    }
}

TEST(FloatDefaults, NumbersDroppedAndKeptAgainOnSeveralThreads)
{
    // Threads keep the same few numbers while others let them go: a place
    // given back must never be taken from under a thread keeping it anew.
    constexpr int kThreads = 4;
    const quint32 before = TKeptDefault::HeldCount();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                const double number = 0.5 + (i + t) % 7;
                TKeptDefault kept(number);
                TKeptDefault copy(kept);
                const TKeptDefault own(1.0e6 * (t + 1) + i % 13);
                if (double(kept) != number || double(copy) != number || double(own) != 1.0e6 * (t + 1) + i % 13)
                    ++wrong;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(TKeptDefault::HeldCount(), before);
}

TEST(FloatTolerance, DeclarationsAlikeButForTheirNumbersKeepTheirOwn)
{
    FakePropertyOwner owner;
    TVYKfloat plain(&owner, {.name = u"Rate"_s, .caption = u"Rate"_s});
    TVYKfloat tolerant(&owner, {.name = u"Rate"_s, .caption = u"Rate"_s, .digits = 5, .tolerance = u"%30"_s});
    EXPECT_FALSE(plain.HasTolerance());
    EXPECT_EQ(plain.Digits(), 3);
    EXPECT_TRUE(tolerant.HasTolerance());
    EXPECT_DOUBLE_EQ(tolerant.Tolerance(), 0.3);
    EXPECT_EQ(tolerant.Digits(), 5);
}

TEST(FloatTolerance, OutOfToleranceTable)
{
    struct Case
    {
        const char *spec;
        double def;
        double value;
        bool out;
    };
    const Case cases[] = {
        {"%30", 10, 7.5, false},   {"%30", 10, 12.5, false}, {"%30", 10, 7, false},  {"%30", 10, 13, false},
        {"%30", 10, 6.9, true},    {"%30", 10, 13.1, true},  {"%30", 10, 0, false},  {"%30", 0, 100, false},
        {"%0", 5, 5, false},       {"%0", 5, 5.1, true},     {"%0", 5, 0, false},    {"%30", -10, -12, false},
        {"%30", -10, -8, false},   {"%30", -10, -14, true},  {"%30", -10, -6, true}, {"", 10, 100, false},
        {" %15 ", 10, 11.6, true}, {"%x", 10, 100, false},
    };
    FakePropertyOwner owner;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.spec) + " " + std::to_string(c.def) + " " + std::to_string(c.value));
        TVYKfloat f(&owner, {.name = kName, .tolerance = QLatin1String(c.spec)});
        f.SetDefaultValue(c.def);
        f.SetAsFloat(c.value);
        EXPECT_EQ(f.OutOfTolerance(), c.out);
        EXPECT_EQ(f.IsIncomplete(), c.out);
    }
}

TEST(FloatTolerance, WarningTextsCombine)
{
    FakePropertyOwner owner;
    TVYKfloat f(&owner, {.name = kName, .tolerance = u"%15"_s});
    f.SetDefaultValue(10.0);
    f.SetAsFloat(20);
    const QString tolerance = QStringLiteral("The input data you have provided is different \r\n"
                                             "from the default value by more than \u00B115%\r\n"
                                             "Please check that your value is correct.");
    EXPECT_EQ(f.Warning(), tolerance);

    f.Handlers().OnValidate = [](TVYKProperty *, QString &message) {
        message = QStringLiteral("Please include the electricity emissions factor");
        return true;
    };
    EXPECT_EQ(f.Warning(), tolerance + QStringLiteral("\r\n\r\nPlease include the electricity emissions factor"));
    f.SetAsFloat(10);
    EXPECT_EQ(f.Warning(), QStringLiteral("Please include the electricity emissions factor"));
    EXPECT_TRUE(f.ShowsWarning());
}

TEST(PropertyWarnings, DefaultWhileRelatedTableHoldsActualData)
{
    FakePropertyOwner owner;
    FakePropertyTable fertilisers(&owner);
    FakePropertyTable residues(&owner);
    TVYKfloat yield(&owner, {.name = u"Yield"_s, .caption = u"Yield"_s});
    yield.AddRelatedArray(&fertilisers, QStringLiteral("Fertilisers"));
    yield.AddRelatedArray(&residues, QStringLiteral("Residues"));
    yield.AddRelatedArray(&fertilisers, QStringLiteral("Fertilisers"));
    EXPECT_EQ(fertilisers.related, (QList<QPair<QString, TVYKProperty *>>{{QStringLiteral("Yield"), &yield}}));
    EXPECT_EQ(yield.Related().size(), 2);

    EXPECT_FALSE(yield.NeedsActualData());
    residues.isDefault = false;
    EXPECT_TRUE(yield.NeedsActualData());
    EXPECT_EQ(yield.Warning(), QStringLiteral("Please also provide actual data for \"Fertilisers, Residues\""));
    yield.SetAsFloat(3);
    EXPECT_FALSE(yield.NeedsActualData());
    EXPECT_TRUE(yield.HasActualData());
    EXPECT_EQ(yield.Warning(), QString());

    // A table of another owner is not related.
    FakePropertyOwner other;
    FakePropertyTable foreign(&other);
    yield.AddRelatedArray(&foreign, QStringLiteral("Foreign"));
    EXPECT_EQ(yield.Related().size(), 2);
    EXPECT_TRUE(foreign.related.isEmpty());
}

// Tables are named by their place among their owner's: the same property of
// two owners, each with its own tables, must read back its own owner's
// tables, and a change in one owner's table must not show in the other.
TEST(PropertyWarnings, RelatedTablesReadBackAsTheirOwnersOwn)
{
    FakePropertyOwner first;
    FakePropertyOwner second;
    FakePropertyTable firstFuels(&first), firstResidues(&first);
    FakePropertyTable secondFuels(&second), secondResidues(&second);
    TVYKfloat firstYield(&first, {.name = u"Yield"_s, .caption = u"Yield"_s});
    TVYKfloat secondYield(&second, {.name = u"Yield"_s, .caption = u"Yield"_s});
    for (auto [yield, fuels, residues] : {std::tuple{&firstYield, &firstFuels, &firstResidues},
                                          std::tuple{&secondYield, &secondFuels, &secondResidues}}) {
        yield->AddDependentArray(residues);
        yield->AddDependentArray(fuels);
        yield->AddDependentArray(residues);
        yield->AddRelatedArray(residues, QStringLiteral("Residues"));
    }
    EXPECT_EQ(firstYield.DependentArrays(), (QList<IVYKPropertyTable *>{&firstResidues, &firstFuels}));
    EXPECT_EQ(secondYield.DependentArrays(), (QList<IVYKPropertyTable *>{&secondResidues, &secondFuels}));
    EXPECT_EQ(secondYield.Related(),
              (QList<QPair<QString, IVYKPropertyTable *>>{{QStringLiteral("Residues"), &secondResidues}}));
    EXPECT_EQ(secondResidues.related, (QList<QPair<QString, TVYKProperty *>>{{QStringLiteral("Yield"), &secondYield}}));

    secondResidues.isDefault = false;
    EXPECT_FALSE(firstYield.NeedsActualData());
    EXPECT_TRUE(secondYield.NeedsActualData());

    // One owner's property going leaves the other's list whole.
    {
        TVYKfloat gone(&first, {.name = u"Gone"_s, .caption = u"Gone"_s});
        gone.AddDependentArray(&firstResidues);
    }
    EXPECT_EQ(firstYield.DependentArrays(), (QList<IVYKPropertyTable *>{&firstResidues, &firstFuels}));
}

// A reference number is held beside the flags when it is small, kept apart
// when not: each must read back as given through every change, and a
// property made again where one lay must not find the number before.
TEST(PropertyProvenance, ReferenceNumbersOfAnySizeReadBackAsGiven)
{
    FakePropertyOwner owner;
    std::optional<TVYKfloat> p;
    p.emplace(&owner, TFloatSpec{.name = u"Rate"_s});
    EXPECT_EQ(p->ReferenceIndex(), -1);
    for (const int reference : {0, 32766, 32767, 40000, std::numeric_limits<int>::max(), -2,
                                std::numeric_limits<int>::min(), 7, -1, 70000, 3, 32768}) {
        p->ApplyNewDefaultFromString(u"1.5"_s, true, reference, QString(), QString(), true);
        EXPECT_EQ(p->ReferenceIndex(), reference);
    }
    p.reset();
    p.emplace(&owner, TFloatSpec{.name = u"Rate"_s});
    EXPECT_EQ(p->ReferenceIndex(), -1);
}

// Where a default came from, the kept default text and the tables are held
// once for all properties alike. Given in any order with dependents and
// handlers, each property must read back its own, a change to one must not
// show in another holding the same, and emptying it leaves the rest.
TEST(PropertyProvenance, EachReadsBackItsOwnWhateverItSharesAndInAnyOrder)
{
    // P provenance and kept text, S a dependent, D a default handler, T a
    // dependent table, R a related table.
    const char *orders[] = {"P", "PS", "SP", "PD", "DP", "PT", "TP", "PSD", "SDP", "DSPTR", "RTPSD", "PRSTD"};
    struct Owned
    {
        FakePropertyOwner owner;
        FakePropertyTable table{&owner};
        TVYKfloat p{&owner, {.name = u"Rate"_s, .caption = u"Rate"_s}};
        TVYKfloat dependent{&owner, {.name = u"Q"_s}};
    };
    for (const char *order : orders) {
        SCOPED_TRACE(order);
        const QString steps = QString::fromLatin1(order);
        const auto has = [&](char step) { return steps.contains(QLatin1Char(step)); };
        Owned first, second;
        for (Owned *x : {&first, &second}) {
            x->p.KeepLastDefaultText();
            for (const QChar step : steps) {
                switch (step.toLatin1()) {
                case 'P':
                    x->p.ApplyNewDefaultFromString(u"1.5"_s, true, 4, u"trial"_s, u"c"_s, true);
                    break;
                case 'S':
                    x->p.AddDependent(&x->dependent);
                    break;
                case 'D':
                    x->p.Handlers().OnGetDefault = [](TVYKProperty *) { return QVariant(2.5); };
                    break;
                case 'T':
                    x->p.AddDependentArray(&x->table);
                    break;
                case 'R':
                    x->p.AddRelatedArray(&x->table, u"Table"_s);
                    break;
                }
            }
        }
        const auto check = [&](Owned &x, const QString &detail, const QString &magnitude, const QString &text) {
            EXPECT_EQ(x.p.DefaultDetail(), detail);
            EXPECT_EQ(x.p.Magnitude(), magnitude);
            EXPECT_EQ(x.p.LastDefaultText(), text);
            EXPECT_EQ(x.p.ReferenceIndex(), has('P') ? 4 : -1);
            EXPECT_EQ(x.p.Dependents(), has('S') ? QList<TVYKProperty *>{&x.dependent} : QList<TVYKProperty *>{});
            EXPECT_EQ(x.p.HasDefaultHandler(), has('D'));
            EXPECT_EQ(x.p.DependentArrays(),
                      has('T') ? QList<IVYKPropertyTable *>{&x.table} : QList<IVYKPropertyTable *>{});
            EXPECT_EQ(x.p.Related().size(), has('R') ? 1 : 0);
        };
        const QString detail = has('P') ? u"trial"_s : QString();
        const QString magnitude = has('P') ? u"c"_s : QString();
        const QString text = has('P') ? u"1.5"_s : QString();
        check(first, detail, magnitude, text);
        check(second, detail, magnitude, text);

        first.p.ApplyNewDefaultFromString(u"7"_s, true, 4, u"survey"_s, u"t"_s, true);
        check(first, u"survey"_s, u"t"_s, u"7"_s);
        check(second, detail, magnitude, text);
        first.p.ApplyNewDefaultFromString(QString(), true, 4, QString(), QString(), true);
        check(first, QString(), QString(), QString());
        check(second, detail, magnitude, text);
    }
}

// Parts held once must still tell apart what differs in one field only.
TEST(PropertyProvenance, PartsDifferingInOneFieldReadBackTheirOwn)
{
    struct Given
    {
        const char *what;
        QString detail, magnitude, text;
        bool related;
    };
    const Given cases[] = {
        {"all", u"trial"_s, u"c"_s, u"1.5"_s, true},       {"detail", u"survey"_s, u"c"_s, u"1.5"_s, true},
        {"magnitude", u"trial"_s, u"t"_s, u"1.5"_s, true}, {"kept text", u"trial"_s, u"c"_s, u"2.5"_s, true},
        {"tables", u"trial"_s, u"c"_s, u"1.5"_s, false},   {"no text", u"trial"_s, u"c"_s, QString(), true}};
    struct Owned
    {
        FakePropertyOwner owner;
        FakePropertyTable table{&owner};
        TVYKfloat p{&owner, {.name = u"Rate"_s, .caption = u"Rate"_s}};
    };
    std::vector<std::unique_ptr<Owned>> owned;
    for (const Given &given : cases) {
        auto &x = *owned.emplace_back(std::make_unique<Owned>());
        x.p.KeepLastDefaultText();
        if (given.related)
            x.p.AddRelatedArray(&x.table, u"Table"_s);
        x.p.ApplyNewDefaultFromString(given.text, true, 1, given.detail, given.magnitude, true);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const TVYKfloat &p = owned[i]->p;
        EXPECT_EQ(p.DefaultDetail(), cases[i].detail);
        EXPECT_EQ(p.Magnitude(), cases[i].magnitude);
        EXPECT_EQ(p.LastDefaultText(), cases[i].text);
        EXPECT_EQ(p.Related().size(), cases[i].related ? 1 : 0);
    }
}

// Properties given the same provenance hold it once: a property with no
// other parts pays nothing on the heap for it. One no longer held goes.
TEST(PropertyProvenance, AlikeHeldOnceAndGoWhenNoneHoldsThem)
{
    constexpr int kCount = 2000;
    FakePropertyOwner owner;
    std::vector<std::unique_ptr<TVYKfloat>> rates;
    for (int i = 0; i < kCount; ++i)
        rates.push_back(std::make_unique<TVYKfloat>(&owner, TFloatSpec{.name = u"Rate"_s}));
    const QString details[] = {u"trial"_s, u"survey"_s, u"estimate"_s};
    const qint64 before = HeapInUse();
    for (int i = 0; i < kCount; ++i)
        rates[size_t(i)]->ApplyNewDefaultFromString(u"1.5"_s, true, 1, details[i % 3], u"c"_s, true);
    // A part and a copy of its own for each would be some 64 bytes a property.
    EXPECT_LT(HeapInUse() - before, kCount * 8);
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(rates[size_t(i)]->DefaultDetail(), details[i % 3]);

    // Each detail given once and let go at the next: none of them stays.
    TVYKfloat &one = *rates[0];
    const QString longer(400, QLatin1Char('x'));
    const auto giveMany = [&](int from) {
        for (int i = from; i < from + 500; ++i)
            one.ApplyNewDefaultFromString(u"1.5"_s, true, 1, longer + QString::number(i), u"c"_s, true);
    };
    giveMany(0);
    const qint64 afterFirst = HeapInUse();
    giveMany(500);
    EXPECT_LT(HeapInUse() - afterFirst, 4096);
    rates.clear();
}

TEST_F(PropertyHint, PartsAndEscapedDatabaseTexts)
{
    FakePropertyOwner owner;
    TVYKString plain(&owner, {.name = kName, .defaultText = u"abc"_s});
    EXPECT_EQ(plain.Hint(), QStringLiteral("default value: abc"));

    TVYKfloat f(&owner, {.name = kName, .tolerance = u"%30"_s});
    f.ApplyNewDefaultFromString(QStringLiteral("12.5"), false, -1, QStringLiteral("<b>trial</b> & co"),
                                QStringLiteral("c"), true);
    EXPECT_EQ(f.Hint(), QStringLiteral("default value: 12.5, magnitude: Conservative, range: 30 %"
                                       "<br>default detail: &lt;b&gt;trial&lt;/b&gt; &amp; co"));

    // Modules add their own markup through the event; it stays markup.
    f.Handlers().OnFormatHint = [](TVYKProperty *, int part, QString &text) {
        if (part == hpWhole)
            text += QStringLiteral("<br><i>estimated</i>");
    };
    EXPECT_TRUE(f.Hint().endsWith(QStringLiteral("&amp; co<br><i>estimated</i>")));

    TVYKString s(&owner, {.name = kName});
    s.ApplyNewDefaultFromString(QStringLiteral("a<b"), false, -1, QString(), QStringLiteral("Measured"), true);
    EXPECT_EQ(s.Hint(), QStringLiteral("default value: a&lt;b, magnitude: Measured"));
}

// ---------------------------------------------------------------------------
// Values with units

std::unique_ptr<TVYKfloatWithUnit> massPerArea(IVYKPropertyOwner *owner, const QString &spec)
{
    return std::make_unique<TVYKfloatWithUnit>(
        owner, TFloatWithUnitSpec{.name = u"Yield"_s, .unitSpec = spec, .unit = UnitOf<TVYKUnitMassPerArea>});
}

TEST_F(FloatWithUnit, ShownUnitIsStoredBesideTheBaseValue)
{
    FakePropertyOwner owner;
    auto p = massPerArea(&owner, QStringLiteral("0:"));
    p->SetDefaultValue(1200.0);
    p->Unit()->SetCurrentIndex(1); // shown in Tonnes/ha while default
    EXPECT_EQ(storedText(*p), QStringLiteral("|Tonnes/ha"));
    {
        auto q = massPerArea(&owner, QStringLiteral("0:"));
        q->SetDefaultValue(1200.0);
        q->LoadXMLText(storedText(*p));
        EXPECT_TRUE(q->IsDefault());
        EXPECT_EQ(q->Unit()->CurrentIndex(), 1);
        EXPECT_DOUBLE_EQ(q->GetDisplayValue().toDouble(), 1.2);
    }

    // A value entered in the shown unit is held in the base unit.
    p->SetDisplayValue(2.5);
    EXPECT_DOUBLE_EQ(p->AsFloat(), 2500);
    EXPECT_EQ(storedText(*p), QStringLiteral("2500|Tonnes/ha"));
    {
        auto q = massPerArea(&owner, QStringLiteral("0:"));
        q->LoadXMLText(storedText(*p));
        EXPECT_FALSE(q->IsDefault());
        EXPECT_DOUBLE_EQ(q->AsFloat(), 2500);
        EXPECT_EQ(q->Unit()->CurrentIndex(), 1);
        EXPECT_EQ(q->DisplayText(), QStringLiteral("2.5 Tonnes/ha"));
    }

    // An unknown unit name keeps the current unit; the number still counts.
    auto r = massPerArea(&owner, QStringLiteral("0:"));
    r->LoadXMLText(QStringLiteral("7|furlongs"));
    EXPECT_EQ(r->Unit()->CurrentIndex(), 0);
    EXPECT_DOUBLE_EQ(r->AsFloat(), 7);

    // A declaration that names no unit family is refused.
    EXPECT_THROW(TVYKfloatWithUnit(&owner, {.name = u"Yield"_s, .unitSpec = u"0:"_s}), ETessaly);
}

TEST_F(FloatWithUnit, SwitchingUnitKeepsTheShownNumber)
{
    FakePropertyOwner owner;
    auto p = massPerArea(&owner, QStringLiteral("0:?"));
    p->ApplyNewDefaultFromString(QStringLiteral("1200"), false, -1, QString(), QString(), true);
    p->AcceptDefault();
    p->SetDisplayUnit(1);
    EXPECT_FALSE(p->IsDefault());
    EXPECT_FALSE(p->DefaultAccepted());
    EXPECT_DOUBLE_EQ(p->AsFloat(), 1200000);
    EXPECT_DOUBLE_EQ(p->GetDisplayValue().toDouble(), 1200);
    EXPECT_EQ(p->DefaultAsText(), QStringLiteral("1200 kg/ha"));

    // A reset goes back to the unit the property was made with.
    auto q = massPerArea(&owner, QStringLiteral("0.1:"));
    q->SetDisplayUnit(2);
    q->ResetToDefault();
    EXPECT_EQ(q->Unit()->CurrentIndex(), 1);
}

TEST_F(FloatWithUnit, DisplayTextRoundsToSignificantDigits)
{
    FakePropertyOwner owner;
    TVYKfloatWithUnit p(
        &owner, {.name = u"Factor"_s, .unitSpec = u"0:(CO2e)?(electricity)"_s, .unit = UnitOf<TVYKUnitMassPerEnergy>});
    p.SetAsFloat(123.45678);
    EXPECT_EQ(p.DisplayText(false), QStringLiteral("123 kg(CO2e)/MJ(electricity)"));
    EXPECT_EQ(p.DisplayText(true), QStringLiteral("123 kg/MJ"));
    p.SetAsFloat(0);
    EXPECT_EQ(p.DisplayText(true), QStringLiteral("0 kg/MJ"));
}

// The scheme in force decides the units on offer; the element's density
// converts volumes.
TEST_F(FloatWithUnit, UnitsAskTheSchemeAndTheOwningElement)
{
    QTemporaryDir dir;
    TdmMarlo::TLocations locations;
    locations.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
    locations.ShippedDefaultsFolders = {dir.path()};
    locations.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
    TdmMarlo local(nullptr, locations);
    TdmMarlo *dm = dmMarlo(); // the program's module when one exists already
    IOpenProject *const previous = dm->OpenProject();
    SchemeProject project;
    dm->SetOpenProject(&project);
    for (TSchemeType scheme : {stUK, stIrish}) {
        project.scheme = scheme;
        FakePropertyOwner owner;
        TVYKfloatWithUnit quantity(&owner,
                                   {.name = u"FuelQuantity"_s, .unitSpec = u"0:"_s, .unit = UnitOf<TVYKUnitMass>});
        EXPECT_EQ(quantity.Unit()->UnitCount(), scheme == stIrish ? 4 : 3);
    }
    dm->SetOpenProject(previous);

    FakePropertyOwner owner;
    owner.factorKind = TFactorKind::Density;
    owner.factor = 0.8;
    TVYKfloatWithUnit volume(&owner,
                             {.name = u"Volume"_s, .unitSpec = u"0:"_s, .unit = UnitOf<TVYKUnitVolumeOfFuelProduced>});
    volume.SetAsFloat(10); // m3
    volume.SetDisplayUnit(2);
    EXPECT_DOUBLE_EQ(volume.AsFloat(), 12.5); // 10 Tonnes / 0.8
}

} // namespace
