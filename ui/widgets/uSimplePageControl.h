#pragma once

// A container with several pages of which exactly one is visible, like a
// tab widget without tabs: code switches the pages. Pages are TSimpleSheet
// widgets; a sheet joins a control when created with it or given to it.
//
//   auto *pages = new TSimplePageControl(parent);
//   auto *project = new TSimpleSheet(pages);   // hidden until activated
//   pages->SetActivePage(project);
//
// Handlers are plain functions (OnChange, OnShow, OnHide); an exception a
// page's OnShow or OnHide raises is shown to the user and does not stop the
// switch. Ctrl+Tab and Ctrl+Shift+Tab step through the pages while the
// focus is inside the control; a control on a hidden page that takes the
// focus brings its page forward.

#include "TessalyError.h"

#include <QList>
#include <QWidget>

#include <functional>

class QStackedLayout;
class TSimpleSheet;

// A position outside a list.
class EListError : public ETessaly
{
public:
    using ETessaly::ETessaly;
};

class TSimplePageControl : public QWidget
{
    Q_OBJECT

public:
    explicit TSimplePageControl(QWidget *parent = nullptr);
    ~TSimplePageControl() override;

    TSimpleSheet *ActivePage() const { return m_active; }
    // Switches pages; a page of another control is ignored.
    void SetActivePage(TSimpleSheet *page);
    // Index of the active page, 0 when there is none.
    int ActivePageIndex() const;
    // Activates the page at the index (none outside the list); ignored while
    // a switch is under way.
    void SetActivePageIndex(int index);

    int PageCount() const { return int(m_pages.size()); }
    TSimpleSheet *Page(int index) const { return m_pages.value(index); }

    // The next or previous page in list order, wrapping; from a page not in
    // the list the first (forward) or last page; nullptr without pages.
    TSimpleSheet *FindNextPage(TSimpleSheet *page, bool forward) const;
    // Activates the next or previous page and runs OnChange, when it is not
    // the active page already.
    void SelectNextPage(bool forward);

    std::function<void()> OnChange;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TSimpleSheet;
    void InsertPage(TSimpleSheet *page);
    void RemovePage(TSimpleSheet *page);
    void MovePage(TSimpleSheet *page, int index);
    void Switch(TSimpleSheet *page);
    // Runs a layout change without page handlers, then shows the active page only.
    template <class F>
    void Quietly(F change);
    void FocusChanged(QWidget *now);

    QStackedLayout *m_stack;
    QList<TSimpleSheet *> m_pages;
    TSimpleSheet *m_active = nullptr;
    bool m_changing = false;
    bool m_quiet = false;
};

class TSimpleSheet : public QWidget
{
    Q_OBJECT

public:
    explicit TSimpleSheet(TSimplePageControl *control = nullptr);
    ~TSimpleSheet() override;

    TSimplePageControl *PageControl() const { return m_control; }
    // Leaves the old control (whose next page becomes active) and joins the
    // end of the new one's list.
    void SetPageControl(TSimplePageControl *control);

    // Position in the control's list; -1 without a control.
    int PageIndex() const;
    // Moves the page; raises EListError for an index outside the list.
    void SetPageIndex(int index);

    std::function<void()> OnShow;
    std::function<void()> OnHide;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class TSimplePageControl;
    void Run(const std::function<void()> &handler);

    TSimplePageControl *m_control = nullptr;
};
