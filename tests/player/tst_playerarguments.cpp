// The player's ten start arguments: what the lobby passes is accepted, and
// every malformed or missing argument is refused with a message, both by the
// parser and by the real program (a non-zero exit, never a crash).

#include "playerarguments.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Hex-encodes the UTF-8 bytes, the form the player takes for the title and folder. For example,
// "ab" becomes "6162".
QString hex(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex());
}

} // namespace

class TestPlayerArguments : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void program_data();
    void program();

private:
    // Builds the ten arguments the player accepts, for the folder made in initTestCase.
    QStringList good() const;
    // m_dir holds the replay folder for the whole run and removes it at the end.
    QTemporaryDir m_dir;
    QString m_folder;
};

void TestPlayerArguments::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The folder name contains a space and non-ASCII characters, so its hex form is exercised.
    m_folder = m_dir.path() + QStringLiteral("/202612/300101 回放");
    QVERIFY(QDir().mkpath(m_folder));
    // The trail file holds one byte. It exists for the parser, but program() expects the player to
    // find no command in it and exit with 3.
    QFile trail(m_folder + QStringLiteral("/30010101.encrypt"));
    QVERIFY(trail.open(QIODevice::WriteOnly));
    trail.write("x");
}

QStringList TestPlayerArguments::good() const
{
    // Index 0 is the lesson id, 2 the hex title, 3 the hex folder with a trailing slash, 4 the
    // trail file name inside that folder, 5 "STU", and 9 the login name.
    return {QStringLiteral("300101"), QString(), hex(QStringLiteral("【编号300101】 数学/一对一 王老师")),
            hex(m_folder + QLatin1Char('/')), QStringLiteral("30010101.encrypt"), QStringLiteral("STU"),
            QStringLiteral("tok"), QStringLiteral("3.0"), QStringLiteral("4.1.13"), QStringLiteral("小明")};
}

void TestPlayerArguments::arguments_data()
{
    // Besides the codes listed, -4 empties the list.
    QTest::addColumn<int>("index");          // argument replaced, -1: none, -2: drop the last, -3: one more
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");      // part of the message, empty when accepted

    QTest::newRow("as the lobby passes them") << -1 << QString() << QString();
    QTest::newRow("none") << -4 << QString() << QStringLiteral("expected 10 arguments, got 0");
    QTest::newRow("nine") << -2 << QString() << QStringLiteral("got 9");
    QTest::newRow("eleven") << -3 << QString() << QStringLiteral("got 11");
    QTest::newRow("lessonId not a number") << 0 << QStringLiteral("30x") << QStringLiteral("lessonId");
    QTest::newRow("lessonId empty") << 0 << QString() << QStringLiteral("lessonId");
    QTest::newRow("title not hex") << 2 << QStringLiteral("zz") << QStringLiteral("title");
    QTest::newRow("title odd length") << 2 << QStringLiteral("abc") << QStringLiteral("title");
    QTest::newRow("folder not hex") << 3 << QStringLiteral("/tmp") << QStringLiteral("replay folder");
    QTest::newRow("folder empty") << 3 << QString() << QStringLiteral("replay folder");
    QTest::newRow("folder missing") << 3 << hex(QStringLiteral("/no/such/folder")) << QStringLiteral("does not exist");
    QTest::newRow("trail climbs out") << 4 << QStringLiteral("../30010101.encrypt") << QStringLiteral("trail file name");
    QTest::newRow("trail other suffix") << 4 << QStringLiteral("30010101.txt") << QStringLiteral("trail file name");
    QTest::newRow("trail missing") << 4 << QStringLiteral("9.encrypt") << QStringLiteral("missing");
    QTest::newRow("not STU") << 5 << QStringLiteral("TEA") << QStringLiteral("STU");
    // An empty title is accepted and yields an empty string.
    QTest::newRow("title may be empty") << 2 << QString() << QString();
}

void TestPlayerArguments::arguments()
{
    QFETCH(int, index);
    QFETCH(QString, value);
    QFETCH(QString, error);
    // Starts from the accepted list and applies the row's change.
    QStringList args = good();
    if (index >= 0)
        args[index] = value;
    else if (index == -2)
        args.removeLast();
    else if (index == -3)
        args << QStringLiteral("more");
    else if (index == -4)
        args.clear();

    const PlayerArguments::Parsed parsed = PlayerArguments::parse(args);
    // ok must be false exactly when the row expects an error, and the error text must contain the
    // row's part.
    QCOMPARE(parsed.ok, error.isEmpty());
    if (!error.isEmpty()) {
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
        return;
    }
    QCOMPARE(parsed.values.lessonId, QStringLiteral("300101"));
    // trailPath joins the decoded folder and the trail file name.
    QCOMPARE(parsed.values.trailPath(), m_folder + QStringLiteral("/30010101.encrypt"));
    QCOMPARE(parsed.values.loginName, QStringLiteral("小明"));
    // When argument 2 was replaced, only the empty-title row is accepted, so the original title is
    // not expected.
    if (index != 2)
        QCOMPARE(parsed.values.title, QStringLiteral("【编号300101】 数学/一对一 王老师"));
}

void TestPlayerArguments::program_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QStringList nine = good();
    nine.removeLast();
    QStringList badFolder = good();
    badFolder[3] = QStringLiteral("zz");
    QStringList brokenTrail = good();   // the trail file holds one byte, no command
    // Argument errors end with exit code 2 and an unreadable trail with 3. Each case writes its
    // message to standard error.
    QTest::newRow("no arguments") << QStringList() << 2 << QStringLiteral("expected 10 arguments");
    QTest::newRow("nine arguments") << nine << 2 << QStringLiteral("usage: player");
    QTest::newRow("bad folder") << badFolder << 2 << QStringLiteral("replay folder");
    QTest::newRow("unreadable trail") << brokenTrail << 3 << QStringLiteral("holds no command");
}

void TestPlayerArguments::program()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QProcess player;
    // The player is taken from the folder named by QIRO_BIN_DIR. NormalExit with the expected code
    // shows the program refused the input without crashing.
    player.start(qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/player"), args);
    QVERIFY(player.waitForFinished(30000));
    QCOMPARE(player.exitStatus(), QProcess::NormalExit);
    QCOMPARE(player.exitCode(), exitCode);
    const QString err = QString::fromLocal8Bit(player.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
}

// Only the parser and a child process are used, so no GUI application is created.
QTEST_GUILESS_MAIN(TestPlayerArguments)
#include "tst_playerarguments.moc"
