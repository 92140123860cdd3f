#include "sandbox.h"
#include "webservice.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The real classroom program against an in-process sandbox: the recorded
// history it fetches at start decides between the 16:10 and 16:9 board.
class TestHistoryLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QString source = qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/classroom");
        QVERIFY2(QFile::exists(source), qPrintable(source));
        QDir().mkpath(binDir());
        QVERIFY(QFile::copy(source, binDir() + QStringLiteral("/classroom")));
    }

    void versionLineChoosesTheBoard_data()
    {
        QTest::addColumn<QByteArray>("versionLine");
        QTest::addColumn<QString>("layout");
        QTest::newRow("old recording") << QByteArray("version:2.3.2") << "(16:10)";
        QTest::newRow("current recording") << QByteArray("version:3.10.19") << "(16:9)";
    }
    void versionLineChoosesTheBoard()
    {
        QFETCH(QByteArray, versionLine);
        QFETCH(QString, layout);
        Sandbox sandbox;
        QVERIFY(sandbox.start());
        const QByteArray file = versionLine + "\n{20001:1}#{\"domain\":\"page\",\"command\":\"goto\",\"content\":{\"page\":\"1\"}}\n";
        sandbox.web()->addEndpoint({QStringLiteral("/files/trail/"), SigningRule::unsigned_(SigningRule::Source::None),
                                    [file](const WebRequest &, WebService &) { return WebAnswer::bytes(file, "text/plain"); }, true});
        QVERIFY(sandbox.writeEnvironment(binDir() + QStringLiteral("/Dazod.dll")));
        QVERIFY(sandbox.writeLaunch(home() + QStringLiteral("/Documents/Qiro/temp")));
        QFile::remove(logPath());

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(binDir() + QStringLiteral("/classroom"), QStringList());
        QVERIFY(process.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(log().contains("main:: board layout"), 30000);
        const QByteArray text = log();
        const int at = text.indexOf("main:: board layout");
        const QByteArray line = text.mid(at, text.indexOf('\n', at) - at);
        QVERIFY2(line.contains(layout.toUtf8()), line.constData());
        // The same history reaches the board once the window is up.
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("SocketHandler::replayHistory: 1 commands"), 30000);
        QVERIFY(!sandbox.web()->requests(QStringLiteral("/lesson/getTrailUrl")).isEmpty());
        QCOMPARE(sandbox.web()->requests(QStringLiteral("/lesson/getTrailUrl")).first().verdict, QStringLiteral("ok"));

        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }

private:
    QString binDir() const { return m_root.filePath(QStringLiteral("bin")); }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString logPath() const
    {
        return binDir() + QStringLiteral("/classroom_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }
    QByteArray log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
};

QTEST_MAIN(TestHistoryLayout)
#include "tst_historylayout.moc"
