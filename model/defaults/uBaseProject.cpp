/*
 * Implements a tree of nodes that read and write themselves as XML elements. A TBaseElemList owns
 * the nodes in Children: Add adopts a child whose tag matches the list's ChildClass, each child's
 * destructor takes it back out of its owning list, and Clear frees children from the end. Loading
 * makes one child per matching XML element through AddNew and sorts once all are in; saving sorts
 * first and then writes the list's element followed by each child. TBaseProject ties a root node
 * to FileName, clears itself before loading, and only loads a document whose root element carries
 * its own tag.
 */
#include "uBaseProject.h"

#include "SimpleXml.h"
#include "TessalyError.h"
#include "uHelpers.h"

#include <QDir>
#include <QFileInfo>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

// ---------------------------------------------------------------------------

TBaseElem::TBaseElem(TBaseElem *owner) : Owner(owner)
{
}

TBaseElem::~TBaseElem()
{
    // Only an owner that is a list holds the node in Children, so only then is it unlinked; Remove
    // simply returns false if the node was already extracted.
    if (auto *list = dynamic_cast<TBaseElemList *>(Owner)) {
        try {
            list->Remove(this);
        } catch (...) {
            // A node being freed must not fail its owner.
        }
    }
}

bool TBaseElem::LoadFromXML(const TSimpleXmlElem *elem)
{
    // The base reads nothing and only reports whether there was an element, so overrides can call
    // it first as their null check.
    return elem != nullptr;
}

TSimpleXmlElem *TBaseElem::SaveToXML(TSimpleXmlElem *parent)
{
    // The element is named by the virtual GetTagName, so a subclass's tag is written; parent must
    // not be null.
    return parent->AddChild(GetTagName());
}

QString TBaseElem::ClassName() const
{
    const char *raw = typeid(*this).name();
    int status = 0;
    // On failure __cxa_demangle returns null with a nonzero status, and the mangled name is shown
    // instead; free accepts the null.
    char *demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : raw);
    std::free(demangled);
    return name;
}

// ---------------------------------------------------------------------------

TBaseElemList::TBaseElemList(TBaseElem *owner) : TBaseElem(owner)
{
}

TBaseElemList::~TBaseElemList()
{
    TBaseElemList::Clear();
}

void TBaseElemList::Clear()
{
    TBaseElem::Clear();
    // Each child removes itself from the array when freed.
    while (!Children.isEmpty()) {
        // The child's destructor calls Remove, which finds it by IndexOf and takes it out; if its
        // Owner had been changed and it stayed, it is dropped here, so every pass shortens the
        // array.
        TBaseElem *child = Children.last();
        delete child;
        if (!Children.isEmpty() && Children.last() == child)
            Children.removeLast();
    }
    Children.clear();
}

QString TBaseElemList::GetItemKey(int) const
{
    // Without an override every key is empty, so CompareItems gives 0 for any pair.
    return {};
}

int TBaseElemList::CompareItems(int i, int j) const
{
    return CompareTextIgnoringAsciiCase(GetItemKey(i), GetItemKey(j));
}

const TBaseElemClass &TBaseElemList::ChildClass() const
{
    throw ETessaly(QStringLiteral("Unknown child class in ") + ClassName());
}

TBaseElem *TBaseElemList::AddNew()
{
    TBaseElem *child = ChildClass().Create(this);
    if (Add(child) < 0) {
        // Only a class whose instances answer another tag than the class does.
        child->Owner = nullptr;
        delete child;
        return nullptr;
    }
    return child;
}

int TBaseElemList::Add(TBaseElem *child)
{
    if (!child)
        return -1;
    // Tags are compared ignoring ASCII case, so a child answering "Map" is accepted by a list
    // whose child tag is "map".
    if (!SameTextIgnoringAsciiCase(ChildClass().TagName(), child->GetTagName()))
        return -1;
    Children.append(child);
    child->Owner = this;
    // The index is that of the append; a later Sort can move the child.
    return int(Children.size() - 1);
}

void TBaseElemList::Sort()
{
    if (Count() < 2)
        return;
    QuickSort(0, Count() - 1);
}

TBaseElem *TBaseElemList::Item(int i) const
{
    return i >= 0 && i < Count() ? Children.at(i) : nullptr;
}

void TBaseElemList::Exchange(int i, int j)
{
    // Indices are not checked here; QuickSort passes only indices within its low..high range.
    Children.swapItemsAt(i, j);
}

int TBaseElemList::FindIndex(TPredicate predicate, const QString &text) const
{
    if (!predicate)
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (predicate(Children.at(i), text))
            return i;
    return -1;
}

int TBaseElemList::IndexOf(const TBaseElem *child) const
{
    for (int i = 0; i < Count(); ++i)
        if (Children.at(i) == child)
            return i;
    return -1;
}

TBaseElem *TBaseElemList::Extract(int i)
{
    if (i < 0 || i >= Count())
        return nullptr;
    // takeAt shifts later children down by one, so indices above i taken earlier are off by one
    // afterwards.
    TBaseElem *child = Children.takeAt(i);
    child->Owner = nullptr;
    return child;
}

bool TBaseElemList::Remove(TBaseElem *child)
{
    const int i = IndexOf(child);
    if (i < 0)
        return false;
    // Extract also clears the child's Owner, so its destructor, if run later, does not search this
    // list again.
    Extract(i);
    return true;
}

// The classic index quicksort that follows its pivot by index. It is not
// stable, and callers see its order of equal keys (lists without a key are
// still passed through it), so it must stay exactly this.
void TBaseElemList::QuickSort(int low, int high)
{
    int l = low;
    int i;
    do {
        i = l;
        int j = high;
        // The pivot is tracked by index because CompareItems reads items by position; when an
        // exchange moves the pivot item, p follows it. For low 0 and high 4, p is 2; if i stops at
        // 2 and j at 4, they swap and p becomes 4.
        int p = (l + high) >> 1;
        do {
            while (CompareItems(i, p) < 0)
                ++i;
            while (CompareItems(j, p) > 0)
                --j;
            if (i <= j) {
                Exchange(i, j);
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurses into the left part and loops on the right one, so only left parts add to the
        // recursion depth.
        if (l < j)
            QuickSort(l, j);
        l = i;
    } while (i < high);
}

bool TBaseElemList::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    const QString tag = ChildClass().TagName();
    for (int k = 0; k < elem->ChildCount(); ++k) {
        const TSimpleXmlElem *childElem = elem->Child(k);
        if (!SameTextIgnoringAsciiCase(childElem->Name(), tag))
            continue;
        TBaseElem *child = AddNew();
        // A child that fails to load is freed, and its destructor takes it back out of Children;
        // AddNew returns nullptr only when the new child's tag differs from ChildClass's.
        if (child && !child->LoadFromXML(childElem))
            delete child;
    }
    // Sorted once all children are in, so the file's order does not decide the order in memory.
    Sort();
    return true;
}

TSimpleXmlElem *TBaseElemList::SaveToXML(TSimpleXmlElem *parent)
{
    // Sorting before writing puts the file in key order even for children added since loading.
    Sort();
    TSimpleXmlElem *own = TBaseElem::SaveToXML(parent);
    // std::as_const keeps the range-for from detaching the implicitly shared list.
    for (TBaseElem *child : std::as_const(Children))
        child->SaveToXML(own);
    return own;
}

// ---------------------------------------------------------------------------

TBaseProject::TBaseProject(const QString &fileName) : TBaseElem(nullptr), FileName(fileName)
{
}

void TBaseProject::LoadDocumentRoot(const TSimpleXmlElem *root)
{
    if (root && SameTextIgnoringAsciiCase(root->Name(), GetTagName()))
        LoadFromXML(root);
}

void TBaseProject::LoadFromFile(const QString &fileName)
{
    // Cleared first, so a file that is missing or fails to parse leaves an empty project rather
    // than the old content.
    Clear();
    if (!fileName.isEmpty())
        FileName = fileName;
    QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.exists() || !info.isFile())
        return;
    // Kept absolute, so later saves and messages do not depend on the current directory.
    FileName = info.absoluteFilePath();
    TSimpleXml doc;
    try {
        doc.LoadFromFile(FileName);
    } catch (const EXmlError &e) {
        // The document class names the line; the reader needs the file too.
        throw EXmlError(e.Kind(), QDir::toNativeSeparators(FileName) + QStringLiteral(": ") + e.message(), e.Line(),
                        e.Column());
    }
    LoadDocumentRoot(doc.Root());
}

void TBaseProject::LoadFromXMLString(const QString &text)
{
    Clear();
    // With no file name, FileName becomes the current directory path; otherwise it is made
    // absolute.
    FileName = FileName.isEmpty() ? QDir::currentPath() : QFileInfo(FileName).absoluteFilePath();
    TSimpleXml doc;
    // Unlike LoadFromFile, a syntax error here propagates as thrown, with no file name added.
    doc.LoadFromString(text);
    LoadDocumentRoot(doc.Root());
}

void TBaseProject::SaveToFile(const QString &fileName)
{
    if (!fileName.isEmpty())
        FileName = fileName;
    TSimpleXml doc;
    // The document root takes the project's tag, which LoadDocumentRoot checks when the file is
    // read back.
    doc.Root()->SetName(GetTagName());
    SaveToXML(doc.Root());
    doc.SaveToFile(FileName);
}
