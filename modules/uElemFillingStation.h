#pragma once

// The fuel filling station, which ends every chain. For RFNBO hydrogen it
// adds the electricity for compression and the hydrogen that leaks.

#include "uElemDepots.h"

class TElemFillingStation : public TElemDepots
{
public:
    void CreateProperties() override;
    void AfterCreate() override;
    QString ElementType() const override { return QStringLiteral("FillingStation"); }
    QString ModuleTitle() const override { return QStringLiteral("Fuel filling station"); }
    TKind Kind() const override { return TKind::FillingStation; }
    // Nothing follows a filling station.
    QString FollowRule(TElement *target) override;

    // kg CO2e per tonne of the hydrogen that leaks.
    TExtended HydrogenLeakage();

    TvykH2Compression *H2compression = nullptr;
    TVYKfloatWithUnit *H2emissions = nullptr;

protected:
    TElemFillingStation() = default;
    template <class T>
    friend T *CreateElement(TElement *owner, TDefaultsMode defaultsMode);

    TExtended UnroundedTotal() override;

private:
    QVariant CompressionElectricityDefault();
    // The lookup's text for the chain's fuel and process and the station's
    // compression; false without a chain or without the lookup.
    bool CompressionLookup(const char *lookup, QString &text);
};
