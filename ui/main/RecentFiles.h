#pragma once

// The recently used project files, most recent first, at most ten. Adding a
// name that is listed already leaves the list as it is; opening a file
// removes its name and adds it again, which moves it to the head. Kept in the
// settings as "<path>Count" and "<path>Item0" ... "<path>Item9".

#include <QStringList>

class TSettingsStore;

class TRecentFiles
{
public:
    static constexpr int MaxCount = 10;

    const QStringList &Items() const { return m_items; }
    bool IsEmpty() const { return m_items.isEmpty(); }
    QString First() const { return m_items.value(0); }

    // At the head, unless listed; the oldest beyond ten drop out.
    void Add(const QString &fileName);
    void Remove(const QString &fileName);
    // Remove, then Add: the name heads the list.
    void MoveToHead(const QString &fileName);

    void Load(const TSettingsStore &settings, const QString &path);
    void Save(TSettingsStore &settings, const QString &path) const;

private:
    QStringList m_items;
};
