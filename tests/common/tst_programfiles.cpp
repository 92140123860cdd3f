/*
 * Tests where ProgramFiles puts and finds files that belong beside the program. The choice depends
 * on the program folder, on whether that folder is writable, and on a per-user folder. Each case
 * builds a Folders value from these three inputs and passes it to writableFile, installedFile or
 * writableCopy. init wipes the temporary root before every case and recreates both folders. It
 * also writes an installed Dazod.dll with type=1, while user copies get type=0, so comparing the
 * contents shows which file was read. The last case checks that the per-user folder follows
 * XDG_DATA_HOME.
 */
#include "programfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Where the files "beside the program" go: everything beside a writable
// program folder; with a read-only one, written files in the per-user folder
// and installed files read from there only when the user has a copy.
class TestProgramFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_root.isValid());
        // This removes the temporary root itself, so the mkpath calls below recreate the whole
        // tree from scratch for every case.
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(programFolder()));
        QVERIFY(QDir().mkpath(userFolder()));
        // The installed file always exists at the start of a case; only some rows add a user copy.
        write(programFolder() + QStringLiteral("/Dazod.dll"), "[EnvironmentType]\ntype=1\n");
    }

    void resolves_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("userHasEnvironment");
        QTest::addColumn<QString>("written");      // folder of Qutt.dll and the logs
        QTest::addColumn<QString>("environment");  // folder Dazod.dll is read from
        QTest::newRow("writable program folder") << true << false << "program" << "program";
        // When the program folder is writable, a user copy of the environment file is ignored and
        // the installed one is used.
        QTest::newRow("writable folder ignores a user's copy") << true << true << "program" << "program";
        QTest::newRow("read-only folder, installed environment") << false << false << "user" << "program";
        // With a read-only program folder, installed files are read from the user folder only when
        // a copy exists there.
        QTest::newRow("read-only folder, the user's environment") << false << true << "user" << "user";
    }
    void resolves()
    {
        QFETCH(bool, writable);
        QFETCH(bool, userHasEnvironment);
        QFETCH(QString, written);
        QFETCH(QString, environment);
        if (userHasEnvironment)
            write(userFolder() + QStringLiteral("/Dazod.dll"), "[EnvironmentType]\ntype=0\n");
        // The aggregate order is program folder, writable flag, user folder.
        const ProgramFiles::Folders folders{programFolder(), writable, userFolder()};
        // Maps the word in a data row to one of the two test folders.
        const auto folder = [this](const QString &which) { return which == QLatin1String("user") ? userFolder() : programFolder(); };
        QCOMPARE(ProgramFiles::writableFile(folders, QStringLiteral("Qutt.dll")), folder(written) + QStringLiteral("/Qutt.dll"));
        // A dated log name resolves to the same folder as Qutt.dll, so logs and written files stay
        // together.
        QCOMPARE(ProgramFiles::writableFile(folders, QStringLiteral("lobby_2026-01-02.log")),
                 folder(written) + QStringLiteral("/lobby_2026-01-02.log"));
        QCOMPARE(ProgramFiles::installedFile(folders, QStringLiteral("Dazod.dll")), folder(environment) + QStringLiteral("/Dazod.dll"));
    }

    // The environment switch of a read-only installation rewrites a per-user
    // copy, which the next start then reads.
    void rewritingAnInstalledFileMakesAUserCopyOnce()
    {
        // Removes the per-user folder so writableCopy has to create it.
        QDir(userFolder()).removeRecursively();
        const ProgramFiles::Folders folders{programFolder(), false, userFolder()};
        const QString installed = programFolder() + QStringLiteral("/Dazod.dll");
        // With a read-only install, the first rewrite copies the installed file into the user
        // folder.
        const QString copy = ProgramFiles::writableCopy(folders, installed);
        QCOMPARE(copy, userFolder() + QStringLiteral("/Dazod.dll"));
        // The new copy starts with the installed bytes.
        QCOMPARE(read(copy), read(installed));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[EnvironmentType]\ntype=0\n");
        file.close();
        // The per-user folder is private to the user.
        QCOMPARE(QFileInfo(userFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        // Later rewrites keep the user's copy, and the next start reads it.
        QCOMPARE(ProgramFiles::writableCopy(folders, installed), copy);
        // The second writableCopy call kept the type=0 contents, so an existing copy is not
        // overwritten from the installed file.
        QCOMPARE(read(copy), QByteArray("[EnvironmentType]\ntype=0\n"));
        // installedFile now returns the user copy instead of the installed file.
        QCOMPARE(ProgramFiles::installedFile(folders, QStringLiteral("Dazod.dll")), copy);
    }

    void rewritingElsewhereKeepsThePath_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("path");
        QTest::newRow("writable program folder") << true << QStringLiteral("program");
        QTest::newRow("already the user's copy") << false << QStringLiteral("user");
        // This path lies outside both folders and does not exist; writableCopy returns it
        // unchanged.
        QTest::newRow("a file given by a test") << false << QStringLiteral("other");
    }
    void rewritingElsewhereKeepsThePath()
    {
        QFETCH(bool, writable);
        QFETCH(QString, path);
        const QString file = (path == QLatin1String("program") ? programFolder()
                              : path == QLatin1String("user")  ? userFolder()
                                                               : m_root.filePath(QStringLiteral("other")))
                             + QStringLiteral("/Dazod.dll");
        const ProgramFiles::Folders folders{programFolder(), writable, userFolder()};
        QCOMPARE(ProgramFiles::writableCopy(folders, file), file);
        // No user copy is created by any row. The exception is the "user" row, whose path already
        // is the user-copy location.
        QVERIFY(!QFileInfo::exists(userFolder() + QStringLiteral("/Dazod.dll")) || path == QLatin1String("user"));
    }

    void userFolderFollowsXdgDataHome()
    {
        // The variable stays set for the rest of the process, and this is the last case to run.
        qputenv("XDG_DATA_HOME", m_root.filePath(QStringLiteral("data")).toUtf8());
        // The user folder is the program's fixed subfolder under XDG_DATA_HOME.
        QCOMPARE(ProgramFiles::userFolder(), m_root.filePath(QStringLiteral("data/qiro-student")));
    }

private:
    // These two paths imitate an install location and an XDG per-user data location under the
    // temporary root.
    QString programFolder() const { return m_root.filePath(QStringLiteral("opt/qiro-student")); }
    QString userFolder() const { return m_root.filePath(QStringLiteral("home/.local/share/qiro-student")); }
    // QVERIFY inside this void helper records a failure and returns from the helper only; the
    // calling case goes on.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so the comparisons fail instead of
        // throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One temporary directory serves every case, and init empties it before each one.
    QTemporaryDir m_root;
};

QTEST_GUILESS_MAIN(TestProgramFiles)
#include "tst_programfiles.moc"
