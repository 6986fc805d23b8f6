// The tab-less page control: which page becomes active when pages are
// switched, moved, removed or given away, the keys and the focus that
// switch pages, and page handlers that fail without stopping a switch.

#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "uSimplePageControl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window with a page control of named pages, each holding an edit; the
// pages log their OnShow and OnHide.
class PageControl : public ::testing::Test
{
protected:
    // Builds the window before each test: the outside edit first, then the control, both in one
    // vertical layout, and four pages A, B, C and D at indices 0 to 3. The wrapping and index
    // checks below rely on that order.
    void SetUp() override
    {
        window.resize(320, 200);
        auto *layout = new QVBoxLayout(&window);
        // A focus target outside the control, used to show that Ctrl+Tab there does not switch
        // pages.
        outside = new QLineEdit(&window);
        outside->setObjectName(QStringLiteral("outside"));
        layout->addWidget(outside);
        pages = new TSimplePageControl(&window);
        layout->addWidget(pages);
        for (const char *name : {"A", "B", "C", "D"})
            AddPage(QLatin1String(name));
    }

    TSimpleSheet *AddPage(const QString &name, TSimplePageControl *control = nullptr)
    {
        // With no control given, the page joins `pages`; passing another control yields a page
        // that is foreign to `pages`.
        auto *page = new TSimpleSheet(control ? control : pages);
        page->setObjectName(name);
        auto *edit = new QLineEdit(page);
        // Each edit is named "ed" plus its page's name, so a focus check can tell from the focus
        // widget alone which page holds the focus.
        edit->setObjectName(QStringLiteral("ed") + name);
        (new QVBoxLayout(page))->addWidget(edit);
        // The handlers append to the fixture's log, so a test can compare the exact order of show
        // and hide calls, e.g. {"show B", "show D", "hide B"}.
        page->OnShow = [this, page] { log << QStringLiteral("show ") + page->objectName(); };
        page->OnHide = [this, page] { log << QStringLiteral("hide ") + page->objectName(); };
        return page;
    }

    // Finds a page by name among all the control's descendants, so it answers nullptr once that
    // page is deleted or given away.
    TSimpleSheet *P(const char *name) const { return pages->findChild<TSimpleSheet *>(QLatin1String(name)); }
    QStringList Names() const
    {
        QStringList names;
        // Walks the pages in the control's own index order, so a move or a removal shows up as a
        // changed list.
        for (int i = 0; i < pages->PageCount(); ++i)
            names << pages->Page(i)->objectName();
        return names;
    }
    // Answers "none" when no page is active, so every check compares strings.
    QString Active() const { return pages->ActivePage() ? pages->ActivePage()->objectName() : QStringLiteral("none"); }
    // Exactly the active page is visible.
    void ExpectOnlyActiveVisible() const
    {
        // Uses isHidden rather than isVisible, because isVisible is false for every page until the
        // window is shown.
        for (int i = 0; i < pages->PageCount(); ++i)
            EXPECT_EQ(!pages->Page(i)->isHidden(), pages->Page(i) == pages->ActivePage())
                << pages->Page(i)->objectName().toStdString();
    }
    void ShowWindow()
    {
        window.show();
        // Key clicks and focus changes reach only an active window, so the tests that use them
        // call this first.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Members are destroyed in reverse order of declaration, which keeps log alive through the
    // window's destructor.
    QStringList log; // before the window: its pages log while it is destroyed
    QWidget window;
    QLineEdit *outside = nullptr;
    // A child of window, so window's destructor deletes it; a test that deletes it first sets this
    // to nullptr.
    TSimplePageControl *pages = nullptr;
};

TEST_F(PageControl, SwitchingShowsOnePageAndRunsItsHandlers)
{
    ShowWindow();
    EXPECT_EQ(Active(), QStringLiteral("none")) << "a new page is hidden";
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    ExpectOnlyActiveVisible();

    pages->SetActivePage(P("B"));
    // Activating the page that is already active runs no handler, so B appears once in the log.
    pages->SetActivePage(P("B"));
    // A switch runs the new page's OnShow before the old page's OnHide, hence "show D" ahead of
    // "hide B".
    pages->SetActivePage(P("D"));
    EXPECT_EQ(log, (QStringList{QStringLiteral("show B"), QStringLiteral("show D"), QStringLiteral("hide B")}));
    EXPECT_EQ(pages->ActivePageIndex(), 3);
    ExpectOnlyActiveVisible();
    // Flushes the pending layout request, so the page's geometry is final before it is compared.
    QCoreApplication::sendPostedEvents(); // the layout
    EXPECT_EQ(P("D")->geometry(), pages->rect()) << "the page fills the control";

    // A page of another control is ignored; an index outside the list
    // activates none.
    TSimplePageControl other;
    TSimpleSheet *foreign = AddPage(QStringLiteral("X"), &other);
    // `foreign` belongs to `other`, so this request leaves D active; `foreign` is deleted with
    // `other` at the end of the test.
    pages->SetActivePage(foreign);
    EXPECT_EQ(Active(), QStringLiteral("D"));
    pages->SetActivePageIndex(1);
    EXPECT_EQ(Active(), QStringLiteral("B"));
    // Index 7 is past the last index, 3, so afterwards no page is active and all four are hidden.
    pages->SetActivePageIndex(7);
    EXPECT_EQ(Active(), QStringLiteral("none"));
    ExpectOnlyActiveVisible();

    // While a switch is under way a request by index is ignored.
    P("C")->OnShow = [this] { pages->SetActivePageIndex(0); };
    // C's OnShow asks for index 0 while the switch to C is still running; the checks expect C to
    // stay active and alone visible.
    pages->SetActivePage(P("C"));
    EXPECT_EQ(Active(), QStringLiteral("C"));
    ExpectOnlyActiveVisible();
}

TEST_F(PageControl, FindNextPageWrapsAndSelectNextPageRunsOnChange)
{
    const struct
    {
        const char *from; // nullptr: a page not in the list
        bool forward;
        const char *next;
    } cases[] = {{"A", true, "B"},  {"D", true, "A"},     {"A", false, "D"},
                 {"C", false, "B"}, {nullptr, true, "A"}, {nullptr, false, "D"}};
    // From a page in the list, the search steps one index and wraps at either end (D forward gives
    // A, A backward gives D). From nullptr it starts at the first page going forward and at the
    // last page going backward.
    for (const auto &c : cases)
        EXPECT_EQ(pages->FindNextPage(c.from ? P(c.from) : nullptr, c.forward), P(c.next))
            << (c.from ? c.from : "none") << (c.forward ? " forward" : " backward");
    // A control with no pages has no next page at all.
    EXPECT_EQ(TSimplePageControl().FindNextPage(nullptr, true), nullptr);

    int changes = 0;
    pages->OnChange = [&] { ++changes; };
    pages->SetActivePage(P("D"));
    // Forward from D wraps to A, then backward from A wraps to D: two switches, so OnChange runs
    // twice.
    pages->SelectNextPage(true);
    EXPECT_EQ(Active(), QStringLiteral("A"));
    pages->SelectNextPage(false);
    EXPECT_EQ(Active(), QStringLiteral("D"));
    EXPECT_EQ(changes, 2);

    // With one page there is no other to select.
    TSimplePageControl single;
    // `only` is declared after `single`, so it is destroyed first and leaves its control before
    // the control goes; in the other order the control would delete a stack object.
    TSimpleSheet only(&single);
    single.SetActivePage(&only);
    int singleChanges = 0;
    single.OnChange = [&] { ++singleChanges; };
    // The only page is already active, so no switch happens and OnChange does not run.
    single.SelectNextPage(true);
    EXPECT_EQ(singleChanges, 0);
}

TEST_F(PageControl, RemovingAPageActivatesThePageAfterIt)
{
    const struct
    {
        const char *name;
        const char *active;  // before
        const char *removed; // destroyed
        const char *expected;
    } cases[] = {
        {"active page", "B", "B", "C"},
        {"inactive page", "A", "C", "D"},
        {"last page wraps", "A", "D", "A"},
        {"active last page wraps", "D", "D", "A"},
    };
    // Each case starts from the same four pages in order A to D, with the case's page active.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting a page takes it out of the list and shifts the rest down, so deleting index 0
        // until the count reaches zero empties the control.
        while (pages->PageCount())
            delete pages->Page(0);
        for (const char *name : {"A", "B", "C", "D"})
            AddPage(QLatin1String(name));
        pages->SetActivePage(P(c.active));
        // Deleting the page is enough to remove it. With A active, deleting C makes D active, and
        // deleting D, the last page, wraps to A.
        delete P(c.removed);
        EXPECT_EQ(Active(), QLatin1String(c.expected));
        EXPECT_FALSE(Names().contains(QLatin1String(c.removed)));
        ExpectOnlyActiveVisible();
    }
    while (pages->PageCount() > 1)
        delete pages->Page(0);
    // Removing the very last page leaves nothing to activate.
    delete pages->Page(0);
    EXPECT_EQ(Active(), QStringLiteral("none"));
}

TEST_F(PageControl, PageIndexMovesAPageOrRaises)
{
    // Moving A from index 0 to 2 shifts B and C down one place, giving B, C, A, D.
    P("A")->SetPageIndex(2);
    EXPECT_EQ(Names(),
              (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("D")}));
    EXPECT_EQ(P("A")->PageIndex(), 2);

    // With four pages the valid indices are 0 to 3. So 4, 9 and -1 must each throw EListError,
    // whose message names the bad value and a range ending at PageCount minus one.
    for (int bad : {4, 9, -1}) {
        try {
            P("B")->SetPageIndex(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const EListError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("%1 is an invalid PageIndex value.  PageIndex must be between 0 and 3").arg(bad));
        }
    }
    EXPECT_EQ(P("B")->PageIndex(), 0) << "a refused move leaves the page where it was";
    TSimpleSheet loose;
    // A page with no control has index -1.
    EXPECT_EQ(loose.PageIndex(), -1);
    loose.SetPageIndex(5); // without a control nothing happens
}

TEST_F(PageControl, PageGivenToAnotherControlLeavesTheOldOne)
{
    TSimplePageControl other;
    pages->SetActivePage(P("B"));
    TSimpleSheet *b = P("B");
    // Giving B away takes it out of `pages`, and because B was active, C, the page after it,
    // becomes active. In `other`, B is a page but is not active and stays hidden.
    b->SetPageControl(&other);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(Active(), QStringLiteral("C"));
    EXPECT_EQ(other.PageCount(), 1);
    EXPECT_EQ(b->parentWidget(), &other);
    EXPECT_EQ(other.ActivePage(), nullptr);
    EXPECT_FALSE(b->isVisibleTo(&other));
    // The control goes first; its pages go with it without coming back to it.
    delete pages;
    // Deleting the control also deleted A, C and D; clearing the pointer keeps the fixture from
    // holding a dangling one, and `other` still holds only B.
    pages = nullptr;
    EXPECT_EQ(other.PageCount(), 1);
}

TEST_F(PageControl, CtrlTabStepsThroughThePagesFromInside)
{
    ShowWindow();
    pages->SetActivePage(P("A"));
    // The key clicks start from the focus inside A, since only keys from within the control switch
    // pages.
    P("A")->findChild<QLineEdit *>()->setFocus();
    int changes = 0;
    pages->OnChange = [&] { ++changes; };
    // Ctrl+Tab steps forward; Ctrl+Shift with either Backtab or Tab steps backward. Both ends wrap
    // (A back to D, D on to A), and each of the six steps counts as one change.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *active;
    } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, "B"},
                 {Qt::Key_Tab, Qt::ControlModifier, "C"},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "B"},
                 {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, "A"},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "D"},
                 {Qt::Key_Tab, Qt::ControlModifier, "A"}};
    for (const auto &s : steps) {
        // Each key goes to whatever has the focus, which after every step is the new page's edit.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, s.key, s.modifiers);
        EXPECT_EQ(Active(), QLatin1String(s.active));
        // Selecting a page puts the focus on its first control.
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ed") + QLatin1String(s.active));
    }
    EXPECT_EQ(changes, 6);

    // Outside the control Ctrl+Tab is not the control's.
    outside->setFocus();
    QTest::keyClick(outside, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Active(), QStringLiteral("A"));
}

TEST_F(PageControl, FocusMovedIntoAHiddenPageShowsIt)
{
    ShowWindow();
    pages->SetActivePage(P("A"));
    // C is hidden while A is active; giving C's edit the focus is expected to switch to C and to
    // leave the focus there.
    P("C")->findChild<QLineEdit *>()->setFocus();
    EXPECT_EQ(Active(), QStringLiteral("C"));
    ExpectOnlyActiveVisible();
    EXPECT_TRUE(P("C")->findChild<QLineEdit *>()->hasFocus());
}

TEST_F(PageControl, FailingPageHandlerIsReportedAndTheSwitchCompletes)
{
    ShowWindow();
    pages->SetActivePage(P("A"));
    // Both handlers throw, one an ETessaly and one a std::runtime_error. Each message is expected
    // with an OK button, in the order the handlers run: B's OnShow before A's OnHide.
    P("B")->OnShow = [] { throw ETessaly(QStringLiteral("The diagram could not be drawn.")); };
    P("A")->OnHide = [] { throw std::runtime_error("hide failed"); };
    ScriptedPrompter prompts;
    prompts.ExpectMessage(QStringLiteral("The diagram could not be drawn."), mbOK)
        .ExpectMessage(QStringLiteral("hide failed"), mbOK);
    pages->SetActivePage(P("B"));
    EXPECT_EQ(Active(), QStringLiteral("B"));
    ExpectOnlyActiveVisible();
    EXPECT_TRUE(prompts.Done());
}

TEST_F(PageControl, FocusKeptInTheOldPageStopsTheSwitch)
{
    ShowWindow();
    pages->SetActivePage(P("A"));
    auto *edit = P("A")->findChild<QLineEdit *>();
    edit->setFocus();
    // A control that refuses to lose the focus (its value is refused).
    struct Refuse : QObject
    {
        QLineEdit *edit;
        // On FocusOut the filter hands the focus straight back to the edit. Qt::DirectConnection
        // makes invokeMethod run the lambda at once, inside the focus change, and returning false
        // still lets the edit handle the event.
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == edit && e->type() == QEvent::FocusOut)
                QMetaObject::invokeMethod(
                    edit, [this] { edit->setFocus(); }, Qt::DirectConnection);
            return false;
        }
    } refuse;
    refuse.edit = edit;
    edit->installEventFilter(&refuse);
    // With the focus held inside A, the switch is expected not to happen.
    pages->SetActivePage(P("B"));
    EXPECT_EQ(Active(), QStringLiteral("A"));
    EXPECT_TRUE(edit->hasFocus());
    edit->removeEventFilter(&refuse);
    // Without the filter, the same request switches to B.
    pages->SetActivePage(P("B"));
    EXPECT_EQ(Active(), QStringLiteral("B"));
    uitest::Screenshot(&window, QStringLiteral("page-control"));
}

} // namespace
