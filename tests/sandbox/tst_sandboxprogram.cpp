/*
 * Runs the built sandbox program as a child process and checks it only from outside. The first
 * test passes port 0 for all three listeners, asks for an environment file, a launch file and a
 * one-line bot script, and reads the chosen ports from the "SANDBOX READY" line. It checks that
 * both files name those ports and that the bot's stroke appears in the log. It then stops the
 * program with SIGTERM or SIGINT and expects a normal exit with code 0 and a closed TCP port. The
 * second test starts the hostile mode: an unknown kind must exit with code 2 and name itself on
 * stderr, while "file-url" must answer the update check with a file URL. Both tests skip when no
 * program file exists at the path built from QIRO_BIN_DIR.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The `sandbox` program as the demo runs it: ready line, files, clean stop.
class TstSandboxProgram : public QObject
{
    Q_OBJECT
private slots:
    void runsWritesAndStops_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void runsWritesAndStops()
    {
        QFETCH(int, signal);
        // qEnvironmentVariable gives an empty string when the variable is unset, so the path is
        // then "/sandbox"; the existence check below skips the test instead of letting it fail.
        const QString program = qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/sandbox");
        if (!QFileInfo::exists(program))
            QSKIP("the sandbox program is not built");
        QTemporaryDir dir;
        QFile script(dir.filePath(QStringLiteral("bot.txt")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // One script line is enough, because the test only waits for a trail command from the bot
        // to appear in the log.
        script.write("0 draw 0.1,0.1 0.2,0.2\n");
        script.close();

        QProcess process;
        // Keeping stderr apart means only stdout is scanned for the ready line and the relay log.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // Port 0 lets the program pick free ports, which it reports on the ready line. The
        // environment and launch files point into "bin" and "temp" directories that do not yet
        // exist in the fresh temporary directory.
        process.start(program, {QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--tcp-port"), QStringLiteral("0"),
                                QStringLiteral("--udp-port"), QStringLiteral("0"),
                                QStringLiteral("--write-environment"), dir.filePath(QStringLiteral("bin/Dazod.dll")),
                                QStringLiteral("--write-launch"), dir.filePath(QStringLiteral("temp")),
                                QStringLiteral("--bot"), script.fileName()});
        QVERIFY(process.waitForStarted());
        // MultilineOption lets ^ and $ match at each line of the collected output, so earlier log
        // lines before the ready line do not stop the match. The three captures are the http, tcp
        // and udp ports.
        static const QRegularExpression ready(QStringLiteral("^SANDBOX READY http=(\\d+) tcp=(\\d+) udp=(\\d+)$"),
                                              QRegularExpression::MultilineOption);
        QString out;
        QRegularExpressionMatch match;
        // Output arrives in chunks, so each poll appends to out. A ready line split across two
        // reads matches once it is complete. The wait is limited to 10000 ms.
        QVERIFY(QTest::qWaitFor([&] {
            out += QString::fromUtf8(process.readAllStandardOutput());
            match = ready.match(out);
            return match.hasMatch();
        }, 10000));
        const QString http = match.captured(1);
        const QString tcp = match.captured(2);

        QSettings env(dir.filePath(QStringLiteral("bin/Dazod.dll")), QSettings::IniFormat);
        QCOMPARE(env.value(QStringLiteral("EnvironmentType/type")).toInt(), 1);
        QCOMPARE(env.value(QStringLiteral("V2.4/formal")).toString(), QStringLiteral("127.0.0.1:") + http);
        QFile launch(dir.filePath(QStringLiteral("temp/courware.ini")));
        QVERIFY(launch.open(QIODevice::ReadOnly));
        // The launch file is two texts split by "###"; the second is JSON whose "port" string must
        // equal the TCP port from the ready line.
        const QStringList parts = QString::fromUtf8(launch.readAll()).split(QStringLiteral("###"));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(parts.at(1).toUtf8()).object().value(QLatin1String("port")).toString(), tcp);

        // The bot's stroke shows up in the program's readable log of the room.
        QVERIFY(QTest::qWaitFor([&] {
            // out keeps everything read since start, so the search also covers lines that came
            // with the ready line.
            out += QString::fromUtf8(process.readAllStandardOutput());
            return out.contains(QLatin1String("[relay]")) && out.contains(QLatin1String("\"command\":\"trail\""));
        }, 10000));

        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(10000));
        // QProcess reports NormalExit only when the process exits by itself, so this shows the
        // program caught the signal and stopped rather than being killed by it.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, tcp.toUShort());
        // Once the program has exited nothing listens on its TCP port, so the connection must fail
        // within 1000 ms.
        QVERIFY(!probe.waitForConnected(1000)); // the ports are closed
    }

    // The hostile mode: an unknown kind is refused; a known one answers as
    // its table says (here: the update offer pointing at a local file).
    void hostileMode_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        // A nonzero exit code in a row means the program is expected to refuse the kind and exit
        // by itself.
        QTest::newRow("unknown kind") << "friendly" << 2;
        QTest::newRow("file url") << "file-url" << 0;
    }
    void hostileMode()
    {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        const QString program = qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/sandbox");
        if (!QFileInfo::exists(program))
            QSKIP("the sandbox program is not built");
        QProcess process;
        process.start(program, {QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--tcp-port"),
                                QStringLiteral("0"), QStringLiteral("--udp-port"), QStringLiteral("0"),
                                QStringLiteral("--hostile"), kind});
        QVERIFY(process.waitForStarted());
        // On refusal the program never prints a ready line; the test waits for the exit and looks
        // for the kind's name in stderr.
        if (exitCode != 0) {
            QVERIFY(process.waitForFinished(10000));
            QCOMPARE(process.exitCode(), exitCode);
            QVERIFY(process.readAllStandardError().contains(kind.toUtf8()));
            return;
        }
        // Only the HTTP port is needed here, so the pattern stops after its capture.
        static const QRegularExpression ready(QStringLiteral("^SANDBOX READY http=(\\d+)"), QRegularExpression::MultilineOption);
        QString out;
        QRegularExpressionMatch match;
        QVERIFY(QTest::qWaitFor([&] {
            out += QString::fromUtf8(process.readAllStandardOutput());
            match = ready.match(out);
            return match.hasMatch();
        }, 10000));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, match.captured(1).toUShort());
        QVERIFY(socket.waitForConnected(5000));
        // A raw HTTP request is written to the socket. Connection: close lets the server end the
        // stream after one answer.
        socket.write("POST /v2.4/version/getLatestVersion HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        // The loop ends as soon as the file URL appears or the server closes the connection. The
        // QVERIFY2 below tells the two cases apart and prints what arrived.
        QVERIFY(QTest::qWaitFor([&] {
            socket.waitForReadyRead(100);
            answer += socket.readAll();
            return answer.contains("file:///etc/passwd") || socket.state() == QAbstractSocket::UnconnectedState;
        }, 10000));
        QVERIFY2(answer.contains("file:///etc/passwd"), answer.constData());
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TstSandboxProgram)
#include "tst_sandboxprogram.moc"
