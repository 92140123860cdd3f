#include "sandbox.h"
#include "uidriverclient.h"
#include "webservice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The real classroom program against the sandbox, whose room is empty: the
// pages and strokes the window shows come from the lesson's recorded history,
// fetched once at start-up and replayed onto the board.
class TestHistoryJourney : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QString source = qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/classroom");
        QVERIFY2(QFile::exists(source), qPrintable(source));
        QVERIFY(QDir().mkpath(binDir()));
        QVERIFY(QFile::copy(source, binDir() + QStringLiteral("/classroom")));
        Sandbox::Options options;
        options.seedDemoRoom = false;
        options.mediaRelay = false;
        QVERIFY(m_sandbox.start(options));
        QVERIFY(m_sandbox.writeEnvironment(binDir() + QStringLiteral("/Dazod.dll")));
        const QString temp = m_root.filePath(QStringLiteral("home/Documents/Qiro/temp"));
        QVERIFY(QDir().mkpath(temp));
        QVERIFY(m_sandbox.writeLaunch(temp));
    }

    void recordedHistoryIsReplayedOnceOntoTheBoard()
    {
        UiDriverClient driver;
        QProcess classroom;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("home/.local/share")));
        driver.addTo(env);
        classroom.setProcessEnvironment(env);
        classroom.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        classroom.start(binDir() + QStringLiteral("/classroom"), QStringList());
        QVERIFY(classroom.waitForStarted());
        QVERIFY(driver.connectWithin(30000));

        // The recording holds several pages; the empty room only the blank one.
        const auto totalPages = [&driver] { return driver.value(QStringLiteral("prop bottomToolbars totalPage")).toInt(); };
        QTRY_VERIFY_WITH_TIMEOUT(totalPages() >= 4, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(driver.value(QStringLiteral("prop bottomToolbars pageButtonsEnabled")),
                                  QStringLiteral("true"), 20000);
        // Strokes of the recording are on the page shown.
        const QString shot = m_root.filePath(QStringLiteral("board.png"));
        QVERIFY(driver.ok(QStringLiteral("grab ") + shot));
        QImage image(shot);
        QVERIFY(!image.isNull());
        const QStringList rect = driver.value(QStringLiteral("find trailBoard")).split(QLatin1Char(' '));
        QCOMPARE(rect.size(), 5);
        const QRect board(int(rect.at(0).toDouble()), int(rect.at(1).toDouble()), int(rect.at(2).toDouble()),
                          int(rect.at(3).toDouble()));
        int ink = 0;
        for (int y = board.top(); y < board.bottom(); y += 2)
            for (int x = board.left(); x < board.right(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                ink += (c.red() > 180 && c.green() < 80 && c.blue() < 80) ? 1 : 0; // the recorded red stroke
            }
        QVERIFY2(ink > 20, qPrintable(QString::number(ink)));

        // Fetched once: the window does not download the history again.
        QTest::qWait(1000);
        QCOMPARE(m_sandbox.web()->requests(QStringLiteral("/lesson/getTrailUrl")).size(), 1);

        classroom.terminate();
        if (!classroom.waitForFinished(5000)) {
            classroom.kill();
            classroom.waitForFinished();
        }
    }

private:
    QString binDir() const { return m_root.filePath(QStringLiteral("bin")); }

    QTemporaryDir m_root;
    Sandbox m_sandbox;
};

QTEST_MAIN(TestHistoryJourney)
#include "tst_historyjourney.moc"
