#pragma once

// The registry of element and table-row classes by type name (the XML tag
// and the key in the defaults database). The table of expected classes is
// fixed here; each class fills in its factory when its unit registers it,
// and only registered classes are found by tag.
//
// Registration is an explicit call from the unit's own register function:
// static registrars in a static library are dropped by the linker when
// nothing else references their object file.

#include <QString>

#include <vector>

class TElement;
class TVYKElement;
class TArrayElement;

// The virtual constructors: an element under an owner (nullptr for a
// project) with a defaults mode, and a table row under its module.
using TElementFactory = TElement *(*)(TElement *owner, int defaultsMode);
using TRowFactory = TArrayElement *(*)(TVYKElement *owner);

// A class reference: one row of the registry.
struct TElementClass
{
    QString TypeName;
    int Kind = -1;             // 0..23 for element classes, -1 for row classes
    int ModuleImageIndex = -1; // diagram picture, -1 none
    int TreeImageIndex = -1;   // project tree picture, -1 none
    TElementFactory CreateElement = nullptr;
    TRowFactory CreateRow = nullptr;

    bool IsRow() const { return Kind < 0; }
    bool IsRegistered() const { return CreateElement != nullptr || CreateRow != nullptr; }
};

class TClassRegistry
{
public:
    static constexpr int KindCount = 24;

    // The expected classes, none registered yet.
    TClassRegistry();

    // The registry the data module serves.
    static TClassRegistry &Global();

    // Fill in the factory of an expected class; an unexpected type name is a
    // programming error and raises ETessaly. Registering again replaces.
    void RegisterElementClass(const QString &typeName, TElementFactory factory);
    void RegisterRowClass(const QString &typeName, TRowFactory factory);

    // Registered element class whose type name equals the tag (case ignored).
    const TElementClass *ElementClassByTag(const QString &tag) const;
    // Registered row class by tag first, then element class.
    const TElementClass *ClassByTag(const QString &tag) const;

    int ModuleImageIndex(int kind) const;
    int TreeImageIndex(int kind) const;

    // In kind order (index = kind), and the row classes in search order.
    const std::vector<TElementClass> &ElementClasses() const { return m_elements; }
    const std::vector<TElementClass> &RowClasses() const { return m_rows; }

private:
    std::vector<TElementClass> m_elements;
    std::vector<TElementClass> m_rows;
};
