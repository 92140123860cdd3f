#include "networkendpoints.h"
#include "sandbox.h"

#include "blockingrequest.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The lobby program, started beside the sandbox's environment file, reports
// its launch to the sandbox's collector.
class TestLobbyLaunchReport : public QObject
{
    Q_OBJECT

private slots:
    void launchIsReported()
    {
        Sandbox sandbox;
        Sandbox::Options options;
        options.seedDemoRoom = false;
        QVERIFY(sandbox.start(options));
        QNetworkAccessManager manager;
        waitForReply(manager.get(QNetworkRequest(QUrl(QStringLiteral("http://%1/version/getLatestVersion").arg(sandbox.web()->base())))), 5000);

        QTemporaryDir root;
        const QString program = root.filePath(QStringLiteral("lobby"));
        QVERIFY(QFile::copy(qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/lobby"), program));
        QVERIFY(sandbox.writeEnvironment(root.filePath(QStringLiteral("Dazod.dll"))));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("QIRO_LOOPBACK_ONLY"), QStringLiteral("1"));
        QProcess lobby;
        lobby.setProcessEnvironment(env);
        lobby.setProcessChannelMode(QProcess::MergedChannels);
        // Another test may run its own lobby at the same moment; only one
        // copy runs at a time, so try again once that one has ended.
        QByteArray output;
        for (int attempt = 0; attempt < 20; ++attempt) {
            lobby.start(program, QStringList());
            QVERIFY(lobby.waitForStarted(10000));
            const bool ended = lobby.waitForFinished(1500);
            output = lobby.readAll();
            if (!ended || !output.contains("already been running"))
                break;
            QTest::qWait(1000);
        }
        QCOMPARE(lobby.state(), QProcess::Running);

        QVERIFY(sandbox.web()->waitForRequests(QStringLiteral("/client"), 1, 20000));
        const WebRequest report = sandbox.web()->requests(QStringLiteral("/client")).first();
        const QJsonObject data = report.json.value(QLatin1String("data")).toObject();
        QCOMPARE(data.value(QLatin1String("msgType")).toString(), QStringLiteral("appLaunch"));
        QCOMPARE(data.value(QLatin1String("appVersion")).toString(), QStringLiteral("4.01.13.131"));
        bool ok = false;
        data.value(QLatin1String("time")).toString().toInt(&ok);
        QVERIFY(ok);
        QCOMPARE(report.json.value(QLatin1String("userType")).toString(), QStringLiteral("stu"));

        lobby.kill();
        lobby.waitForFinished();
        // The reporter is set up before the environment is read for the update
        // check, and the collector that is set up is not reported missing.
        output += lobby.readAll();
        const int reporter = output.indexOf("pushUrl");
        const int environment = output.indexOf("ZQHttpClient::getRunUrl");
        QVERIFY2(reporter >= 0 && environment > reporter, output.constData());
        QVERIFY(!output.contains("no quality collector"));
    }
};

QTEST_GUILESS_MAIN(TestLobbyLaunchReport)
#include "tst_lobbylaunchreport.moc"
