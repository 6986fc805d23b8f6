/*
 * Helpers let a test write year overview rows as brace lists and append them to a TMemTable. Each
 * struct holds one row, and each helper appends one row per struct. The fields go in struct order,
 * and the char texts are converted from UTF-8.
 */
#pragma once

// Year overview tables filled by hand, one row per line of a case.

#include "MemTable.h"

#include <QString>

#include <initializer_list>

struct FuelRow
{
    const char *fuel, *feedstock;
    double qty, data, env, social, scheme, intensity, saving, weight;
};

struct FeedstockRow
{
    const char *feedstock;
    double qty;
    const char *country, *standard, *env, *social, *scheme, *landUse;
    double intensity, saving;
};

// Values are appended in FuelRow order: the two names as text, then the eight numbers.
inline void FillFuels(TMemTable &fuels, std::initializer_list<FuelRow> rows)
{
    for (const FuelRow &r : rows)
        fuels.appendRow({QString::fromUtf8(r.fuel), QString::fromUtf8(r.feedstock), r.qty, r.data, r.env, r.social,
                         r.scheme, r.intensity, r.saving, r.weight});
}

// Values are appended in FeedstockRow order: name, quantity, the six texts, then intensity and
// saving.
inline void FillFeedstocks(TMemTable &feedstocks, std::initializer_list<FeedstockRow> rows)
{
    for (const FeedstockRow &r : rows)
        feedstocks.appendRow({QString::fromUtf8(r.feedstock), r.qty, QString::fromUtf8(r.country),
                              QString::fromUtf8(r.standard), QString::fromUtf8(r.env), QString::fromUtf8(r.social),
                              QString::fromUtf8(r.scheme), QString::fromUtf8(r.landUse), r.intensity, r.saving});
}
