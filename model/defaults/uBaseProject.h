#pragma once

// A small tree of objects that persist themselves as XML elements. The
// defaults database is built on it.

#include <QList>
#include <QString>

class TSimpleXmlElem;

class TBaseElem;

// What the tree needs to know of a node class without having an instance:
// its XML tag and how to make one.
struct TBaseElemClass
{
    QString (*TagName)();
    TBaseElem *(*Create)(TBaseElem *owner);
};

template <class T>
const TBaseElemClass &ClassOf()
{
    static const TBaseElemClass cls{&T::ClassTagName, [](TBaseElem *owner) -> TBaseElem * { return new T(owner); }};
    return cls;
}

class TBaseElem
{
public:
    // The node starts in its cleared state. It is not put into the owner's
    // list: that is the list's Add/AddNew.
    explicit TBaseElem(TBaseElem *owner = nullptr);
    // Leaves the owning list, if any, so freeing a child directly is safe.
    virtual ~TBaseElem();

    TBaseElem(const TBaseElem &) = delete;
    TBaseElem &operator=(const TBaseElem &) = delete;

    virtual bool LoadFromXML(const TSimpleXmlElem *elem);
    // Adds this node's own element (named GetTagName) under the parent and returns it.
    virtual TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent);
    static QString ClassTagName() { return {}; }
    virtual QString GetTagName() const { return ClassTagName(); }
    virtual void Clear() {}

    // Class name for messages.
    QString ClassName() const;

    TBaseElem *Owner = nullptr;
    QString Ident;
};

using TABaseElem = QList<TBaseElem *>;

// Owns children of one class and keeps them sorted by a key.
class TBaseElemList : public TBaseElem
{
public:
    using TPredicate = bool (*)(const TBaseElem *child, const QString &text);

    explicit TBaseElemList(TBaseElem *owner = nullptr);
    ~TBaseElemList() override;

    bool LoadFromXML(const TSimpleXmlElem *elem) override;
    TSimpleXmlElem *SaveToXML(TSimpleXmlElem *parent) override;
    void Clear() override;

    virtual QString GetItemKey(int index) const;
    virtual int CompareItems(int i, int j) const;
    // The base has no child class and raises.
    virtual const TBaseElemClass &ChildClass() const;
    virtual TBaseElem *AddNew();
    // Appends a child of the list's child tag and adopts it; -1 (and nothing
    // changes) for no child or a child of another tag.
    virtual int Add(TBaseElem *child);
    virtual void Sort();

    int Count() const { return Children.size(); }
    TBaseElem *Item(int i) const;
    void Exchange(int i, int j);
    int FindIndex(TPredicate predicate, const QString &text) const;
    int IndexOf(const TBaseElem *child) const;
    // Takes child i out without freeing it; its owner becomes nothing.
    TBaseElem *Extract(int i);
    bool Remove(TBaseElem *child);
    void QuickSort(int low, int high);

    TABaseElem Children;
};

// A root bound to a file; loading checks the name of the document's root.
class TBaseProject : public TBaseElem
{
public:
    explicit TBaseProject(const QString &fileName = QString());

    // A missing file or a root of another name leaves the node cleared;
    // XML syntax errors raise EXmlError (from a file: with its name and line).
    virtual void LoadFromFile(const QString &fileName);
    virtual void LoadFromXMLString(const QString &text);
    virtual void SaveToFile(const QString &fileName);

    QString FileName;

private:
    void LoadDocumentRoot(const TSimpleXmlElem *root);
};
