#pragma once

// Numbers: with an optional tolerance around their default, and with a
// unit. uvykProperties.h includes it.

#include "uvykProperties.h"

#include <cstddef>
#include <new>

// A plain number, with an optional tolerance around its default.
class TVYKfloat : public TVYKValueProperty<double>
{
public:
    TVYKfloat(IVYKPropertyOwner *owner, const TFloatSpec &spec);

    QString DefaultAsText() const override;
    void SetDefaultValueAsString(const QString &text) override;
    QString AsText() const override;
    int AsInteger() const override;
    double AsFloat() const override;
    QVariant GetValue() const override;
    void SetAsText(const QString &text) override;
    void SetAsInteger(int value) override;
    void SetAsFloat(double value) override;
    void SetValue(const QVariant &value) override;
    QString XMLText() const override;
    bool SetFromXMLText(QStringView text) override;
    QString Hint() const override;
    bool ApplyNewDefaultFromString(const QString &text, bool force, int referenceIndex, const QString &detail,
                                   const QString &magnitude, bool found) override;
    QVariant DefaultFromDatabaseValue(bool &found) override;
    bool IsIncomplete() const override;
    QString Warning() const override;
    QString DisplayText(bool storedName = false) const override;

    bool OutOfTolerance() const;
    QString ToleranceText() const;
    bool HasTolerance() const { return Description().hasTolerance; }
    double Tolerance() const { return Description().tolerance; }
    int Digits() const { return Description().digits; }

protected:
    TVYKfloat(IVYKPropertyOwner *owner, const TPropertyDescription *description);
    // The kept description of a float: "%30" as tolerance means 30 %, anything else none.
    static const TPropertyDescription *Describe(const QString &name, const QString &caption, int digits,
                                                const QString &tolerance);
};

// A number held in its base unit and shown in one of its unit family's units.
class TVYKfloatWithUnit : public TVYKfloat
{
public:
    // Raises ETessaly without a unit class.
    TVYKfloatWithUnit(IVYKPropertyOwner *owner, const TFloatWithUnitSpec &spec);
    ~TVYKfloatWithUnit() override;

    QString DefaultAsText() const override;
    QVariant GetDisplayValue() const override;
    void SetDisplayValue(const QVariant &value) override;
    QString XMLText() const override;
    bool SetFromXMLText(QStringView text) override;
    bool ResetToDefault() override;
    bool AlwaysStore() const override { return true; }
    QString DisplayText(bool storedName = false) const override;

    // Shows the same number in another unit: the held base value changes.
    void SetDisplayUnit(int unitIndex);
    QString FormatInUnit(bool convert, bool storedName, double value) const;
    TVYKUnit *Unit() const
    {
        // Every family is a TVYKUnit and nothing else, made at the start of the space.
        return std::launder(reinterpret_cast<TVYKUnit *>(const_cast<std::byte *>(FUnitSpace.bytes)));
    }

    // The reporting scheme its unit converts for (see TVYKUnitOwnerRef).
    TSchemeType UnitOwnerSchemeType() const;

private:
    TVYKUnitSpace FUnitSpace;
};
