#pragma once

// Shared by the project file tests of the model and the modules: a data
// module whose program lives in a temporary folder beside a defaults file,
// and a saved project document without what every save stamps anew.

#include "SimpleXml.h"
#include "udmMarlo.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// Copies `defaultsFile` beside a program in `dir` and makes the data module
// of that program; nullptr when the copy fails.
inline std::unique_ptr<TdmMarlo> DataModuleBeside(const QTemporaryDir &dir, const QString &defaultsFile,
                                                  IUserInterface *ui)
{
    if (!QFile::copy(defaultsFile, dir.filePath(QStringLiteral("defaults.xml"))))
        return nullptr;
    TdmMarlo::TLocations l;
    l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
    l.ShippedDefaultsFolders = {dir.path()};
    return std::make_unique<TdmMarlo>(ui, l);
}

// The document saved at `path` without its save date and the project's
// last modification date.
inline QByteArray NormalisedProjectDocument(const QString &path)
{
    TSimpleXml doc;
    doc.LoadFromFile(path);
    doc.Root()->RemoveAttribute(QStringLiteral("date"));
    if (TSimpleXmlElem *project = doc.Root()->FindChild(QStringLiteral("Project")))
        project->RemoveAttribute(QStringLiteral("LastModificationDate"));
    return doc.SaveToBytes();
}
