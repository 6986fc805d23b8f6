/*
 * Tests the element-list and project base classes: sorting lists with and without a key, adding,
 * extracting, removing and deleting children, lookup by predicate, and XML loading that adds to
 * what a list already holds. It also tests how the project loads, saves and reports errors. Small
 * test classes drive the code: TItem counts its live instances, TPlainList counts its comparisons,
 * TKeyedList sorts by Ident, and TRoot keeps one keyed list directly under its root tag.
 */
#include "uBaseProject.h"

#include "SimpleXml.h"
#include "TestSupport.h"
#include "uHelpers.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace {

// A leaf that refuses elements whose "skip" attribute is set.
class TItem : public TBaseElem
{
public:
    // Each construction adds one to alive and each destruction takes one away, so comparing alive
    // before and after shows whether a list freed what it owned or refused.
    explicit TItem(TBaseElem *owner = nullptr) : TBaseElem(owner) { ++alive; }
    ~TItem() override { --alive; }
    static QString ClassTagName() { return QStringLiteral("item"); }
    QString GetTagName() const override { return ClassTagName(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override
    {
        // The base load runs first. The child is refused when that load fails or when the element
        // carries a skip attribute, whatever its value.
        if (!TBaseElem::LoadFromXML(elem) || elem->HasAttribute(QStringLiteral("skip")))
            return false;
        Ident = elem->Attribute(QStringLiteral("k"));
        return true;
    }
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override
    {
        TSimpleXmlElem *e = TBaseElem::SaveToXML(parent);
        e->SetAttribute(QStringLiteral("k"), Ident);
        return e;
    }
    // Shared by every test, so tests compare against a count read beforehand, never against zero.
    static inline int alive = 0;
};

class TOther : public TBaseElem
{
public:
    using TBaseElem::TBaseElem;
    static QString ClassTagName() { return QStringLiteral("other"); }
    QString GetTagName() const override { return ClassTagName(); }
};

// Without a key every comparison answers 0; counts its comparisons.
class TPlainList : public TBaseElemList
{
public:
    using TBaseElemList::TBaseElemList;
    static QString ClassTagName() { return QStringLiteral("list"); }
    QString GetTagName() const override { return ClassTagName(); }
    const TBaseElemClass &ChildClass() const override { return ClassOf<TItem>(); }
    // Forwards to the base comparison, which answers 0 when there is no key. The counter is
    // mutable so that this const override can count.
    int CompareItems(int i, int j) const override
    {
        ++comparisons;
        return TBaseElemList::CompareItems(i, j);
    }
    mutable int comparisons = 0;
};

class TKeyedList : public TPlainList
{
public:
    using TPlainList::TPlainList;
    // Ident is the sort key. The expected orders below show that ASCII case is ignored.
    QString GetItemKey(int index) const override { return Item(index)->Ident; }
};

class TRoot : public TBaseProject
{
public:
    explicit TRoot(const QString &fileName = QString()) : TBaseProject(fileName), List(this) {}
    static QString ClassTagName() { return QStringLiteral("ROOT"); }
    QString GetTagName() const override { return ClassTagName(); }
    void Clear() override { List.Clear(); }
    bool LoadFromXML(const TSimpleXmlElem *elem) override
    {
        // A load succeeds only if the base accepts the root. A missing list child gives FindChild
        // a null, and the list answers false for null.
        return TBaseProject::LoadFromXML(elem) && List.LoadFromXML(elem->FindChild(QStringLiteral("list")));
    }
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override
    {
        // Writes the list straight into parent and returns parent, so the saved file has the list
        // as the root's only child.
        List.SaveToXML(parent);
        return parent;
    }
    TKeyedList List;
};

QString Idents(const TBaseElemList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Item(i)->Ident;
    return out.join(QLatin1Char(','));
}

// AddNew makes a child of the list's ChildClass and appends it, so each call adds one item.
void Fill(TBaseElemList &list, const QStringList &idents)
{
    for (const QString &ident : idents)
        list.AddNew()->Ident = ident;
}

std::unique_ptr<TSimpleXml> Parse(const QString &xml)
{
    auto doc = std::make_unique<TSimpleXml>();
    doc->LoadFromString(xml);
    return doc;
}

} // namespace

// Each comparison answers 0, yet the sort still moves items. For example, {a,b} comes out as b,a,
// and four items come out with each half moved past the other.
TEST(BaseElemList, QuickSortPermutesEqualKeysAsTheIndexQuickSortDoes)
{
    // Lists without a key still go through the sort; callers see this order.
    struct Case
    {
        QStringList in;
        QString out;
    };
    const Case cases[] = {
        {{"a", "b"}, "b,a"},
        {{"a", "b", "c", "d"}, "c,d,a,b"},
        {{"a", "b", "c"}, "c,b,a"},
    };
    for (const Case &c : cases) {
        TPlainList list;
        Fill(list, c.in);
        list.Sort();
        EXPECT_EQ(Idents(list), c.out) << c.in.join(',').toStdString();
    }
}

TEST(BaseElemList, SortOrdersByKeyIgnoringAsciiCaseAndSkipsSingleChild)
{
    TKeyedList list;
    Fill(list, {"delta", "Bravo", "alpha", "Charlie", "bravo2"});
    list.Sort();
    // "Bravo" sorts before "bravo2" because, with case ignored, it is a prefix of it.
    EXPECT_EQ(Idents(list), "alpha,Bravo,bravo2,Charlie,delta");

    TKeyedList one;
    Fill(one, {"x"});
    one.Sort();
    // A single child is never compared.
    EXPECT_EQ(one.comparisons, 0);
}

TEST(BaseElemList, AddRefusesNothingAndChildrenOfAnotherTag)
{
    TPlainList list;
    TPlainList formerOwner;
    EXPECT_EQ(list.Add(nullptr), -1);

    auto *other = new TOther(&formerOwner);
    // TOther's tag is not the child class's "item", so it is refused and keeps its former owner.
    EXPECT_EQ(list.Add(other), -1);
    EXPECT_EQ(other->Owner, &formerOwner);
    EXPECT_EQ(list.Count(), 0);
    // Clearing Owner first keeps the delete away from formerOwner, which never listed this
    // element.
    other->Owner = nullptr;
    delete other;

    auto *item = new TItem();
    EXPECT_EQ(list.Add(item), 0);
    EXPECT_EQ(item->Owner, &list);
}

TEST(BaseElemList, ExtractRemoveAndDirectFreeKeepTheListConsistent)
{
    const int before = TItem::alive;
    {
        TPlainList list;
        Fill(list, {"a", "b", "c"});
        // Out-of-range indices give nullptr in both directions and do not raise.
        EXPECT_EQ(list.Item(-1), nullptr);
        EXPECT_EQ(list.Item(list.Count()), nullptr);
        EXPECT_EQ(list.Extract(-1), nullptr);
        EXPECT_EQ(list.Extract(3), nullptr);

        TItem stranger;
        EXPECT_FALSE(list.Remove(&stranger));

        TBaseElem *b = list.Extract(1);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Owner, nullptr);
        EXPECT_EQ(Idents(list), "a,c");
        delete b; // no owner: nothing to leave

        // Deleting a child that still has its owner takes it out of that list.
        delete list.Item(0);
        EXPECT_EQ(Idents(list), "c");

        TBaseElem *c = list.Item(0);
        EXPECT_TRUE(list.Remove(c));
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(c->Owner, nullptr);
        delete c; // Remove does not free
    }
    EXPECT_EQ(TItem::alive, before) << "the list frees what it owns";
}

TEST(BaseElemList, FindIndexUsesThePredicate)
{
    TPlainList list;
    Fill(list, {"a", "B", "b"});
    auto sameIdent = [](const TBaseElem *child, const QString &text) {
        return SameTextIgnoringAsciiCase(child->Ident, text);
    };
    // With case ignored, "B" at index 1 is the first match for "b". A null predicate finds
    // nothing.
    EXPECT_EQ(list.FindIndex(sameIdent, "b"), 1);
    EXPECT_EQ(list.FindIndex(sameIdent, "z"), -1);
    EXPECT_EQ(list.FindIndex(nullptr, "a"), -1);
}

TEST(BaseElemList, LoadingAddsToWhatIsThereAndSkipsForeignAndRefusedChildren)
{
    // Four children: b is accepted, other has a foreign tag and is skipped, ITEM matches its tag
    // with case ignored, and c is refused by its skip attribute.
    const auto doc = Parse("<list><item k='b'/><other k='x'/><ITEM k='a'/><item k='c' skip='1'/></list>");
    TKeyedList list;
    Fill(list, {"z", "y"});

    EXPECT_FALSE(list.LoadFromXML(nullptr));
    // A null element returns false before any sort, so the unsorted z,y stays as it was.
    EXPECT_EQ(Idents(list), "z,y") << "no element: untouched, not sorted";

    const int before = TItem::alive;
    EXPECT_TRUE(list.LoadFromXML(doc->Root()));
    EXPECT_EQ(Idents(list), "a,b,y,z");
    // Three TItems are made (b, a and c) and the refused c is freed, which leaves two more than
    // before.
    EXPECT_EQ(TItem::alive, before + 2) << "the refused child is freed again";

    EXPECT_TRUE(list.LoadFromXML(doc->Root()));
    // A second load adds duplicates instead of replacing, and the sort keeps both copies of each.
    EXPECT_EQ(Idents(list), "a,a,b,b,y,z");
}

TEST(BaseElemList, BaseListWithoutChildClassRaises)
{
    // A bare TBaseElemList has no child class, so AddNew raises.
    TBaseElemList list;
    try {
        list.AddNew();
        FAIL() << "expected an error";
    } catch (const ETessaly &e) {
        EXPECT_EQ(e.message(), "Unknown child class in TBaseElemList");
    }
}

TEST(BaseProject, LoadChecksRootNameIgnoringCaseAndClearsFirst)
{
    TRoot root;
    // "root" passes the check against "ROOT" because case is ignored, and the list is sorted after
    // loading.
    root.LoadFromXMLString("<root><list><item k='q'/><item k='p'/></list></root>");
    EXPECT_EQ(Idents(root.List), "p,q");

    root.LoadFromXMLString("<other><list><item k='q'/></list></other>");
    // The root is cleared before its name is checked, so a refused document still empties it.
    EXPECT_EQ(root.List.Count(), 0) << "a refused document leaves the root empty";

    root.LoadFromXMLString("<ROOT><list><item k='m'/></list></ROOT>");
    EXPECT_EQ(Idents(root.List), "m");
}

TEST(BaseProject, MissingFileLeavesTheRootEmptyWithoutError)
{
    QTemporaryDir dir;
    TRoot root;
    root.LoadFromXMLString("<ROOT><list><item k='m'/></list></ROOT>");
    const QString missing = dir.filePath("none.xml");
    // A missing file raises nothing: the list is cleared and FileName takes the given path.
    EXPECT_NO_THROW(root.LoadFromFile(missing));
    EXPECT_EQ(root.List.Count(), 0);
    EXPECT_EQ(root.FileName, missing);
}

TEST(BaseProject, SyntaxErrorInAFileNamesTheFileAndLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.xml");
    testsupport::writeAll(path, "<ROOT>\n<list>\n<item k='a'>\n</list>\n</ROOT>\n");
    TRoot root;
    try {
        root.LoadFromFile(path);
        FAIL() << "expected an error";
    } catch (const EXmlError &e) {
        EXPECT_TRUE(e.message().startsWith(QDir::toNativeSeparators(path) + u':')) << e.what();
        EXPECT_EQ(e.Kind(), TXmlErrorKind::Syntax);
        EXPECT_EQ(e.Line(), 4) << e.what();
    }
    EXPECT_THROW(root.LoadFromXMLString("<ROOT><list></ROOT>"), EXmlError);
}

TEST(BaseProject, SaveWritesContentDirectlyBelowTheRootAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.xml");
    TRoot root;
    Fill(root.List, {"b", "a"});
    root.SaveToFile(path);
    // Saving sorts the list in the object itself, not only in the file.
    EXPECT_EQ(Idents(root.List), "a,b") << "saving sorts in place";

    TSimpleXml doc;
    doc.LoadFromFile(path);
    EXPECT_EQ(doc.Root()->Name(), "ROOT");
    ASSERT_EQ(doc.Root()->ChildCount(), 1);
    EXPECT_EQ(doc.Root()->Child(0)->Name(), "list");
    EXPECT_EQ(doc.Root()->Child(0)->ChildCount(), 2);

    TRoot again;
    again.LoadFromFile(path);
    EXPECT_EQ(Idents(again.List), "a,b");
    // After loading, FileName holds the absolute path.
    EXPECT_EQ(again.FileName, QFileInfo(path).absoluteFilePath());
}
