// Downloaded defaults: deciding whether a download is worth installing, and
// installing it without ever leaving a damaged or lost defaults file.

#include "DiskFull.h"
#include "FakeUserInterface.h"
#include "TestSupport.h"
#include "TessalyError.h"
#include "uDefaults.h"
#include "udmMarlo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

#include <unistd.h>

namespace {

QByteArray Fixture(const QString &name)
{
    const QString dir = name.startsWith(QLatin1String("uk-")) || name == QLatin1String("broken.xml")
                            ? QStringLiteral("datamodule/")
                            : QStringLiteral("lifecycle/");
    return testsupport::readAll(testsupport::fixturePath(dir + name));
}

// Keeps everyone, the superuser included, from creating files in a folder
// while it lives.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString &path) : m_path(path)
    {
        if (geteuid() != 0) {
            m_chmod = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else if (testsupport::haveProgram(QStringLiteral("chattr"))) {
            m_chattr = testsupport::runProgram(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        }
    }
    ~UnwritableFolder()
    {
        if (m_chmod)
            QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (m_chattr)
            testsupport::runProgram(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    }
    bool Active() const { return m_chmod || m_chattr; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    bool m_chmod = false;
    bool m_chattr = false;
};

class OpenProjectSpy : public IOpenProject
{
public:
    TSchemeType SchemeType() const override { return stUK; }
    void SetSchemeType(TSchemeType) override {}
    TCompanyType CompanyType() const override { return ctRenewableSupplier; }
    void ApplyDefaults(bool force) override { applied.append(force); }
    QList<bool> applied;
};

class DownloadedDefaults : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    FakeUserInterface ui;

    QString UserFolder() const { return dir.filePath(QStringLiteral("user")); }
    QString Shipped() const { return dir.filePath(QStringLiteral("defaults.xml")); }
    QString UserCopy() const { return dir.filePath(QStringLiteral("user/defaults.xml")); }

    // A data module whose shipped UK defaults are the fixture `shipped`
    // (none when empty).
    std::unique_ptr<TdmMarlo> Module(const QString &shipped)
    {
        if (!shipped.isEmpty())
            testsupport::writeAll(Shipped(), Fixture(shipped));
        TdmMarlo::TLocations l;
        l.ProgramFile = dir.filePath(QStringLiteral("tessaly"));
        l.ShippedDefaultsFolders = {dir.path()};
        l.UserDefaultsFolder = UserFolder();
        return std::make_unique<TdmMarlo>(&ui, l);
    }
    static QString Stamp(const TdmMarlo &dm)
    {
        return dm.Defaults() ? dm.Defaults()->Versions->Lastmodification : QString();
    }
    QStringList UserFiles() const
    {
        return QDir(UserFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
};

} // namespace

TEST_F(DownloadedDefaults, CheckAnswers)
{
    using Check = TdmMarlo::TDownloadCheck;
    struct Case
    {
        const char *loaded; // shipped fixture, empty = no database
        QByteArray download;
        Check answer;
    };
    const Case cases[] = {
        {"uk-2022.xml", Fixture(QStringLiteral("uk-2023.xml")), Check::Newer},
        {"uk-2023.xml", Fixture(QStringLiteral("uk-2022.xml")), Check::NotNewer},
        {"uk-2022.xml", Fixture(QStringLiteral("uk-2022.xml")), Check::NotNewer}, // the loaded file itself
        {"", Fixture(QStringLiteral("uk-2022.xml")), Check::Newer},
        {"uk-2022.xml", Fixture(QStringLiteral("needs-newer-program.xml")), Check::NeedsNewerProgram},
        {"uk-2022.xml", QByteArray("this is not XML"), Check::Unreadable},
        {"uk-2022.xml", Fixture(QStringLiteral("broken.xml")), Check::Unreadable},
        {"uk-2022.xml", Fixture(QStringLiteral("not-defaults.xml")), Check::Unreadable},
        {"uk-2022.xml", QByteArray(), Check::Unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.download.left(120).constData());
        QFile::remove(Shipped());
        auto dm = Module(QLatin1String(c.loaded));
        const QString loaded = Stamp(*dm);
        EXPECT_EQ(dm->CheckDownloadedDefaults(c.download), c.answer);
        EXPECT_EQ(Stamp(*dm), loaded); // the loaded database is not touched
    }
}

TEST_F(DownloadedDefaults, InstallKeepsTheOldFileUnderItsStamp)
{
    auto dm = Module(QStringLiteral("uk-2022.xml"));
    ASSERT_EQ(Stamp(*dm), QStringLiteral("20220301120000"));
    const QByteArray download = Fixture(QStringLiteral("uk-2023.xml"));
    OpenProjectSpy project;
    dm->SetOpenProject(&project);

    dm->InstallDefaults(download);
    EXPECT_EQ(project.applied, QList<bool>({false})); // the open project takes the new defaults
    dm->SetOpenProject(nullptr);
    EXPECT_EQ(Stamp(*dm), QStringLiteral("20230301120000"));
    EXPECT_EQ(dm->Defaults()->FileName, QFileInfo(UserCopy()).absoluteFilePath());
    EXPECT_EQ(testsupport::readAll(UserCopy()), download);
    EXPECT_EQ(UserFiles(), QStringList({"defaults.20220301120000.xml", "defaults.xml"}));
    EXPECT_EQ(testsupport::readAll(dir.filePath(QStringLiteral("user/defaults.20220301120000.xml"))),
              Fixture(QStringLiteral("uk-2022.xml")));
    // The shipped file stays as it came.
    EXPECT_EQ(testsupport::readAll(Shipped()), Fixture(QStringLiteral("uk-2022.xml")));

    // An earlier backup of the same stamp is never overwritten.
    testsupport::writeAll(dir.filePath(QStringLiteral("user/defaults.20230301120000.xml")), "earlier");
    const QByteArray newer = Fixture(QStringLiteral("needs-newer-program.xml"));
    dm->InstallDefaults(newer);
    EXPECT_EQ(testsupport::readAll(dir.filePath(QStringLiteral("user/defaults.20230301120000.xml"))),
              QByteArray("earlier"));
    EXPECT_EQ(testsupport::readAll(UserCopy()), newer);
}

TEST_F(DownloadedDefaults, StampThatIsNoStampGivesTheCurrentTime)
{
    auto dm = Module(QStringLiteral("odd-stamp.xml"));
    ASSERT_EQ(Stamp(*dm), QStringLiteral("../x"));
    dm->InstallDefaults(Fixture(QStringLiteral("uk-2023.xml")));

    const QStringList files = UserFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.last(), QStringLiteral("defaults.xml"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^defaults\\.[0-9]{14}\\.xml$")).match(files.first()).hasMatch())
        << files.first().toStdString();
    // Nothing was written next to the folder or above it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"defaults.xml"}));
}

TEST_F(DownloadedDefaults, UnreadableDownloadTouchesNothing)
{
    auto dm = Module(QStringLiteral("uk-2022.xml"));
    dm->InstallDefaults(Fixture(QStringLiteral("uk-2023.xml")));
    const QByteArray installed = testsupport::readAll(UserCopy());
    const QStringList before = UserFiles();

    for (const QString &bad : {QStringLiteral("broken.xml"), QStringLiteral("not-defaults.xml")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(dm->InstallDefaults(Fixture(bad)), ETessaly);
        EXPECT_EQ(testsupport::readAll(UserCopy()), installed);
        EXPECT_EQ(UserFiles(), before);
        EXPECT_EQ(Stamp(*dm), QStringLiteral("20230301120000"));
    }
}

TEST_F(DownloadedDefaults, FailedWriteLeavesTheOldFile)
{
    auto dm = Module(QStringLiteral("uk-2022.xml"));
    dm->InstallDefaults(Fixture(QStringLiteral("uk-2023.xml")));
    const QByteArray installed = testsupport::readAll(UserCopy());
    // The read-only mark of the file in force does not stop an install.
    QFile::setPermissions(UserCopy(), QFileDevice::ReadOwner);

    struct Case
    {
        bool backupExists; // then the write itself is what fails
        bool diskFull;     // else the folder refuses new files
        const char *message;
    };
    for (const Case &c : {Case{false, false, "backed up"}, Case{true, false, "could not be written"},
                          Case{true, true, "could not be written"}}) {
        SCOPED_TRACE(c.diskFull ? "disk full" : c.message);
        const QString backup = dir.filePath(QStringLiteral("user/defaults.20230301120000.xml"));
        QFile::remove(backup);
        if (c.backupExists)
            testsupport::writeAll(backup, "kept");
        const QStringList before = UserFiles();
        const QByteArray download = Fixture(QStringLiteral("needs-newer-program.xml"));
        std::optional<UnwritableFolder> locked;
        std::optional<testsupport::DiskFull> full;
        if (c.diskFull) {
            full.emplace();
        } else {
            locked.emplace(UserFolder());
            if (!locked->Active())
                GTEST_SKIP() << "no way to make a folder unwritable here";
        }
        try {
            dm->InstallDefaults(download);
            ADD_FAILURE() << "the install went through";
        } catch (const EInOutError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
        }
        full.reset();
        locked.reset();
        EXPECT_EQ(testsupport::readAll(UserCopy()), installed);
        EXPECT_EQ(UserFiles(), before);
        EXPECT_EQ(Stamp(*dm), QStringLiteral("20230301120000"));
    }
}

// A signed download may be an old one sent again: it must not roll the
// factors back, whoever calls the install.
TEST_F(DownloadedDefaults, OlderOrTheSameDownloadIsRefusedAndTouchesNothing)
{
    auto dm = Module(QStringLiteral("uk-2022.xml"));
    dm->InstallDefaults(Fixture(QStringLiteral("uk-2023.xml")));
    const QByteArray installed = testsupport::readAll(UserCopy());
    const QStringList before = UserFiles();

    for (const QString &old : {QStringLiteral("uk-2022.xml"), QStringLiteral("uk-2023.xml")}) {
        SCOPED_TRACE(old.toStdString());
        try {
            dm->InstallDefaults(Fixture(old));
            ADD_FAILURE() << "installed";
        } catch (const ETessaly &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("not newer"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("20230301120000"))) << "the defaults in use";
        }
        EXPECT_EQ(testsupport::readAll(UserCopy()), installed);
        EXPECT_EQ(UserFiles(), before);
        EXPECT_EQ(Stamp(*dm), QStringLiteral("20230301120000"));
    }
}
