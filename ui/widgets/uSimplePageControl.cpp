/*
 * Keeps a list of sheets in a stacked layout, shows only the active one and moves the focus along
 * when it switches. Sheets join and leave through InsertPage and RemovePage, called from their
 * constructor, destructor and SetPageControl, and each side clears the other's back pointer when
 * it goes. Switch does the visible change: the focus leaves the old page, the new page is shown,
 * the old one hidden, and only then is the stacked layout brought in line inside Quietly, so the
 * layout's own reshuffling runs no OnShow or OnHide. A hook on the application's focus changes
 * activates a hidden page as soon as one of its controls takes the focus.
 */
#include "uSimplePageControl.h"

#include "Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStackedLayout>

namespace {

bool Contains(const QWidget *outer, const QWidget *inner)
{
    // True for the widget itself or any descendant, false for null, so a window with no focus
    // widget counts as outside.
    return inner && (outer == inner || outer->isAncestorOf(inner));
}

// The first control of the page in tab order.
void SelectFirstControl(QWidget *page)
{
    // Walks the focus chain from the page round to itself and takes the first descendant that
    // accepts Tab focus, is enabled and would be visible with the page.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace

TSimplePageControl::TSimplePageControl(QWidget *parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    resize(289, 193);
    // The hook needs a widget application; under a plain core application pages never activate on
    // their own.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { FocusChanged(now); });
}

TSimplePageControl::~TSimplePageControl()
{
    // The pages go with the widget; they must not come back to a control
    // that is half gone.
    for (TSimpleSheet *page : std::as_const(m_pages))
        page->m_control = nullptr;
    m_pages.clear();
    m_active = nullptr;
}

template <class F>
void TSimplePageControl::Quietly(F change)
{
    // While m_quiet is set, TSimpleSheet::Run skips OnShow and OnHide; the rollback restores the
    // earlier value, so nested calls stay quiet until the outermost returns.
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    change();
    // QStackedLayout shows a page of its own choosing when pages come and go.
    for (TSimpleSheet *page : std::as_const(m_pages))
        page->setVisible(page == m_active);
}

void TSimplePageControl::SetActivePage(TSimpleSheet *page)
{
    // A null page passes and clears the active page; a sheet of another control, or of none, is
    // ignored.
    if (page && page->m_control != this)
        return;
    Switch(page);
}

void TSimplePageControl::Switch(TSimpleSheet *page)
{
    if (page == m_active)
        return;
    // While set, SetActivePageIndex ignores calls, such as one from a page's OnShow or OnHide
    // during this switch.
    const QScopedValueRollback<bool> changing(m_changing, true);
    QWidget *form = window();
    TSimpleSheet *old = m_active;

    // The focus leaves the old page first; a control that keeps it (its
    // value refused) stops the switch.
    if (old && Contains(old, form->focusWidget())) {
        old->setFocus();
    }
    if (page) {
        // This runs outside Quietly, so showing the page runs its OnShow through showEvent.
        page->raise();
        page->show();
        // The focus follows to the new page only when it did land on the old page; a disabled new
        // page cannot take it, so the control itself holds it.
        if (old && form->focusWidget() == old) {
            if (page->isEnabled())
                page->setFocus();
            else
                setFocus();
        }
    }
    // Hiding the old page runs its OnHide.
    if (old)
        old->hide();
    m_active = page;
    // When the focus landed on the page widget itself it passes to the page's first Tab control;
    // without one the page keeps it.
    if (page && form->focusWidget() == page)
        SelectFirstControl(page);
    // The layout is switched last and quietly because setCurrentWidget shows and hides pages
    // itself; Quietly then leaves only m_active visible.
    Quietly([&] {
        if (page)
            m_stack->setCurrentWidget(page);
    });
}

int TSimplePageControl::ActivePageIndex() const
{
    // The answer is 0 both with no active page and with the first page active.
    return m_active ? int(m_pages.indexOf(m_active)) : 0;
}

void TSimplePageControl::SetActivePageIndex(int index)
{
    // Page() gives nullptr outside the list, so an index out of range clears the active page.
    if (!m_changing)
        SetActivePage(Page(index));
}

TSimpleSheet *TSimplePageControl::FindNextPage(TSimpleSheet *page, bool forward) const
{
    if (m_pages.isEmpty())
        return nullptr;
    const qsizetype i = m_pages.indexOf(page);
    const qsizetype n = m_pages.size();
    if (i < 0)
        return forward ? m_pages.first() : m_pages.last();
    // Adding n - 1 steps back without going negative: with 3 pages, backward from 0 gives (0 + 2)
    // % 3 = 2, forward from 2 gives 0.
    return m_pages[(i + (forward ? 1 : n - 1)) % n];
}

void TSimplePageControl::SelectNextPage(bool forward)
{
    TSimpleSheet *page = FindNextPage(m_active, forward);
    // With a single page the next page is the active one, so nothing changes and OnChange does not
    // run.
    if (!page || page == m_active)
        return;
    SetActivePage(page);
    // OnChange runs only on this stepping; SetActivePage and a focus change do not run it.
    if (OnChange)
        OnChange();
}

void TSimplePageControl::keyPressEvent(QKeyEvent *event)
{
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Tab steps forward; Ctrl+Shift+Tab and Backtab step backward.
        SelectNextPage(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSimplePageControl::InsertPage(TSimpleSheet *page)
{
    // The page joins the end of both the list and the stack; Quietly keeps it hidden unless it is
    // the active page.
    m_pages.append(page);
    page->m_control = this;
    Quietly([&] { m_stack->addWidget(page); });
}

void TSimplePageControl::RemovePage(TSimpleSheet *page)
{
    // The next page is found while this page is still in the list; for the only page that is the
    // page itself, and the switch then clears the active page.
    TSimpleSheet *next = FindNextPage(page, true);
    m_pages.removeOne(page);
    // The page after it becomes active, whether or not the page was.
    Switch(next == page ? nullptr : next);
    if (m_active == page) // the focus would not leave it
        m_active = nullptr;
    // With m_control cleared the sheet's handlers no longer run and its destructor does not call
    // back here.
    page->m_control = nullptr;
    Quietly([&] { m_stack->removeWidget(page); });
}

void TSimplePageControl::MovePage(TSimpleSheet *page, int index)
{
    // Only the list order changes; the stack keeps its own order, and the control only ever
    // selects in it by widget.
    m_pages.move(m_pages.indexOf(page), index);
}

void TSimplePageControl::FocusChanged(QWidget *now)
{
    // The first page other than the active one that contains the newly focused widget becomes
    // active; a focus outside every page changes nothing.
    for (TSimpleSheet *page : std::as_const(m_pages))
        if (page != m_active && Contains(page, now)) {
            SetActivePage(page);
            return;
        }
}

// ---------------------------------------------------------------------------

TSimpleSheet::TSimpleSheet(TSimplePageControl *control) : QWidget(control)
{
    // A new sheet starts hidden so it does not appear over the active page.
    hide();
    if (control)
        control->InsertPage(this);
}

TSimpleSheet::~TSimpleSheet()
{
    // Leaving here lets the control switch to the next page while this sheet is still a whole
    // widget.
    if (m_control)
        m_control->RemovePage(this);
}

void TSimpleSheet::SetPageControl(TSimplePageControl *control)
{
    if (control == m_control)
        return;
    if (m_control)
        m_control->RemovePage(this);
    // Reparenting hides the sheet; with no control it becomes a widget without a parent.
    setParent(control);
    if (control)
        control->InsertPage(this);
}

int TSimpleSheet::PageIndex() const
{
    return m_control ? int(m_control->m_pages.indexOf(this)) : -1;
}

void TSimpleSheet::SetPageIndex(int index)
{
    if (!m_control)
        return;
    // With three pages indexes 0 to 2 are accepted; with no pages last is -1 and every index
    // raises.
    const int last = m_control->PageCount() - 1;
    if (index < 0 || index > last)
        throw EListError(QStringLiteral("%1 is an invalid PageIndex value.  PageIndex must be between 0 and %2")
                             .arg(index)
                             .arg(last));
    m_control->MovePage(this, index);
}

void TSimpleSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The handler runs only while the sheet belongs to a control and that control is not in a
    // quiet change.
    Run(OnShow);
}

void TSimpleSheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Run(OnHide);
}

void TSimpleSheet::Run(const std::function<void()> &handler)
{
    if (!handler || !m_control || m_control->m_quiet)
        return;
    // Only std::exception is caught and shown; any other exception passes on to the caller.
    try {
        handler();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}
