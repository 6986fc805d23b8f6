// The user's settings file as the program meets it at start: read whatever
// it holds, then one setting written. Reading never raises. A file that
// reads keeps every setting through the write, and a new store reads the
// written one back; a file that does not read is reported, kept whole as
// "<name>.bad" by the first write, and replaced by one that reads.

#include "FuzzSupport.h"
#include "SettingsStore.h"

#include <QDir>

#include <utility>

namespace {

// The keys of up to `limit` settings the document holds: each leaf an
// element path that the key's parts name and reach first.
void CollectKeys(const TSimpleXmlElem *elem, const QString &key, QStringList &keys, int limit)
{
    for (int i = 0; i < elem->ChildCount() && keys.size() < limit; ++i) {
        const TSimpleXmlElem *child = elem->Child(i);
        if (TSettingsStore::ElementName(child->Name()) != child->Name() || elem->FindChild(child->Name()) != child)
            continue;
        const QString path = key.isEmpty() ? child->Name() : key + u'\\' + child->Name();
        if (child->ChildCount() == 0)
            keys << path;
        else
            CollectKeys(child, path, keys, limit);
    }
}

const QString Probe = QStringLiteral("Fuzz\\probe");

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzzsupport::WriteInput(data, size, QStringLiteral("Tessaly.conf"));
    QFile::remove(file + QStringLiteral(".bad"));
    QStringList reports;
    TSettingsStore store(file, [&](const QString &message) { reports << message; });
    const bool unreadable = !reports.isEmpty();

    QStringList keys;
    QList<QString> values;
    if (!unreadable) {
        TSimpleXml doc;
        doc.LoadFromFile(file);
        CollectKeys(doc.Root(), QString(), keys, 32);
        for (const QString &key : std::as_const(keys)) {
            values << store.ReadString(key);
            store.ReadBoolean(key, false);
            store.ReadInteger(key, -1);
            store.ReadDateTime(key, 0);
        }
    }

    store.WriteString(Probe, QStringLiteral("written"));
    for (const QString &message : std::as_const(reports))
        std::fprintf(stderr, "%s\n", qPrintable(message));
    fuzzsupport::Require(reports.size() == (unreadable ? 1 : 0), "the write succeeds");
    if (unreadable) {
        QFile bad(file + QStringLiteral(".bad"));
        fuzzsupport::Require(bad.open(QIODevice::ReadOnly) && bad.readAll() == fuzzsupport::Bytes(data, size),
                             "an unreadable file is kept whole");
    }

    TSettingsStore again(file, [&](const QString &message) { reports << message; });
    fuzzsupport::Require(reports.size() == (unreadable ? 1 : 0), "the written file reads");
    fuzzsupport::Require(again.ReadString(Probe) == QLatin1String("written"), "the written setting reads back");
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!keys.at(i).startsWith(Probe, Qt::CaseInsensitive))
            fuzzsupport::Require(again.ReadString(keys.at(i)) == values.at(i), "a write keeps every other setting");
    return 0;
}
