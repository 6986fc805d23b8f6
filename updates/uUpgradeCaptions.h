#pragma once

// The texts of the update wizards and the proxy dialog: one table of key,
// French text and English text. The forms carry the French texts; in
// English each text is looked up by its key.

#include <QString>
#include <QStringView>

#include <functional>
#include <span>

struct TUpgradeTradRec
{
    QStringView Key;
    QStringView French;
    QStringView English;
};

// A form's translation: (key, text shown now) -> text to show.
using TTranslate = std::function<QString(const QString &key, const QString &current)>;

// Every row, in the table's order.
std::span<const TUpgradeTradRec> UpgradeTradTable();
// The row of a key, ignoring case; nullptr when the table has none.
const TUpgradeTradRec *FindUpgradeTrad(QStringView key);
// The English text of a key; `current` for a key not in the table.
QString UpgradeEnglishText(const QString &key, const QString &current);
