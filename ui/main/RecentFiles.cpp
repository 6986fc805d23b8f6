/*
 * Holds the recent names in memory. Add, Remove and MoveToHead edit them, and Load and Save copy
 * them to and from the settings under keys formed from a path prefix.
 */
#include "RecentFiles.h"

#include "SettingsStore.h"

void TRecentFiles::Add(const QString &fileName)
{
    // A listed name keeps its place, so MoveToHead removes it first.
    if (fileName.isEmpty() || m_items.contains(fileName))
        return;
    m_items.prepend(fileName);
    while (m_items.size() > MaxCount)
        m_items.removeLast();
}

void TRecentFiles::Remove(const QString &fileName)
{
    m_items.removeAll(fileName);
}

void TRecentFiles::MoveToHead(const QString &fileName)
{
    Remove(fileName);
    Add(fileName);
}

void TRecentFiles::Load(const TSettingsStore &settings, const QString &path)
{
    m_items.clear();
    // A stored count of 25 is clamped to 10, so only Item0 to Item9 are read.
    const int count = qBound(0, settings.ReadInteger(path + QStringLiteral("Count"), 0), MaxCount);
    for (int i = 0; i < count; ++i) {
        const QString name = settings.ReadString(path + QStringLiteral("Item%1").arg(i));
        // Empty and repeated entries are skipped, so the list can come out shorter than the count.
        if (!name.isEmpty() && !m_items.contains(name))
            m_items.append(name);
    }
}

void TRecentFiles::Save(TSettingsStore &settings, const QString &path) const
{
    settings.WriteInteger(path + QStringLiteral("Count"), int(m_items.size()));
    for (int i = 0; i < m_items.size(); ++i)
        settings.WriteString(path + QStringLiteral("Item%1").arg(i), m_items[i]);
}
