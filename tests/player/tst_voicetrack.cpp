// The voice of a recording: the folder's MP3 files in name order as one
// track whose position the board follows, through seeks and speed changes.

#include "recordedvoice.h"
#include "voicetrack.h"

#include <QTemporaryDir>
#include <QtTest>

class TestVoiceTrack : public QObject
{
    Q_OBJECT
private slots:
    void filesMakeOneTrack();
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

QTEST_MAIN(TestVoiceTrack)
#include "tst_voicetrack.moc"
