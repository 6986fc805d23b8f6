#pragma once

// Fixed tables of the module types, properties and tables the defaults
// viewer lays out its "Modules defaults" page with, and of the value list
// each list-valued property or table column takes its items from. They are
// constant data, kept by hand beside the element classes (a test compares
// the two).
//
// Each procedure appends its entries, sorted by name ignoring case, to the
// caller's list without clearing it. Entries other than the module names
// read "name=value":
//   FillPropertyValueLists: "FuelChain1.VoluntaryScheme2=Standard",
//                           "Conversion1.Chemicals.ChemicalType=ChemicalType"
//   FillPropertyModules:    "Losses=Conversion1,Conversion3,LiquidFuelTrans"
//   FillTableModules:       "Residues=CropProduction1"

#include <QString>
#include <QStringList>

void FillModuleNames(QStringList &list);        // 18 element type names
void FillPropertyValueLists(QStringList &list); // 150 entries
void FillPropertyModules(QStringList &list);    // 111 entries
void FillTableModules(QStringList &list);       // 9 entries

// Name/value access to "name=value" entries. The name is the text before
// the first "=" (the whole entry when there is none).
QString NameOfEntry(const QString &entry);
QString ValueOfEntry(const QString &entry);
// The first entry whose name equals `name` ignoring case; -1 / empty when none.
int IndexOfName(const QStringList &list, const QString &name);
QString ValueOfName(const QStringList &list, const QString &name);
