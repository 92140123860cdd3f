// The voice of a recording: the folder's MP3 files in name order as one
// track whose position the board follows, through seeks and speed changes.

#include "recordedvoice.h"
#include "replaycontroller.h"
#include "timeline.h"
#include "voicetrack.h"

#include <QTemporaryDir>
#include <QtTest>

class TestVoiceTrack : public QObject
{
    Q_OBJECT
private slots:
    void filesMakeOneTrack();
    void boardFollowsTheVoice();
};

void TestVoiceTrack::filesMakeOneTrack()
{
    QTemporaryDir dir;
    const QByteArray mp3 = RecordedVoice::mp3(3);
    QVERIFY(mp3.size() > 1000);
    for (const char *name : {"b.mp3", "a.mp3"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(mp3);
    }
    QFile other(dir.filePath(QStringLiteral("c.encrypt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    const QStringList files = VoiceTrack::voiceFiles(dir.path());
    QCOMPARE(files, (QStringList{dir.filePath(QStringLiteral("a.mp3")), dir.filePath(QStringLiteral("b.mp3"))}));

    VoiceTrack track(QStringLiteral("fakesink"));
    QString error;
    QVERIFY2(track.open(files, &error), qPrintable(error));
    QVERIFY2(qAbs(track.duration() - 6000) < 300, qPrintable(QString::number(track.duration())));

    // Into the second file, then play: the position runs on from there.
    track.seek(4000);
    QTRY_VERIFY(qAbs(track.position() - 4000) < 100);
    track.play();
    QTRY_VERIFY_WITH_TIMEOUT(track.position() > 4400, 5000);
    track.pause();
    const qint64 paused = track.position();
    QTest::qWait(300);
    QVERIFY(qAbs(track.position() - paused) < 60);

    // Double speed: about twice the track time per wall-clock time.
    track.seek(500);
    track.setRate(2.0);
    QTRY_VERIFY(qAbs(track.position() - 500) < 100);
    QElapsedTimer clock;
    track.play();
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(track.position() > 1500, 5000);
    QVERIFY2(clock.elapsed() < 900, qPrintable(QString::number(clock.elapsed())));

    QSignalSpy ended(&track, &VoiceTrack::ended);
    track.seek(5700);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
    QCOMPARE(track.position(), track.duration());
}

void TestVoiceTrack::boardFollowsTheVoice()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("1.mp3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(RecordedVoice::mp3(6));
    file.close();
    VoiceTrack voice(QStringLiteral("fakesink"));
    QVERIFY(voice.open({file.fileName()}, nullptr));
    // A board of two strokes, the second 4 s in.
    const QString stroke = QStringLiteral("{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{\"trail\":[{\"x\":\"0.1\",\"y\":\"0.1\"},"
                                          "{\"x\":\"0.5\",\"y\":\"0.5\"}],\"width\":\"0.003906\",\"color\":\"ff0000\",\"type\":\"pencil\"}}");
    Timeline timeline({TimedCommand{0, QStringLiteral("1"), stroke}, TimedCommand{4000, QStringLiteral("1"), stroke}});
    ReplayController controller(QString(), &timeline, &voice);
    QCOMPARE(controller.duration(), voice.duration());

    // After a seek and after a speed change the board's clock is the voice's.
    for (double speed : {1.0, 2.0}) {
        controller.seek(1000);
        controller.setSpeed(speed);
        controller.play();
        QTRY_VERIFY_WITH_TIMEOUT(controller.position() > 1600, 5000);
        const qint64 board = controller.position();
        const qint64 heard = voice.position();
        QVERIFY2(qAbs(heard - board) <= 100, qPrintable(QStringLiteral("%1 %2").arg(board).arg(heard)));
        controller.pause();
    }
    controller.seek(4500);
    QCOMPARE(controller.state().currentPage().commands.size(), 2);
}

QTEST_MAIN(TestVoiceTrack)
#include "tst_voicetrack.moc"
