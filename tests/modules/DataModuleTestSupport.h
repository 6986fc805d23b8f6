#pragma once

// A fixture for the tests that need the real data module: every element
// class registered, the data module on one folder of shipped defaults and a
// new project open in it. The class registry is put back afterwards.

#include "FakeUserInterface.h"
#include "uElemProject.h"
#include "uModuleClasses.h"
#include "udmMarlo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace moduletest {

template <class TBase = ::testing::Test>
class DataModuleTest : public TBase
{
protected:
    explicit DataModuleTest(QString shippedDefaultsFolder) : m_shippedDefaults(std::move(shippedDefaultsFolder)) {}

    void SetUp() override
    {
        m_saved = TClassRegistry::Global();
        RegisterAllElementClasses();
        ASSERT_TRUE(dir.isValid());
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {m_shippedDefaults};
        l.UserDefaultsFolder = dir.filePath(QStringLiteral("user"));
        dm = std::make_unique<TdmMarlo>(&ui, l);
        ASSERT_EQ(dmMarlo(), dm.get());
        project.reset(CreateElement<TElemProject>(nullptr));
        dm->SetOpenProject(project->AsOpenProject());
    }
    void TearDown() override
    {
        if (dm)
            dm->SetOpenProject(nullptr);
        project.reset();
        dm.reset();
        TClassRegistry::Global() = m_saved;
    }

    QTemporaryDir dir;
    FakeUserInterface ui;
    std::unique_ptr<TdmMarlo> dm;
    std::unique_ptr<TElemProject> project;

private:
    QString m_shippedDefaults;
    TClassRegistry m_saved;
};

} // namespace moduletest
