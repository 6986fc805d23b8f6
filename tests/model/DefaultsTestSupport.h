/*
 * Provides the shared setup for the defaults tests: loading the UK fixture, making a date value
 * from calendar fields, loading one node from an XML snippet, and joining pick item texts for
 * comparison.
 */
#pragma once

#include "uDefaults.h"

#include "SimpleXml.h"
#include "TestSupport.h"
#include "QStringPrinting.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <memory>
#include <ostream>

// The hand-made UK defaults: versions 2008, 2013 (the rich one) and 2022.
inline std::unique_ptr<TDefDefaults> LoadUkFixture()
{
    auto db = std::make_unique<TDefDefaults>();
    db->LoadFromFile(testsupport::fixturePath("defaults/uk.xml"));
    return db;
}

// Gives a date in the same double form the model uses, so that expected dates compare directly
// with StampToDate and LastModificationDate.
inline double Day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return DateTimeToDouble(QDateTime(QDate(y, m, d), QTime(hh, mm, ss)));
}

// Loads one node from an XML snippet.
template <class T>
void LoadSnippet(T &node, const QString &xml)
{
    TSimpleXml doc;
    doc.LoadFromString(xml);
    node.LoadFromXML(doc.Root());
}

inline QString PickTexts(const TPickItems &items)
{
    QStringList out;
    for (const TPickItem &item : items)
        out << item.Text;
    // Keeps only the texts, joined by semicolons, and drops the indices.
    return out.join(QLatin1Char(';'));
}
