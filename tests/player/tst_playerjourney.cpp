// The student's road to a recorded lesson, with the real programs: the
// sandbox, the lobby signed in through its window, "查看录播" on yesterday's
// finished lesson, the lobby downloading the trail and the MP3 and starting
// the player, which opens at 00:00; Page Down seeks to the next page turn
// and the moment's export is a PDF showing that moment's strokes.

#include "uidriverclient.h"

#include <QDate>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString bin(const QString &name)
{
    return qEnvironmentVariable("QIRO_BIN_DIR") + QLatin1Char('/') + name;
}

// Coloured (not grey) pixels of a picture: the strokes on the white page.
int colouredPixels(const QImage &image)
{
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qMax(qAbs(c.red() - c.blue()), qAbs(c.green() - c.red())) > 80)
                ++coloured;
        }
    return coloured;
}

} // namespace

class TestPlayerJourney : public QObject
{
    Q_OBJECT
private slots:
    void lobbyToPlayerSeekAndExport();
};

void TestPlayerJourney::lobbyToPlayerSeekAndExport()
{
    QTemporaryDir root;
    // The lobby starts the player from its own folder, beside its environment file.
    for (const QString &program : {QStringLiteral("lobby"), QStringLiteral("player")})
        QVERIFY(QFile::copy(bin(program), root.filePath(program)));
    const QString home = root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Documents")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QIRO_PLAYER_AUDIO_SINK"), QStringLiteral("fakesink"));

    QProcess sandbox;
    sandbox.setProcessEnvironment(env);
    sandbox.setProcessChannelMode(QProcess::MergedChannels);
    sandbox.start(bin(QStringLiteral("sandbox")),
                  {QStringLiteral("--write-environment"), root.filePath(QStringLiteral("Dazod.dll")),
                   QStringLiteral("--no-teacher-media")});
    QVERIFY(sandbox.waitForStarted());
    QByteArray sandboxOut;
    QTRY_VERIFY_WITH_TIMEOUT((sandboxOut += sandbox.readAll()).contains("SANDBOX READY"), 20000);

    UiDriverClient lobbyDriver;
    UiDriverClient playerDriver;
    lobbyDriver.addTo(env);
    env.insert(QStringLiteral("QIRO_PLAYER_UI_DRIVER"), playerDriver.name());
    QProcess lobby;
    lobby.setProcessEnvironment(env);
    lobby.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lobby.setWorkingDirectory(root.path());
    lobby.start(root.filePath(QStringLiteral("lobby")), QStringList());
    QVERIFY(lobby.waitForStarted());
    QVERIFY(lobbyDriver.connectWithin(20000));

    // Sign in as the demo student.
    QVERIFY(lobbyDriver.waitVisible(QStringLiteral("userField"), 20000));
    QVERIFY(lobbyDriver.ok(QStringLiteral("click userField")));
    QVERIFY(lobbyDriver.ok(QStringLiteral("type 13800000000")));
    QVERIFY(lobbyDriver.ok(QStringLiteral("click passwordField")));
    QVERIFY(lobbyDriver.ok(QStringLiteral("type 123456")));
    QVERIFY(lobbyDriver.ok(QStringLiteral("click loginButton")));
    QVERIFY(lobbyDriver.waitVisible(QStringLiteral("homePageView"), 30000));

    // Yesterday's lesson is finished and recorded.
    const QString yesterday = QStringLiteral("day_") + QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    if (!lobbyDriver.waitVisible(yesterday, 3000))
        QVERIFY(lobbyDriver.ok(QStringLiteral("click previousWeek")));
    QVERIFY(lobbyDriver.waitVisible(yesterday));
    QVERIFY(lobbyDriver.ok(QStringLiteral("click ") + yesterday));
    QTRY_COMPARE_WITH_TIMEOUT(lobbyDriver.value(QStringLiteral("prop mainLessonButton text")), QStringLiteral("查看录播"), 10000);
    QVERIFY(lobbyDriver.ok(QStringLiteral("click mainLessonButton")));

    // The player opens at the start of the lesson. It is closed through its
    // window at the end, whatever the outcome.
    QVERIFY(playerDriver.connectWithin(60000));
    struct ClosePlayer
    {
        UiDriverClient *driver;
        ~ClosePlayer() { driver->call(QStringLiteral("key Escape")); }
    } closePlayer{&playerDriver};
    QVERIFY(playerDriver.waitVisible(QStringLiteral("playButton"), 20000));
    QCOMPARE(playerDriver.value(QStringLiteral("prop timeLabel text")).left(8), QStringLiteral("00:00:00"));
    // The voice (10 min 30 s) is longer than the board's ten minutes.
    const QString times = playerDriver.value(QStringLiteral("prop timeLabel text"));
    QVERIFY2(times.endsWith(QStringLiteral("00:10:30")), qPrintable(times));

    // To the first page turn after the start: the first courseware page.
    QVERIFY(playerDriver.value(QStringLiteral("prop pageLabel text")).startsWith(QStringLiteral("第 1 / ")));
    // Pictures of the window at three moments (QIRO_PLAYER_SHOTS keeps them).
    const QString shots = qEnvironmentVariable("QIRO_PLAYER_SHOTS", root.path());
    QVERIFY(playerDriver.ok(QStringLiteral("grab %1/journey-1-start.png").arg(shots)));
    QVERIFY(playerDriver.ok(QStringLiteral("key PageDown")));
    QTRY_VERIFY(playerDriver.value(QStringLiteral("prop pageLabel text")).startsWith(QStringLiteral("第 2 / ")));
    QCOMPARE(playerDriver.value(QStringLiteral("prop timeLabel text")).left(8), QStringLiteral("00:02:00"));
    QVERIFY(playerDriver.ok(QStringLiteral("key Right")));
    QTest::qWait(500);   // the courseware picture arrives
    QVERIFY(playerDriver.ok(QStringLiteral("grab %1/journey-2-page2.png").arg(shots)));
    QVERIFY(playerDriver.ok(QStringLiteral("click exportMomentButton")));
    QTRY_VERIFY_WITH_TIMEOUT(playerDriver.value(QStringLiteral("prop exportMessage text")).startsWith(QStringLiteral("已导出")), 30000);
    const QString message = playerDriver.value(QStringLiteral("prop exportMessage text"));
    const QString pdf = message.mid(message.indexOf(QLatin1Char(' ')) + 1).trimmed();
    QVERIFY2(QFile::exists(pdf), qPrintable(message));

    QProcess toppm;
    toppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                                            QStringLiteral("-singlefile"), pdf, root.filePath(QStringLiteral("moment"))});
    QVERIFY(toppm.waitForFinished(30000));
    QCOMPARE(toppm.exitCode(), 0);
    const QImage page(root.filePath(QStringLiteral("moment.png")));
    QVERIFY(!page.isNull());
    QVERIFY2(colouredPixels(page) > 20, "the exported moment shows no strokes");

    // Two page turns on: a later courseware page with its strokes.
    QVERIFY(playerDriver.ok(QStringLiteral("key PageDown")));
    QVERIFY(playerDriver.ok(QStringLiteral("key PageDown")));
    QVERIFY(playerDriver.ok(QStringLiteral("key Right")));
    QTRY_VERIFY(playerDriver.value(QStringLiteral("prop pageLabel text")).startsWith(QStringLiteral("第 4 / ")));
    QTest::qWait(500);   // the courseware picture arrives
    QVERIFY(playerDriver.ok(QStringLiteral("grab %1/journey-3-page4.png").arg(shots)));

    lobby.terminate();
    lobby.waitForFinished(10000);
    sandbox.terminate();
    sandbox.waitForFinished(10000);
}

QTEST_MAIN(TestPlayerJourney)
#include "tst_playerjourney.moc"
