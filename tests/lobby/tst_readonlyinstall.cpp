#include "sandbox.h"
#include "uidriverclient.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// The real lobby installed in a program folder the user cannot write to, as
// the package installs it: the installed environment names a service that is
// not there, the user's own Dazod.dll names the sandbox. Signing in through
// the window must reach the sandbox, and the saved sign-in and the log must
// land in the per-user folder, leaving the program folder as installed.
class TestReadOnlyInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(m_sandbox.start());
        QVERIFY(QDir().mkpath(programFolder()));
        QVERIFY(QDir().mkpath(userFolder()));
        const QString built = qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/lobby");
        QVERIFY2(QFile::exists(built), qPrintable(built));
        QVERIFY(QFile::link(built, programFolder() + QStringLiteral("/lobby")));
        // The installed environment: a loopback port where nothing answers.
        QSettings installed(programFolder() + QStringLiteral("/Dazod.dll"), QSettings::IniFormat);
        installed.setValue(QStringLiteral("EnvironmentType/type"), 1);
        installed.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("127.0.0.1:1"));
        installed.setValue(QStringLiteral("Outside/ipLocation"), QStringLiteral("http://127.0.0.1:1"));
        installed.setValue(QStringLiteral("Outside/httpDns"), QStringLiteral("http://127.0.0.1:1"));
        installed.sync();
        QVERIFY(m_sandbox.writeEnvironment(userFolder() + QStringLiteral("/Dazod.dll")));
        QVERIFY(QFile::setPermissions(programFolder(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        m_installed = QDir(programFolder()).entryList(QDir::Files | QDir::System | QDir::Hidden);

        // Root may write anywhere: the lobby then runs as an ordinary user of
        // its own user namespace, who owns the test's files but has no
        // privileges, so the folder's mode decides as it does for a student.
        if (::geteuid() == 0) {
            m_wrapper = QStringList{QStringLiteral("unshare"), QStringLiteral("--user"), QStringLiteral("--map-user=1000"),
                                    QStringLiteral("--map-group=1000")};
            if (QProcess::execute(m_wrapper.first(), m_wrapper.mid(1) + QStringList{QStringLiteral("true")}) != 0)
                QSKIP("running as root without user namespaces: cannot make a folder read-only");
        }
        QProcess probe;
        probe.start(m_wrapper.isEmpty() ? QStringLiteral("touch") : m_wrapper.first(),
                    (m_wrapper.isEmpty() ? QStringList() : m_wrapper.mid(1) + QStringList{QStringLiteral("touch")})
                        << programFolder() + QStringLiteral("/probe"));
        QVERIFY(probe.waitForFinished(10000));
        QVERIFY2(probe.exitCode() != 0, "the program folder is writable after all");
    }

    void cleanupTestCase()
    {
        if (m_lobby.state() != QProcess::NotRunning) {
            m_lobby.kill();
            m_lobby.waitForFinished(10000);
        }
        QFile::setPermissions(programFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void signInKeepsUserFilesOutOfTheProgramFolder()
    {
        UiDriverClient driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        driver.addTo(env);
        m_lobby.setProcessEnvironment(env);
        m_lobby.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = programFolder() + QStringLiteral("/lobby");
        if (m_wrapper.isEmpty())
            m_lobby.start(program, QStringList());
        else
            m_lobby.start(m_wrapper.first(), m_wrapper.mid(1) << program);
        QVERIFY(m_lobby.waitForStarted(10000));
        QVERIFY2(driver.connectWithin(30000), m_lobby.readAll().constData());
        QVERIFY(driver.waitVisible(QStringLiteral("userField"), 20000));

        QVERIFY(driver.ok(QStringLiteral("click userField")));
        QVERIFY(driver.ok(QStringLiteral("type ") + m_sandbox.data()->account().mobileNo));
        QVERIFY(driver.ok(QStringLiteral("click passwordField")));
        QVERIFY(driver.ok(QStringLiteral("type 123456")));
        QVERIFY(driver.ok(QStringLiteral("click rememberBox")));
        QVERIFY(driver.ok(QStringLiteral("click loginButton")));

        // The user's Dazod.dll was read: the sign-in reached the sandbox.
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.web()->requests(QStringLiteral("/user/login")).isEmpty(), 20000);
        // The saved sign-in, with the remembered password, is the user's.
        const QString saved = userFolder() + QStringLiteral("/Qutt.dll");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(read(saved).startsWith(m_sandbox.data()->account().mobileNo.toUtf8() + "\r\n123456\r\n1\r\n"), 5000);
        // So is the day's log, and it holds the run.
        const QString log = userFolder() + QStringLiteral("/lobby_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QTRY_VERIFY_WITH_TIMEOUT(read(log).contains("Begin to run lobby."), 10000);

        // The program folder is as installed.
        QCOMPARE(QDir(programFolder()).entryList(QDir::Files | QDir::System | QDir::Hidden), m_installed);
    }

private:
    QString programFolder() const { return m_root.filePath(QStringLiteral("opt/qiro-student")); }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString userFolder() const { return home() + QStringLiteral("/.local/share/qiro-student"); }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
    Sandbox m_sandbox;
    QStringList m_wrapper;
    QStringList m_installed;
    QProcess m_lobby;
};

QTEST_MAIN(TestReadOnlyInstall)
#include "tst_readonlyinstall.moc"
