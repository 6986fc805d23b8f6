#pragma once

// A stand-in for the element that owns properties: it counts modified
// notices and answers a defaults version, value set and filter set by the test.

#include "udmMarlo.h"
#include "uvykProperties.h"

#include <QLocale>

#include <optional>

class FakePropertyOwner : public IVYKPropertyOwner, public IVYKOwnerElement
{
public:
    void SetModified() override { ++modifiedCount; }
    double ConversionFactor(TFactorKind kind, double aDefault) const override
    {
        return kind == factorKind ? factor : aDefault;
    }
    IVYKOwnerElement *OwnerElement() override { return isElement ? this : nullptr; }
    // Elements answer the data module's scheme.
    TSchemeType SchemeType() const override { return dmMarlo() ? dmMarlo()->SchemeType() : stUK; }

    TDefVersion *DefaultsVersion() override { return version; }
    TDefValues *ModuleDefaultValues(TDefVersion *v) override
    {
        v = v ? v : version;
        return v && !moduleName.isEmpty() ? v->ModuleValues(moduleName, 1, 1) : nullptr;
    }
    void GetFilterGuid(TFilterGUID &filter) override { filter = this->filter; }
    IVYKPropertyTable *OwnedTable(int index) const override { return tables.value(index); }
    int OwnedTableIndex(const IVYKPropertyTable *table) const override
    {
        return int(tables.indexOf(const_cast<IVYKPropertyTable *>(table)));
    }

    int modifiedCount = 0;
    bool isElement = true;
    std::optional<TFactorKind> factorKind;
    double factor = 1;
    TDefVersion *version = nullptr;
    QString moduleName;
    TFilterGUID filter;
    // Its tables in the order they were made (see FakePropertyTable).
    QList<IVYKPropertyTable *> tables;
};

// A table of the owner's rows, reduced to what a property asks of it.
class FakePropertyTable : public IVYKPropertyTable
{
public:
    explicit FakePropertyTable(IVYKPropertyOwner *owner) : owner(owner)
    {
        if (auto *fake = dynamic_cast<FakePropertyOwner *>(owner))
            fake->tables.append(this);
    }
    FakePropertyTable(const FakePropertyTable &) = delete;
    FakePropertyTable &operator=(const FakePropertyTable &) = delete;
    IVYKPropertyOwner *TableOwner() const override { return owner; }
    bool TableIsDefault() const override { return isDefault; }
    void AddRelatedProperty(const QString &caption, TVYKProperty *property) override
    {
        related.append({caption, property});
    }

    IVYKPropertyOwner *owner;
    bool isDefault = true;
    QList<QPair<QString, TVYKProperty *>> related;
};

// Switches the user's locale for one test and restores it afterwards.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};
