#pragma once

// The shipped defaults database at `path` edited as a later publication
// would be: the first fertiliser's emission factor changed in every
// version, and a newer stamp (an install takes only newer data). Empty when
// the file cannot be read.

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray EditedDefaults(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    data.replace("|Nitrogen fertiliser (N)|4.5719|", "|Nitrogen fertiliser (N)|9.5719|");
    const qsizetype stamp = data.indexOf("Lastmodification=\"") + 18;
    data.replace(stamp, 14, "20991231235959");
    return data;
}
