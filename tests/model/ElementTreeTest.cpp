// The element tree and the links between modules: ownership, deletion at
// any point, the link rules and the searches along links.

#include "ElementTestClasses.h"
// Counts the kinds of handlers the model keeps, which elements of one class share.
#include "uvykProperties_p.h"

#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class ElementTree : public ElementTest
{
protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        month.reset(CreateElement<TestMonth>(nullptr));
    }

    template <class T>
    T *Add()
    {
        return CreateElement<T>(month.get());
    }

    std::unique_ptr<TestMonth> month;
};

TEST_F(ElementTree, CreationGivesIdentityBasePropertiesAndAttachesToOwner)
{
    month->ClearModified();
    TestCrop *crop = Add<TestCrop>();
    EXPECT_EQ(crop->Owner(), month.get());
    EXPECT_EQ(month->ChildElement(0), crop);
    EXPECT_TRUE(month->IsModified()) << "a new child marks its owner";

    const QRegularExpression uidForm(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(uidForm.match(crop->UID()).hasMatch()) << crop->UID().toStdString();
    EXPECT_NE(crop->UID(), month->UID());

    // The module's own properties come first, then the five base properties.
    QStringList names;
    for (int i = 0; i < crop->PropertyCount(); ++i)
        names << crop->Property(i)->Name();
    EXPECT_EQ(names, QStringList({"CropYield", "Notes", "ModuleAccuracyLevel", "WarnIfAllDefault", "Haulage",
                                  "countryorigin", "Caption", "Description", "xPos", "yPos", "linkedto"}));
    EXPECT_EQ(crop->XPosProp()->AsInteger(), -1);
    EXPECT_EQ(crop->FindProperty(QStringLiteral("CROPYIELD")), crop->cropYield) << "lookups ignore case";
    EXPECT_EQ(crop->FindArray(QStringLiteral("fertilisers")), crop->fertilisers);
    EXPECT_FALSE(crop->CaptionProp()->Reportable());
}

// An element of a class sizes its properties' memory from the elements of
// that class made before; one that declares more than they did, or fewer,
// must still get every property whole and apart from the others.
TEST_F(ElementTree, ElementsOfOneClassDeclaringMoreOrFewerPropertiesKeepEachValue)
{
    static int declared = 0;
    class Varying : public TestGeneric
    {
    public:
        void CreateProperties() override
        {
            for (int i = 0; i < declared; ++i) {
                const QString name = QStringLiteral("P%1").arg(i);
                if (i % 3 == 0)
                    AddString({.name = name, .caption = name});
                else if (i % 3 == 1)
                    AddFloatWithUnit(
                        {.name = name, .unitSpec = QStringLiteral("0:(CO2e)"), .unit = UnitOf<TVYKUnitMassPerArea>});
                else
                    AddString({.caption = name}); // kept, not listed
            }
        }
    };

    std::vector<std::pair<Varying *, int>> made;
    for (int count : {3, 40, 1, 40, 0, 90}) {
        declared = count;
        auto *element = Add<Varying>();
        for (int i = 0; i < count; ++i)
            if (TVYKProperty *p = element->FindProperty(QStringLiteral("P%1").arg(i)))
                p->SetAsText(QString::number(count * 1000 + i));
        made.emplace_back(element, count);
    }
    for (const auto &[element, count] : made) {
        // Two in three are listed, then the five base properties.
        EXPECT_EQ(element->PropertyCount(), (count + 1) / 3 + (count + 2) / 3 + 5) << count;
        for (int i = 0; i < count; ++i) {
            TVYKProperty *p = element->FindProperty(QStringLiteral("P%1").arg(i));
            ASSERT_EQ(p != nullptr, i % 3 != 2) << count << " P" << i;
            if (p) {
                EXPECT_EQ(p->AsFloat(), count * 1000 + i) << count << " P" << i;
            }
        }
        EXPECT_EQ(element->CaptionProp()->Name(), QStringLiteral("Caption"));
        // Each of the five base properties answers for itself, whatever the class made before them.
        QStringList common;
        for (const TVYKProperty *p : {static_cast<const TVYKProperty *>(element->CaptionProp()),
                                      static_cast<const TVYKProperty *>(element->DescriptionProp()),
                                      static_cast<const TVYKProperty *>(element->XPosProp()),
                                      static_cast<const TVYKProperty *>(element->YPosProp()),
                                      static_cast<const TVYKProperty *>(element->LinkedToProp())})
            common << (p ? p->Name() : QStringLiteral("none"));
        EXPECT_EQ(common, QStringList({"Caption", "Description", "xPos", "yPos", "linkedto"})) << count;
    }
}

// The elements of a class that made the same properties in the same places
// share how they are listed. One that makes others in those same places
// (other names), or adds one after it was made, must list its own, and each
// must find, count and free exactly what it made.
TEST_F(ElementTree, ElementsOfOneClassListWhatTheyMadeWhenOthersMadeOtherNamesInTheSamePlaces)
{
    static QString prefix;
    class Named : public TestGeneric
    {
    public:
        void CreateProperties() override
        {
            AddString({.name = prefix + u"Text"_s, .caption = u"Text"_s});
            AddFloat({.name = prefix + u"Number"_s});
            AddString({.caption = u"Kept"_s}); // not listed
            AddInteger({.name = prefix + u"Whole"_s});
        }
        TVYKString *AddLater(const QString &name) { return AddString({.name = name}); }
    };

    struct Made
    {
        Named *element;
        QStringList names;
    };
    std::vector<Made> made;
    for (const char *p : {"A", "A", "A", "B", "B", "A", "\u00e9", "\u00e9", "B"}) {
        prefix = QString::fromUtf8(p);
        Made m{Add<Named>(), {}};
        for (const char *name : {"Text", "Number", "Whole"})
            m.names << prefix + QLatin1StringView(name);
        if (made.size() % 4 == 2) {
            m.element->AddLater(prefix + u"Later"_s);
            m.names << prefix + u"Later"_s;
        }
        for (int i = 0; i < m.names.size(); ++i)
            m.element->FindProperty(m.names[i])->SetAsText(QString::number(10 * made.size() + i));
        made.push_back(m);
    }
    for (size_t e = 0; e < made.size(); ++e) {
        const auto &[element, names] = made[e];
        ASSERT_EQ(element->PropertyCount(), names.size() + 5) << e;
        for (int i = 0; i < names.size(); ++i) {
            // The five every element has follow those its class makes;
            // one added later comes last.
            const int at = i < 3 ? i : i + 5;
            EXPECT_EQ(element->Property(at)->Name(), names[i]) << e;
            EXPECT_EQ(element->IndexOfProperty(names[i].toUpper()), at) << e;
            EXPECT_EQ(element->FindProperty(names[i])->AsInteger(), int(10 * e) + i)
                << e << " " << names[i].toStdString();
        }
        const QString other = names[0].startsWith(u'A') ? u"BText"_s : u"AText"_s;
        EXPECT_EQ(element->FindProperty(other), nullptr) << e;
        EXPECT_EQ(element->LinkedToProp(), element->FindProperty(u"linkedto"_s)) << e;
    }
    // Freed in an order other than made: each frees its own.
    for (size_t e : {4u, 0u, 8u, 2u})
        delete made[e].element;
}

// A search from a place answers what a search from the start answers, the
// first property of a name wherever it starts, and leaves the place after
// the one found: also for names listed twice, names that are not ASCII and
// names written alike only in another case. Classes whose names all differ
// in ASCII, and classes where they differ only beside one that is not ASCII
// and may fold to one of them, are searched alike; so is the next element
// of each class, which shares the first one's list.
TEST_F(ElementTree, FindingFromAPlaceFindsTheFirstOfAName)
{
    static QStringList names;
    class Listed : public TestGeneric
    {
    public:
        void CreateProperties() override
        {
            for (const QString &name : names)
                AddString({.name = name});
        }
    };
    const QStringList asked{u"alpha"_s,         u"Alpha"_s, u"beta"_s,    u"KEY"_s,  u"\u212Aey"_s, u"gamma"_s,
                            u"\u00c9t\u00e9"_s, u"delta"_s, u"Caption"_s, u"none"_s, u""_s};
    const QStringList lists[] = {
        {u"Alpha"_s, u"Beta"_s, u"ALPHA"_s, u"\u212Aey"_s, u"Gamma"_s, u"key"_s, u"\u00e9t\u00e9"_s, u"Beta"_s,
         u"\u00c9T\u00c9"_s, u"Delta"_s},
        {u"Alpha"_s, u"Beta"_s, u"Key"_s, u"Gamma"_s, u"Delta"_s},
        {u"Alpha"_s, u"\u212Aey"_s, u"Gamma"_s, u"key"_s, u"Delta"_s},
        {u"Alpha"_s, u"\u212Aey"_s, u"Gamma"_s, u"\u212AEY"_s, u"Delta"_s},
    };
    for (const QStringList &list : lists) {
        names = list;
        for (int made = 0; made < 2; ++made) {
            const Listed *element = Add<Listed>();
            const int count = element->PropertyCount();
            for (const QString &name : asked) {
                const int first = element->IndexOfProperty(name);
                for (int from = -1; from <= count + 1; ++from) {
                    int cursor = from;
                    const TVYKProperty *found = element->FindPropertyFrom(name, cursor);
                    const auto where = [&] {
                        return (list.join(u',') + u" #"_s + QString::number(made) + u": "_s + name + u" from "_s +
                                QString::number(from))
                            .toStdString();
                    };
                    EXPECT_EQ(found, element->FindProperty(name)) << where();
                    EXPECT_EQ(cursor, first >= 0 ? first + 1 : from) << where();
                }
            }
            EXPECT_EQ(element->IndexOfProperty(u"beta"_s) >= 0,
                      element->IndexOfProperty(u"beta"_s) == element->IndexOfProperty(u"Alpha"_s) + 1);
        }
    }
}

// The next element of a class expects the descriptions the last one's
// properties had. Elements that make the same names in the same places but
// with other captions, digits or tolerances (read from texts made at run
// time, or from other literals) must each keep their own.
TEST_F(ElementTree, ElementsOfOneClassKeepTheirOwnCaptionsDigitsAndTolerances)
{
    struct TLook
    {
        QString caption;
        int digits;
        QString tolerance;
        QString hidden;
    };
    static TLook look;
    class Described : public TestGeneric
    {
    public:
        void CreateProperties() override
        {
            text = AddString({.name = u"Text"_s, .caption = look.caption});
            number = AddFloat(
                {.name = u"Number"_s, .caption = look.caption, .digits = look.digits, .tolerance = look.tolerance});
            hidden = AddString({.caption = look.hidden}); // not listed
            weight = AddFloatWithUnit({.name = u"Weight"_s,
                                       .tolerance = look.tolerance,
                                       .unitSpec = u"0:(CO2e)"_s,
                                       .unit = UnitOf<TVYKUnitMassPerArea>});
        }
        TVYKString *text = nullptr;
        TVYKfloat *number = nullptr;
        TVYKString *hidden = nullptr;
        TVYKfloatWithUnit *weight = nullptr;
    };

    const TLook looks[] = {
        {u"Plain"_s, 3, QString(), u"Kept"_s},
        {u"Plain"_s, 3, QString(), u"Kept"_s},
        {QStringLiteral("Plain"), 3, QStringLiteral(" %30 "), u"Kept"_s}, // same texts, another place
        {u"Plain"_s, 5, u"%30"_s, u"Kept"_s},
        {QString::number(42), 3, QString(), u"Kept"_s}, // made at run time
        {QString::number(43), 3, QString(), u"Kept"_s},
        {u"Plain"_s, 3, u"%50"_s, QString::number(7)},
        {u"Plain"_s, 3, u"%x"_s, u"Kept"_s}, // no number: no tolerance
        {u"Plain"_s, 3, QString(), u"Kept"_s},
    };
    std::vector<Described *> made;
    for (const TLook &l : looks) {
        look = l;
        made.push_back(Add<Described>());
    }
    for (size_t e = 0; e < made.size(); ++e) {
        const TLook &l = looks[e];
        const Described *d = made[e];
        const bool hasTolerance = l.tolerance.trimmed().startsWith(u'%') && l.tolerance != u"%x"_s;
        const double tolerance = hasTolerance ? l.tolerance.trimmed().sliced(1).toDouble() / 100 : 0;
        EXPECT_EQ(d->text->Caption(), l.caption) << e;
        EXPECT_EQ(d->number->Caption(), l.caption) << e;
        EXPECT_EQ(d->number->Digits(), l.digits) << e;
        EXPECT_EQ(d->number->HasTolerance(), hasTolerance) << e;
        EXPECT_EQ(d->number->Tolerance(), tolerance) << e;
        EXPECT_EQ(d->weight->HasTolerance(), hasTolerance) << e;
        EXPECT_EQ(d->weight->Tolerance(), tolerance) << e;
        EXPECT_EQ(d->hidden->Caption(), l.hidden) << e;
        EXPECT_EQ(d->FindProperty(u"number"_s), d->number) << e;
        EXPECT_EQ(d->FindProperty(u"WEIGHT"_s), d->weight) << e;
    }
}

// A property's handlers and dependents go into its element's memory while
// it has room, on the heap after, and move to a larger block as more come. Handlers hung while an element is made and
// after it, on elements of one class that hang more or fewer, must each
// answer their own; a property made apart from the element must keep its
// handler when the element is gone first.
TEST_F(ElementTree, HandlersHungWhileAndAfterAnElementIsMadeEachAnswerTheirOwn)
{
    static int declared = 0;
    class Hanging : public TestGeneric
    {
    public:
        void CreateProperties() override
        {
            for (int i = 0; i < declared; ++i) {
                TVYKProperty *p = AddFloat({.name = QStringLiteral("P%1").arg(i)});
                if (i % 2 == 0)
                    p->Handlers().OnGetDefault = [i](TVYKProperty *) { return QVariant(double(i)); };
                if (i % 3 == 2)
                    Property(i - 1)->AddDependent(p);
            }
        }
    };
    auto property = [](TElement *element, int i) { return element->FindProperty(QStringLiteral("P%1").arg(i)); };

    std::vector<std::pair<Hanging *, int>> made;
    for (int count : {4, 30, 2, 30, 0, 61}) {
        declared = count;
        auto *element = Add<Hanging>();
        for (int i = 1; i < count; i += 2)
            property(element, i)->Handlers().OnGetDefault = [count, i](TVYKProperty *) {
                return QVariant(count * 1000.0 + i);
            };
        // A handler of another kind takes the property's parts into a larger block.
        for (int i = 0; i < count; ++i)
            if (i % 4 >= 2)
                property(element, i)->Handlers().OnValidate = [i](TVYKProperty *, QString &message) {
                    message = QString::number(i);
                    return true;
                };
        made.emplace_back(element, count);
    }
    for (const auto &[element, count] : made) {
        for (int i = 0; i < count; ++i) {
            TVYKProperty *p = property(element, i);
            ASSERT_TRUE(p && p->HasDefaultHandler()) << count << " P" << i;
            EXPECT_EQ(p->GetDefaultValue().toDouble(), i % 2 == 0 ? double(i) : count * 1000.0 + i)
                << count << " P" << i;
            const QList<TVYKProperty *> expected =
                i % 3 == 1 && i + 1 < count ? QList<TVYKProperty *>{property(element, i + 1)} : QList<TVYKProperty *>{};
            EXPECT_EQ(p->Dependents(), expected) << count << " P" << i;
            QString message;
            EXPECT_EQ(p->Validate(message), i % 4 >= 2) << count << " P" << i;
            EXPECT_EQ(message, i % 4 >= 2 ? QString::number(i) : QString()) << count << " P" << i;
        }
    }

    declared = 1;
    auto *element = Add<Hanging>();
    TVYKfloat apart(element, {.name = QStringLiteral("Apart")});
    apart.Handlers().OnGetDefault = [](TVYKProperty *) { return QVariant(7.0); };
    delete element;
    EXPECT_EQ(apart.GetDefaultValue().toDouble(), 7.0);
}

// Every element of a class hangs the same handlers: each must answer for
// its own element, whether it remembers the element itself, one of the
// element's other parts (another property, a base of the element) or
// nothing at all, for elements made, freed and made again in any order;
// and every element after the first shares the kinds of its handlers.
TEST_F(ElementTree, TheSameHandlerOnEveryElementOfAClassAnswersForItsOwn)
{
    class Remembering : public TestGeneric
    {
    public:
        void CreateProperties() override
        {
            own = AddFloat({.name = u"Own"_s});
            twice = AddFloat({.name = u"Twice"_s});
            level = AddInteger({.name = u"Level"_s});
            fixed = AddFloat({.name = u"Fixed"_s});
        }
        void AfterCreate() override
        {
            TestGeneric::AfterCreate();
            own->Handlers().OnGetDefault = [this](TVYKProperty *) { return QVariant(mark); };
            TVYKfloat *from = own;
            twice->Handlers().OnGetDefault = [from](TVYKProperty *) { return QVariant(from->AsFloat() * 2); };
            IVYKOwnerElement *element = this;
            level->Handlers().OnGetDefault = [element](TVYKProperty *) {
                return QVariant(int(static_cast<Remembering *>(element)->mark));
            };
            level->Handlers().OnValidate = [this](TVYKProperty *, QString &message) {
                message = QString::number(mark);
                return mark < 0;
            };
            fixed->Handlers().OnGetDefault = [](TVYKProperty *) { return QVariant(0.5); };
        }
        double mark = 0;
        TVYKfloat *own = nullptr;
        TVYKfloat *twice = nullptr;
        TVYKInteger *level = nullptr;
        TVYKfloat *fixed = nullptr;
    };

    std::vector<Remembering *> made;
    double next = 1;
    auto make = [&] {
        auto *element = Add<Remembering>();
        element->mark = next * (made.size() % 2 ? -1 : 1);
        next += 1;
        made.push_back(element);
    };
    make();
    // The first element made the kinds of its handlers; the others share them.
    const size_t kinds = THandlerKinds::Count();
    for (int i = 0; i < 3; ++i)
        make();
    delete made[1];
    made.erase(made.begin() + 1);
    for (int i = 0; i < 3; ++i)
        make();
    EXPECT_EQ(THandlerKinds::Count(), kinds);
    TChangeNotice::RaiseAll();
    for (Remembering *element : made) {
        SCOPED_TRACE(element->mark);
        EXPECT_EQ(element->own->AsFloat(), element->mark);
        EXPECT_EQ(element->twice->AsFloat(), 2 * element->mark);
        EXPECT_EQ(element->level->AsInteger(), int(element->mark));
        QString message;
        EXPECT_EQ(element->level->Validate(message), element->mark < 0);
        EXPECT_EQ(message, QString::number(element->mark));
        EXPECT_EQ(element->fixed->AsFloat(), 0.5);
    }
}

// A property finds its element from where it lies in the element's memory,
// and a unit its property from where it lies in the property; one made
// elsewhere has its owner kept apart. Elements that made more properties
// than their class before (another block), got one after they were made,
// were copied, moved to another month or freed in another order must each
// answer for their own: changes mark them, conversions take their factors.
// Something made later where one lay must not take over its owner.
TEST_F(ElementTree, PropertiesAndUnitsAnswerForTheirOwnElementWhereverTheyWereMade)
{
    static int declared = 0;
    class Weighing : public TestGeneric
    {
    public:
        void CreateProperties() override
        {
            for (int i = 0; i < declared; ++i)
                AddLater(QStringLiteral("P%1").arg(i));
        }
        double ConversionFactor(TFactorKind kind, double aDefault) const override
        {
            return kind == TFactorKind::EnergyPerMass ? energy : aDefault;
        }
        TVYKfloatWithUnit *AddLater(const QString &name)
        {
            return AddFloatWithUnit({.name = name, .unitSpec = u"0:"_s, .unit = UnitOf<TVYKUnitGazMassPerMass>});
        }
        double energy = 1;
    };
    // MJ per tonne to tonnes per tonne goes through the owner's energy factor.
    const auto converted = [](const TVYKfloatWithUnit *p) { return p->Unit()->ToBase(1, 1000.0); };
    const auto checkOwn = [&](Weighing *element, const char *when) {
        ASSERT_GE(element->PropertyCount(), 5) << when;
        for (int i = 0; i < element->PropertyCount(); ++i) {
            TVYKProperty *p = element->Property(i);
            EXPECT_EQ(p->Owner(), static_cast<IVYKPropertyOwner *>(element)) << when << " " << i;
            EXPECT_EQ(p->OwnerElement(), static_cast<IVYKOwnerElement *>(element)) << when << " " << i;
            if (auto *f = dynamic_cast<TVYKfloatWithUnit *>(p)) {
                EXPECT_EQ(f->Unit()->Owner(), TVYKUnitOwnerRef(f)) << when << " " << i;
                EXPECT_DOUBLE_EQ(converted(f), 1.0 / element->energy) << when << " " << i;
            }
        }
        // Undoing a user's value marks the owner.
        element->ClearModified();
        TVYKProperty *first = element->Property(0);
        first->SetAsText(u"5"_s);
        EXPECT_TRUE(first->ResetToDefault()) << when;
        EXPECT_TRUE(element->IsModified()) << when;
        element->ClearModified();
    };

    std::unique_ptr<TestMonth> other(CreateElement<TestMonth>(nullptr));
    std::vector<Weighing *> made;
    for (int count : {2, 30, 1, 30, 0, 70}) {
        declared = count;
        auto *element = Add<Weighing>();
        element->energy = 2.0 + double(made.size());
        if (made.size() % 2 == 1)
            element->AddLater(u"Later"_s);
        made.push_back(element);
    }
    for (Weighing *element : made)
        checkOwn(element, "made");

    // A copy answers for itself, the original still for itself.
    auto *copy = CreateElement<Weighing>(other.get());
    copy->energy = 40;
    copy->CopyFrom(*made[5]);
    checkOwn(copy, "copy");
    checkOwn(made[5], "copied");

    // Moved to another month: its properties stay its own.
    other->AddChild(made[3]);
    EXPECT_EQ(made[3]->Owner(), other.get());
    checkOwn(made[3], "moved");

    // Freed in an order other than made, the rest still answer.
    for (size_t e : {1u, 5u, 0u})
        delete made[e];
    for (size_t e : {2u, 3u, 4u})
        checkOwn(made[e], "after others were freed");
    month->ClearModified();
    other->ClearModified();

    // Made apart from an element's memory, and the same place made again
    // without an owner.
    std::optional<TVYKfloatWithUnit> apart;
    apart.emplace(made[2], TFloatWithUnitSpec{.name = u"Apart"_s, .unit = UnitOf<TVYKUnitGazMassPerMass>});
    EXPECT_EQ(apart->Owner(), static_cast<IVYKPropertyOwner *>(made[2]));
    EXPECT_EQ(apart->Unit()->Owner(), TVYKUnitOwnerRef(&*apart));
    EXPECT_DOUBLE_EQ(converted(&*apart), 1.0 / made[2]->energy);
    apart->SetAsText(u"3"_s);
    apart->ResetToDefault();
    EXPECT_TRUE(made[2]->IsModified());
    apart.reset();
    apart.emplace(nullptr, TFloatWithUnitSpec{.name = u"Apart"_s, .unit = UnitOf<TVYKUnitGazMassPerMass>});
    EXPECT_EQ(apart->Owner(), nullptr);
    EXPECT_EQ(apart->OwnerElement(), nullptr);
    EXPECT_DOUBLE_EQ(converted(&*apart), 1.0) << "no element: the default factor";

    // A unit made alone, with an owner far from it, then without.
    std::optional<TVYKUnitGazMassPerMass> unit;
    unit.emplace(&*apart, QString());
    EXPECT_EQ(unit->Owner(), TVYKUnitOwnerRef(&*apart));
    unit.reset();
    unit.emplace(nullptr, QString());
    EXPECT_EQ(unit->Owner(), nullptr);
}

TEST_F(ElementTree, DeletingAnElementUnlinksItAndLeavesItsOwner)
{
    TestFuelChain *chain = Add<TestFuelChain>();
    TestCrop *crop = Add<TestCrop>();
    TestTransport *transport = Add<TestTransport>();
    ASSERT_TRUE(chain->LinkTo(crop));
    ASSERT_TRUE(crop->LinkTo(transport));

    delete crop;
    EXPECT_EQ(month->ChildCount(), 2);
    EXPECT_EQ(month->IndexOfChild(chain), 0);
    EXPECT_EQ(month->IndexOfChild(transport), 1);
    EXPECT_TRUE(chain->Downstream().isEmpty());
    EXPECT_TRUE(transport->Upstream().isEmpty());
    // The chain arithmetic no longer reaches the deleted module.
    EXPECT_EQ(chain->ChainTotal(), 0);
}

TEST_F(ElementTree, DeletingAnOwnerUnlinksItsChildrenFromElementsOutside)
{
    // Links across owners: the owner's whole subtree goes, the outside stays.
    auto other = std::unique_ptr<TestMonth>(CreateElement<TestMonth>(nullptr));
    TestGeneric *outside = CreateElement<TestGeneric>(other.get());
    TestGeneric *inside = Add<TestGeneric>();
    TestGeneric *below = Add<TestGeneric>();
    ASSERT_TRUE(outside->LinkTo(inside));
    ASSERT_TRUE(inside->LinkTo(below));

    month.reset();
    EXPECT_TRUE(outside->Downstream().isEmpty());
    EXPECT_EQ(outside->ChainTotal(), 0);
}

TEST_F(ElementTree, AddChildMovesAndDetachHandsOwnership)
{
    auto other = std::unique_ptr<TestMonth>(CreateElement<TestMonth>(nullptr));
    TestGeneric *a = Add<TestGeneric>();
    TestGeneric *b = Add<TestGeneric>();

    other->AddChild(a);
    EXPECT_EQ(a->Owner(), other.get());
    EXPECT_EQ(month->ChildCount(), 1);
    other->AddChild(a);
    EXPECT_EQ(other->ChildCount(), 1) << "a child is not appended twice";
    TestGeneric *inner = CreateElement<TestGeneric>(a);
    inner->AddChild(a);
    a->AddChild(a);
    EXPECT_EQ(a->Owner(), other.get()) << "an element cannot own its own owner";
    EXPECT_EQ(inner->ChildCount(), 0);

    std::unique_ptr<TElement> loose = b->Detach();
    EXPECT_EQ(loose->Owner(), nullptr);
    EXPECT_EQ(month->ChildCount(), 0);
    month->AddChild(loose.release());
    EXPECT_EQ(month->ChildElement(0), b);
    EXPECT_EQ(b->Root(), month.get());
}

TEST_F(ElementTree, ModifiedFlagsOfTheTree)
{
    TestCrop *crop = Add<TestCrop>();
    month->ClearModified();
    EXPECT_FALSE(month->IsModifiedDeep());

    TArrayElement *row = crop->fertilisers->AddRow();
    row->SetModified();
    EXPECT_TRUE(crop->IsModified()) << "a row marks its module";
    EXPECT_FALSE(month->IsModified());
    EXPECT_TRUE(month->IsModifiedDeep());
    month->ClearModified();
    EXPECT_FALSE(crop->IsModified());
}

TEST_F(ElementTree, LinkRules)
{
    TestGeneric *a = Add<TestGeneric>();
    TestGeneric *b = Add<TestGeneric>();
    TestGeneric *c = Add<TestGeneric>();
    TestFillingStation *station = Add<TestFillingStation>();

    EXPECT_TRUE(a->LinkTo(b));
    EXPECT_FALSE(a->LinkTo(b)) << "already linked";
    EXPECT_TRUE(a->LinkTo(c)) << "one element may feed several";
    EXPECT_EQ(a->Downstream(), QList<TElement *>({b, c}));
    EXPECT_FALSE(c->LinkTo(b)) << "b already has an upstream element";
    EXPECT_FALSE(b->LinkTo(a)) << "a cycle";
    EXPECT_FALSE(a->LinkTo(a));
    EXPECT_FALSE(a->LinkTo(nullptr));
    EXPECT_TRUE(b->LinkTo(station));
    EXPECT_FALSE(station->LinkTo(Add<TestGeneric>())) << "a filling station ends a chain";

    // A longer cycle is refused as well.
    TestGeneric *d = Add<TestGeneric>();
    ASSERT_TRUE(c->LinkTo(d));
    TestGeneric *head = Add<TestGeneric>();
    ASSERT_TRUE(head->LinkTo(a));
    EXPECT_FALSE(d->LinkTo(head));
    EXPECT_TRUE(head->Reaches(d));
    EXPECT_FALSE(d->Reaches(head));

    a->UnlinkFrom(b);
    EXPECT_EQ(a->Downstream(), QList<TElement *>({c}));
    EXPECT_TRUE(b->Upstream().isEmpty());
    EXPECT_TRUE(c->LinkTo(b)) << "free again after unlinking";
}

// One link each way is held in the element itself: a line of links asks
// for no memory of its own. Every change after that (more below one
// element, any of them taken off) leaves each list as the links are, in the
// order linked, and an element back to one link holds it in itself again.
TEST_F(ElementTree, LinksOfALineAreHeldInTheElementsAndFollowEveryChange)
{
    TestGeneric *a = Add<TestGeneric>();
    TestGeneric *b = Add<TestGeneric>();
    TestGeneric *c = Add<TestGeneric>();
    TestGeneric *d = Add<TestGeneric>();
    TestGeneric *e = Add<TestGeneric>();
    TestGeneric *f = Add<TestGeneric>();
    TestGeneric *g = Add<TestGeneric>();
    TestGeneric *h = Add<TestGeneric>();
    std::vector<TElement *> all{a, b, c, d, e, f, g, h};
    const auto heldIn = [](const TElement *x, const TLinkView &links) {
        const auto *at = reinterpret_cast<const char *>(links.begin());
        const auto *from = reinterpret_cast<const char *>(x);
        return at >= from && at < from + sizeof(TestGeneric);
    };
    using TLinks = QList<std::pair<TElement *, TElement *>>;
    const auto check = [&](const TLinks &links) {
        for (TElement *x : all) {
            QList<TElement *> down, up;
            for (const auto &[from, to] : links) {
                if (from == x)
                    down.append(to);
                if (to == x)
                    up.append(from);
            }
            const std::string name = x->UID().toStdString();
            EXPECT_EQ(x->Downstream(), down) << name;
            EXPECT_EQ(x->Upstream(), up) << name;
            EXPECT_EQ(x->FirstDownstream(), down.value(0)) << name;
            EXPECT_EQ(x->FirstUpstream(), up.value(0)) << name;
            if (down.size() == 1) {
                EXPECT_TRUE(heldIn(x, x->Downstream())) << name;
            }
            if (up.size() == 1) {
                EXPECT_TRUE(heldIn(x, x->Upstream())) << name;
            }
        }
    };

    // Linked from the top down and from the bottom up.
    ASSERT_TRUE(b->LinkTo(c));
    ASSERT_TRUE(c->LinkTo(d));
    ASSERT_TRUE(a->LinkTo(b));
    check({{a, b}, {b, c}, {c, d}});

    struct Step
    {
        const char *name;
        std::function<void()> change;
        TLinks links;
    };
    const Step steps[] = {
        {"a second element below b", [&] { b->LinkTo(e); }, {{a, b}, {b, c}, {c, d}, {b, e}}},
        {"three more below b",
         [&] {
             b->LinkTo(f);
             b->LinkTo(g);
             b->LinkTo(h);
         },
         {{a, b}, {b, c}, {c, d}, {b, e}, {b, f}, {b, g}, {b, h}}},
        {"one in the middle taken off", [&] { b->UnlinkFrom(f); }, {{a, b}, {b, c}, {c, d}, {b, e}, {b, g}, {b, h}}},
        {"all but one taken off",
         [&] {
             b->UnlinkFrom(c);
             b->UnlinkFrom(h);
             b->UnlinkFrom(g);
         },
         {{a, b}, {c, d}, {b, e}}},
        {"a line again", [&] { b->UnlinkFrom(e); }, {{a, b}, {c, d}}},
        {"joined below the line", [&] { b->LinkTo(c); }, {{a, b}, {b, c}, {c, d}}},
        {"below an element with two", [&] { a->LinkTo(e); }, {{a, b}, {a, e}, {b, c}, {c, d}}},
        {"with one below it",
         [&] {
             c->UnlinkFrom(d);
             e->LinkTo(d);
         },
         {{a, b}, {a, e}, {b, c}, {e, d}}},
        {"the element with two below it deleted",
         [&] {
             std::erase(all, a);
             delete a;
         },
         {{b, c}, {e, d}}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        check(s.links);
    }
}

TEST_F(ElementTree, SearchesAlongLinks)
{
    // chain -> crop -> transport -> conversion, and chain2 -> generic.
    TestFuelChain *chain = Add<TestFuelChain>();
    TestCrop *crop = Add<TestCrop>();
    TestTransport *transport = Add<TestTransport>();
    TestConversion *conversion = Add<TestConversion>();
    TestGeneric *loose = Add<TestGeneric>();
    chain->LinkTo(crop);
    crop->LinkTo(transport);
    transport->LinkTo(conversion);

    EXPECT_EQ(conversion->FuelChain(), chain);
    EXPECT_EQ(chain->FuelChain(), nullptr) << "without self";
    EXPECT_EQ(chain->FindUpstream(ksFuelChains, true), chain);
    EXPECT_EQ(conversion->FindUpstream({TKind::CropProduction1}, false), crop);
    EXPECT_EQ(loose->FuelChain(), nullptr);

    EXPECT_EQ(crop->FindKind(TKind::Conversion1, true, false, false), conversion);
    EXPECT_EQ(conversion->FindKind(TKind::FuelChain1, false, false, true), chain);
    EXPECT_EQ(conversion->FindKind(TKind::Conversion1, false, false, true), nullptr);
    EXPECT_EQ(conversion->FindKind(TKind::Conversion1, false, true, false), conversion);

    QList<TElement *> list;
    transport->CollectChain(list, true);
    EXPECT_EQ(list, QList<TElement *>({chain, crop, transport, conversion}));
    loose->CollectChain(list, true);
    EXPECT_EQ(list, QList<TElement *>({loose}));
    chain->CollectDownstream(list, true);
    EXPECT_EQ(list, QList<TElement *>({crop, transport, conversion}));
}

// The upward answers are remembered between questions; each change to the
// links, in whichever order a chain is put together, shows in them.
TEST_F(ElementTree, UpwardAnswersFollowEveryLinkChange)
{
    TestFuelChain *chain = Add<TestFuelChain>();
    auto *other = Add<TestFuelChain>();
    TestTransport *first = Add<TestTransport>();
    TestTransport *second = Add<TestTransport>();
    TestTransport *last = Add<TestTransport>();
    TestTransport *extra = Add<TestTransport>();
    struct Step
    {
        const char *name;
        std::function<void()> change;
        TElement *fuelChain; // of `last`, with its fuel type
        int transports;      // from the top down to `last`
        TElement *top;
    };
    const Step steps[] = {
        {"the lower part first", [&] { second->LinkTo(last); }, nullptr, 2, second},
        {"one more above it", [&] { first->LinkTo(second); }, nullptr, 3, first},
        {"then below a fuel chain", [&] { chain->LinkTo(first); }, chain, 3, chain},
        {"cut in the middle", [&] { first->UnlinkFrom(second); }, nullptr, 2, second},
        {"another one above the top", [&] { extra->LinkTo(second); }, nullptr, 3, extra},
        {"and taken off again", [&] { extra->UnlinkFrom(second); }, nullptr, 2, second},
        {"below another chain", [&] { other->LinkTo(second); }, other, 2, other},
        {"that chain deleted", [&] { delete other; }, nullptr, 2, second},
        {"joined again", [&] { first->LinkTo(second); }, chain, 3, chain},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        EXPECT_EQ(last->FuelChain(), s.fuelChain);
        auto *chainOf = static_cast<TestFuelChain *>(s.fuelChain);
        EXPECT_EQ(last->FuelTypeProducedProperty(), chainOf ? chainOf->fuelType : nullptr);
        EXPECT_EQ(last->OccurrenceNumber(TKindSet{TKind::FeedstockTrans}, true), s.transports);
        EXPECT_EQ(last->OccurrenceNumber(TKindSet{TKind::FeedstockTrans}, false), s.transports - 1);
        EXPECT_EQ(second->OccurrenceNumber(TKindSet{TKind::FeedstockTrans}, true), s.transports - 1) << "above it";
        EXPECT_EQ(last->OccurrenceNumber(TKindSet{TKind::FeedstockTrans, TKind::FuelChain1}, true),
                  s.transports + (s.fuelChain ? 1 : 0));
        EXPECT_EQ(last->LinkTop(), s.top);
        EXPECT_TRUE(s.top->Reaches(last));
        EXPECT_FALSE(last->LinkTo(s.top)) << "a loop";
    }
}

TEST_F(ElementTree, CollectUidsAndPath)
{
    TestGeneric *a = Add<TestGeneric>();
    TestGeneric *b = CreateElement<TestGeneric>(a);
    month->CaptionProp()->SetAsText(QStringLiteral("May"));
    a->CaptionProp()->SetAsText(QStringLiteral("Crop"));
    b->CaptionProp()->SetAsText(QStringLiteral("Inner"));
    EXPECT_EQ(b->Path(), QStringLiteral("May\\Crop\\Inner"));

    TUidMap map;
    month->CollectUids(map);
    EXPECT_EQ(map.Count(), 3);
    EXPECT_EQ(map.Find(b->UID().toLower()), b) << "UIDs are found whatever their case";
    EXPECT_EQ(map.Find(QStringLiteral("nothing")), nullptr);
}

// An editor form that records what the element asks of it.
class FakeEditor : public IElementEditor
{
public:
    explicit FakeEditor(int *destroyed) : destroyed(destroyed) {}
    ~FakeEditor() override { ++*destroyed; }
    void BringToFront() override { ++fronts; }
    void ShowModal() override { ++shows; }
    int *destroyed;
    int fronts = 0;
    int shows = 0;
};

int g_editorsDestroyed = 0;
QString g_lastFormClass;

IElementEditor *MakeFakeEditor(const QString &formClass, TElement *element)
{
    Q_UNUSED(element);
    g_lastFormClass = formClass;
    return new FakeEditor(&g_editorsDestroyed);
}

TEST_F(ElementTree, AnOpenEditorIsReusedAndFreedWithItsElement)
{
    SetEditorFactory(&MakeFakeEditor);
    g_editorsDestroyed = 0;
    TestGeneric *a = Add<TestGeneric>();
    a->ShowEditor();
    auto *form = static_cast<FakeEditor *>(a->EditorForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(g_lastFormClass, QStringLiteral("TfmSimpleModule"));
    EXPECT_EQ(form->shows, 1);
    a->ShowEditor();
    EXPECT_EQ(form->fronts, 1);
    EXPECT_EQ(form->shows, 1);

    delete a;
    EXPECT_EQ(g_editorsDestroyed, 1);
    SetEditorFactory(nullptr);
}

// A diagram block that records its pictures and whether its element is gone.
class FakeBlock : public IDiagramBlock
{
public:
    void SetPicture(int moduleImageIndex, bool warning) override { pictures.append({moduleImageIndex, warning}); }
    void ElementDestroyed(TElement *element) override { gone = element; }
    QList<QPair<int, bool>> pictures;
    TElement *gone = nullptr;
};

TEST_F(ElementTree, BlockPictureFollowsTheWarningAndForgetsADeletedElement)
{
    FakeBlock block;
    TestCrop *crop = Add<TestCrop>();
    const int image = TClassRegistry::Global().ModuleImageIndex(TKind::CropProduction1);

    EXPECT_TRUE(crop->UpdateBlockIcon(&block, false));
    EXPECT_EQ(block.pictures.last(), qMakePair(image, true)) << "all default with WarnIfAllDefault set";
    EXPECT_FALSE(crop->UpdateBlockIcon(nullptr, true)) << "nothing changed";

    crop->cropYield->SetAsFloat(7);
    EXPECT_TRUE(crop->UpdateBlockIcon(nullptr, true));
    EXPECT_EQ(block.pictures.last(), qMakePair(image, false));
    EXPECT_EQ(block.pictures.size(), 2);

    delete crop;
    EXPECT_NE(block.gone, nullptr);
}

// An element without children answers alike whether it never had one or
// lost its last one, and takes new ones either way.
TEST_F(ElementTree, AnElementWithoutChildrenAnswersAloneAndTakesNewOnes)
{
    struct Case
    {
        const char *name;
        bool hadChild;
        std::function<void(TestGeneric *)> letGo; // of the child it had
    };
    const Case cases[] = {
        {"never had one", false, [](TestGeneric *) {}},
        {"its child detached", true, [](TestGeneric *child) { child->Detach().reset(); }},
        {"its child deleted", true, [](TestGeneric *child) { delete child; }},
        {"its child moved away", true, [this](TestGeneric *child) { month->AddChild(child); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestGeneric *element = Add<TestGeneric>();
        TestGeneric *child = CreateElement<TestGeneric>(c.hadChild ? element : nullptr);
        std::unique_ptr<TestGeneric> unowned(c.hadChild ? nullptr : child);
        c.letGo(child);
        element->ClearModified();

        EXPECT_EQ(element->ChildCount(), 0);
        EXPECT_EQ(element->ChildElement(0), nullptr);
        EXPECT_EQ(element->ChildElement(-1), nullptr);
        EXPECT_EQ(element->IndexOfChild(element), -1);
        EXPECT_FALSE(element->IsModifiedDeep());
        element->SortChildren();
        TUidMap map;
        element->CollectUids(map);
        EXPECT_EQ(map.Count(), 1);

        TestGeneric *first = CreateElement<TestGeneric>(element);
        TestGeneric *second = CreateElement<TestGeneric>(element);
        EXPECT_EQ(element->ChildCount(), 2);
        EXPECT_EQ(element->ChildElement(1), second);
        EXPECT_EQ(element->IndexOfChild(first), 0);
        EXPECT_TRUE(element->IsModifiedDeep());
        delete element;
    }
}

// The editor form and the block of an element never shown, or shown and
// let go, answer none; asking them of such an element changes nothing.
TEST_F(ElementTree, AnElementNeverShownOrLetGoHasNoFormAndNoBlock)
{
    SetEditorFactory(&MakeFakeEditor);
    g_editorsDestroyed = 0;
    FakeBlock block;
    struct Case
    {
        const char *name;
        std::function<void(TElement *)> before;
        bool warns;     // the element warns that all its data are default
        bool firstNews; // the first update without a block tells of a change
    };
    const Case cases[] = {
        {"never shown", [](TElement *) {}, false, false},
        {"never shown, warning", [](TElement *) {}, true, true},
        {"block detached, form closed",
         [&](TElement *e) {
             e->UpdateBlockIcon(&block, false);
             e->ShowEditor();
             e->DetachBlock();
             std::unique_ptr<IElementEditor> form(e->EditorForm());
             e->EditorClosed();
         },
         true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TElement *e = c.warns ? static_cast<TElement *>(Add<TestCrop>()) : Add<TestGeneric>();
        c.before(e);
        const int destroyed = g_editorsDestroyed;
        const qsizetype pictures = block.pictures.size();
        e->EditorClosed();
        e->DetachBlock();
        EXPECT_EQ(e->EditorForm(), nullptr);
        EXPECT_EQ(e->Block(), nullptr);

        // With no block, only a change of the warning is news.
        EXPECT_EQ(e->UpdateBlockIcon(nullptr, true), c.firstNews);
        EXPECT_FALSE(e->UpdateBlockIcon(nullptr, true));

        e->ShowEditor();
        ASSERT_NE(e->EditorForm(), nullptr);
        EXPECT_EQ(static_cast<FakeEditor *>(e->EditorForm())->shows, 1) << "a new form, not a closed one";
        delete e;
        EXPECT_EQ(g_editorsDestroyed, destroyed + 1);
        EXPECT_EQ(block.pictures.size(), pictures);
        EXPECT_EQ(block.gone, nullptr) << "a detached block is not told";
    }
    SetEditorFactory(nullptr);
}

} // namespace
