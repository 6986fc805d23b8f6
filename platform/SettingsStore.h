#pragma once

// The user's settings file "Tessaly.conf" (in the application's config
// folder; tests give a path of their own). The layout is fixed here:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Configuration>
//     <scheme><type>1</type><ShowSelectSchemeAtStartup>FALSE</ShowSelectSchemeAtStartup></scheme>
//     <autourlChecks><defaults>45123.5</defaults></autourlChecks>
//   </Configuration>
//
// A key is a path with "\" between its parts ("scheme\type"); each part is
// an element holding the next, the last one holds the value as text. A
// character an element name cannot carry becomes "_". Booleans are written
// "TRUE"/"FALSE" and read true from "TRUE", "YES", "Y" and false from
// "FALSE", "NO", "N" in any letter case; integers and date-times (day
// numbers as invariant float text) read as the caller's default when absent
// or not a number.
//
// Every write goes to disk at once, through a temporary file, so a failed
// write (full disk, read-only folder) leaves the previous file as it was; the
// values stay in memory and the failure is reported once until a write
// succeeds again. A missing file reads as empty; an unparsable one is
// reported and kept as "<name>.bad" before the first write replaces it.

#include "SimpleXml.h"

#include <QString>

#include <functional>

class TSettingsStore
{
public:
    // Receives what the user should be told (in a warning).
    using TReporter = std::function<void(const QString &message)>;

    // "Tessaly.conf" in QStandardPaths::AppConfigLocation.
    static QString DefaultFileName();

    explicit TSettingsStore(QString fileName, TReporter reporter = {});

    const QString &FileName() const { return m_fileName; }

    bool HasKey(const QString &key) const { return Find(key) != nullptr; }
    QString ReadString(const QString &key, const QString &defaultValue = {}) const;
    bool ReadBoolean(const QString &key, bool defaultValue) const;
    int ReadInteger(const QString &key, int defaultValue) const;
    double ReadDateTime(const QString &key, double defaultValue) const;

    void WriteString(const QString &key, const QString &value);
    void WriteBoolean(const QString &key, bool value);
    void WriteInteger(const QString &key, int value);
    void WriteDateTime(const QString &key, double value);

    // Writes the file now; false when it could not be written.
    bool Flush();

    // The element name a part of a key becomes.
    static QString ElementName(const QString &part);

private:
    TSimpleXmlElem *Find(const QString &key) const;
    void Load();
    bool KeepBadFile();
    void Report(const QString &message) const;

    QString m_fileName;
    TReporter m_reporter;
    TSimpleXml m_doc;
    bool m_badFilePending = false; // the file on disk did not parse
    bool m_failureReported = false;
};
