/*
 * Tests ProgramInfo::answer, which inspects the command line for help and version options. It
 * returns 0 when it has answered one of them and -1 when the program should go on starting.
 * Arguments are passed as a real argc/argv pair, with argv[0] set to "lobby". The version text
 * must equal the project version macro and match a dotted pattern. Finally, each of the three
 * built programs is started without any display variables and must print its version or usage and
 * exit normally with code 0.
 */
#include "programinfo.h"
#include "qiroversion.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <vector>

// --help and --version of the three programs: answered before any window
// system is touched, with the version of the project.
class TestProgramInfo : public QObject
{
    Q_OBJECT

private slots:
    void recognisesOnlyTheInformationalOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        // -1 means nothing was answered and the caller continues; 0 is the exit code after
        // answering.
        QTest::newRow("none") << QStringList() << -1;
        QTest::newRow("--version") << QStringList{"--version"} << 0;
        QTest::newRow("-v") << QStringList{"-v"} << 0;
        QTest::newRow("--help") << QStringList{"--help"} << 0;
        // Qt options such as "-platform offscreen" may come first; a -h after them is still found.
        QTest::newRow("-h after Qt's options") << QStringList{"-platform", "offscreen", "-h"} << 0;
        // Qt's own options alone are not informational.
        QTest::newRow("Qt's options only") << QStringList{"-platform", "offscreen"} << -1;
        // The match is on the whole word, so "--versions" is not taken for "--version".
        QTest::newRow("a longer word") << QStringList{"--versions"} << -1;
    }
    void recognisesOnlyTheInformationalOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        // The QByteArrays own the argument bytes and outlive the call; the char pointers are
        // collected only after storage is filled.
        std::vector<QByteArray> storage{QByteArray("lobby")};
        for (const QString &a : arguments)
            storage.push_back(a.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &a : storage)
            argv.push_back(a.data());
        QCOMPARE(ProgramInfo::answer(int(argv.size()), argv.data(), QStringLiteral("lobby"), QStringLiteral("help")), code);
    }

    void versionIsTheProjectVersionWithTwoDigitParts()
    {
        QCOMPARE(ProgramInfo::version(), QStringLiteral(QIRO_VERSION_TEXT));
        // The pattern needs a first number, two more parts of exactly two digits each, and an
        // optional fourth number. For example, "3.02.05" passes and "3.2.5" fails.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d\\.\\d\\d(\\.\\d+)?$")).match(ProgramInfo::version()).hasMatch(),
                 qPrintable(ProgramInfo::version()));
    }

    void programsAnswerWithoutADisplay_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("firstLine");
        // Adds two rows per program, six in all.
        for (const char *name : {"lobby", "classroom", "sandbox"}) {
            const QString program = QLatin1String(name);
            QTest::newRow(qPrintable(program + QStringLiteral(" --version")))
                << program << "--version" << program + QLatin1Char(' ') + QStringLiteral(QIRO_VERSION_TEXT);
            QTest::newRow(qPrintable(program + QStringLiteral(" --help")))
                << program << "--help" << QStringLiteral("Usage: ");
        }
    }
    void programsAnswerWithoutADisplay()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, firstLine);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All three display variables are removed, so a program that tried to open a window would
        // fail to find a display instead of answering.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        // QIRO_BIN_DIR names the folder that holds the built programs.
        process.start(qEnvironmentVariable("QIRO_BIN_DIR") + QLatin1Char('/') + program, {option});
        // The wait is limited to 20 seconds.
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        QVERIFY2(out.startsWith(firstLine), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestProgramInfo)
#include "tst_programinfo.moc"
