/*
 * Runs the lobby's download paths against hostile endpoints that HostileWeb installs on the
 * fixture's web service: replay names that climb out of folders, decompression bombs, endless,
 * stalled and cut-off bodies, and file URLs. init() restores the standard endpoints, clears the
 * request log and the Qiro folder, installs the player, signs in and sets short client limits;
 * cleanup() restores the defaults and removes the player. The tests check what the student is
 * told, which files exist before and after, whether the player got arguments, peak memory, and
 * whether clicks are handled during a blocking wait.
 */
#include "blockingrequest.h"
#include "hostileweb.h"
#include "lobbyfixture.h"
#include "services/lessonlaunch.h"
#include "services/zqaccountmanageradapter.h"
#include "services/zqlessonmanageradapter.h"
#include "webendpoints.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWindow>

// The lobby against a hostile web service (the sandbox's hostile kinds): it
// writes nothing outside its folders, keeps its memory bounded, answers the
// student while a download stalls, and tells the student what went wrong.
class TestHostileWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        // Built before any measurement: the sandbox's own bomb costs memory once.
        QVERIFY(!HostileWeb::bombBody().isEmpty());
    }
    void init()
    {
        LobbyFixture::resetGlobals();
        // Each test may replace endpoints with HostileWeb::install, so the standard ones are added
        // again to start from the normal answers.
        for (const auto &row : standardEndpoints())
            m_fixture.web()->addEndpoint(row);
        m_fixture.web()->clearRequests();
        // Emptied so the trail check in hostileDownloadsKeepNothing sees only files from the
        // current test.
        QDir(m_fixture.documents() + QStringLiteral("/Qiro")).removeRecursively();
        m_fixture.installProgram(QStringLiteral("player"));
        QVERIFY(m_fixture.signIn());
        // Short limits, so that the hostile cases end quickly.
        ZQHttpClient::Limits limits;
        // For example, a body that stops sending for 600 ms ends the download, long before
        // HostileWeb::kStallMs. trailBytes is capped at 1 MiB and voiceBytes at 2 MiB.
        limits.idleMs = 600;
        limits.downloadMs = 4000;
        limits.answerMs = 4000;
        limits.trailBytes = 1024 * 1024;
        limits.voiceBytes = 2 * 1024 * 1024;
        m_fixture.client()->setLimits(limits);
    }
    void cleanup()
    {
        // A default-constructed Limits puts the shared client back on its normal limits after each
        // test.
        m_fixture.client()->setLimits(ZQHttpClient::Limits());
        m_fixture.removeProgram(QStringLiteral("player"));
    }

    void replayNamesNeverLeaveTheReplayFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("startTime");
        // The first row gets its recording number from a hostile endpoint. The other rows replace
        // the lesson's startTime with a path that climbs out, is absolute, or uses backslashes.
        QTest::newRow("recording number climbs out") << "traversal-number" << QString();
        QTest::newRow("start time climbs out") << "" << "../../x";
        QTest::newRow("start time absolute") << "" << "/../../../..";
        QTest::newRow("start time with backslash") << "" << "..\\..\\..";
    }
    void replayNamesNeverLeaveTheReplayFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, startTime);
        if (!kind.isEmpty())
            QVERIFY(HostileWeb::install(*m_fixture.web(), kind));
        const DemoData::Lesson done = m_fixture.sandbox().data()->lessons().first();
        QJsonObject lesson = m_fixture.sandbox().data()->lessonJson(done);
        if (!startTime.isEmpty())
            lesson.insert(QStringLiteral("startTime"), startTime);
        // What an escape would overwrite, delete or fill.
        const QString important = m_fixture.home() + QStringLiteral("/important.txt");
        QVERIFY(LessonLaunch::writeFile(important, "keep"));
        const QString lessonFolder = m_fixture.home() + QLatin1Char('/') + done.lessonId;
        QVERIFY(LessonLaunch::writeFile(lessonFolder + QStringLiteral("/keep.txt"), "keep"));
        const QStringList before = filesOutsideQiro();

        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        QSignalSpy message(&lessons, &ZQLessonManagerAdapter::sigMessageBoxInfo);
        QSignalSpy finished(&lessons, &ZQLessonManagerAdapter::downloadFinished);
        // The replay runs asynchronously. The test waits up to 20 s for the one message, then
        // expects no downloadFinished, unchanged files and no player arguments.
        lessons.getRepeatPlayer(lesson);
        QTRY_COMPARE_WITH_TIMEOUT(message.count(), 1, 20000);
        QVERIFY2(!message.first().first().toString().isEmpty(), "the student is told");
        QCOMPARE(finished.count(), 0);
        QCOMPARE(filesOutsideQiro(), before);
        QCOMPARE(LobbyFixture::readFile(important), QByteArray("keep"));
        QVERIFY(m_fixture.programArguments(QStringLiteral("player")).isEmpty());
    }

    void hostileDownloadsKeepNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("downloadFailed");
        // The bomb strikes the recording list first: no recording can be read.
        QTest::newRow("decompression bomb") << "bomb" << false;
        // downloadFailed says whether a message is expected. The bomb row expects none, because
        // its outcome is sigRepeatPlayer.
        QTest::newRow("endless body") << "huge" << true;
        QTest::newRow("stalled download") << "stall" << true;
        QTest::newRow("cut-off download") << "cut-off" << true;
        QTest::newRow("redirect to a local file") << "file-url" << true;
    }
    void hostileDownloadsKeepNothing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, downloadFailed);
        QVERIFY(HostileWeb::install(*m_fixture.web(), kind));
        const DemoData::Lesson done = m_fixture.sandbox().data()->lessons().first();
        const QJsonObject lesson = m_fixture.sandbox().data()->lessonJson(done);
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        QSignalSpy none(&lessons, &ZQLessonManagerAdapter::sigRepeatPlayer);
        QSignalSpy message(&lessons, &ZQLessonManagerAdapter::sigMessageBoxInfo);
        // Writing 5 to clear_refs resets the kernel's VmHWM high-water mark, so the peak read
        // afterwards covers only this download.
        resetPeakMemory();
        const qint64 peakBefore = peakMemory();
        lessons.getRepeatPlayer(lesson);
        // The student is told: the download failed, or there is nothing to play.
        QTRY_COMPARE_WITH_TIMEOUT(none.count() + message.count(), 1, 30000);
        QCOMPARE(message.count(), downloadFailed ? 1 : 0);
        // Measured in bytes and logged in KiB. The growth must stay under 48 MiB, far below the
        // hostile body sizes.
        const qint64 grown = peakMemory() - peakBefore;
        qInfo("%s: peak memory grew by %lld KiB", qPrintable(kind), grown / 1024);
        // The caps hold: nothing near the hostile sizes was kept in memory.
        QVERIFY2(grown < 48 * 1024 * 1024, qPrintable(QString::number(grown)));
        // No trail, whole or partial, stands in the replay folder.
        QDirIterator files(m_fixture.documents() + QStringLiteral("/Qiro"), QDir::Files, QDirIterator::Subdirectories);
        // A .encrypt or .txt file at any depth under Qiro fails the test, and its path appears in
        // the message.
        while (files.hasNext()) {
            const QString file = files.next();
            QVERIFY2(!file.endsWith(QLatin1String(".encrypt")) && !file.endsWith(QLatin1String(".txt")), qPrintable(file));
        }
        QVERIFY(m_fixture.programArguments(QStringLiteral("player")).isEmpty());
    }

    // The update is started only when whole; any hostile download fails
    // visibly, and leaves neither "update" nor a partial file behind.
    void hostileUpdateDownloadsFail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("url");
        // The first row passes a file: URL directly, the second gets one through a redirect, and
        // the last passes an empty address with no hostile kind installed.
        QTest::newRow("local file") << "file-url" << "file:///etc/passwd";
        QTest::newRow("redirect to a local file") << "file-url" << "/download/update.exe";
        QTest::newRow("endless body") << "huge" << "/download/update.exe";
        QTest::newRow("stalled download") << "stall" << "/download/update.exe";
        QTest::newRow("cut-off download") << "cut-off" << "/download/update.exe";
        QTest::newRow("no address") << "" << "";
    }
    void hostileUpdateDownloadsFail()
    {
        QFETCH(QString, kind);
        QFETCH(QString, url);
        if (!kind.isEmpty())
            QVERIFY(HostileWeb::install(*m_fixture.web(), kind));
        ZQAccountManagerAdapter adapter(m_fixture.account(), 60000);
        ZQAccountManagerAdapter::UpdateLimits limits;
        // The update may be at most 2 MiB, may go 600 ms without data, and may take 5 s in all.
        // For example, the endless body reaches the byte cap and the stall reaches the idle limit.
        limits.maxBytes = 2 * 1024 * 1024;
        limits.idleMs = 600;
        limits.totalMs = 5000;
        adapter.setUpdateLimits(limits);
        QSignalSpy failed(&adapter, &ZQAccountManagerAdapter::sigUpdateFailed);
        // Paths starting with "/" are made absolute on the fixture's base URL; the file: URL and
        // the empty address are passed unchanged.
        const QString source = url.startsWith(QLatin1Char('/')) ? m_fixture.client()->baseUrl() + url : url;
        // The bin folder's listing, hidden files included, must be the same afterwards, so a
        // partial file under any name fails the test.
        const QStringList before = QDir(m_fixture.binDir()).entryList(QDir::Files | QDir::Hidden);
        adapter.downLoadUpdateExe(source);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QVERIFY(!QFile::exists(m_fixture.binDir() + QStringLiteral("/update")));
        QCOMPARE(QDir(m_fixture.binDir()).entryList(QDir::Files | QDir::Hidden), before);
    }

    // While a download stalls, the window still takes the student's clicks.
    void clicksAreHandledDuringAStalledDownload()
    {
        QVERIFY(HostileWeb::install(*m_fixture.web(), QStringLiteral("stall")));
        // A plain window receives the synthetic press. The probe only watches its events and never
        // consumes them.
        QWindow window;
        window.resize(100, 100);
        window.show();
        ClickProbe probe;
        window.installEventFilter(&probe);
        const QString url = m_fixture.client()->baseUrl() + QStringLiteral("/download/update.exe");
        // The single shot is due 200 ms after the blocking queryGet starts. It can only fire if
        // that wait runs an event loop, and when it fires it starts the probe's clock and posts
        // the press.
        QTimer::singleShot(200, this, [&] {
            probe.sent.start();
            QWindowSystemInterface_click(&window);
        });
        QElapsedTimer waited;
        waited.start();
        // Blocks until the stalled Trail fetch is given up; the empty body below shows that it
        // was.
        const QByteArray body = m_fixture.client()->queryGet(url, ZQHttpClient::Fetch::Trail);
        const qint64 waitMs = waited.elapsed();
        QVERIFY(body.isEmpty());
        QVERIFY2(probe.handledAtMs >= 0, "the click was handled during the wait");
        // True only if the press was dispatched while a blocking request was still waiting, not
        // after queryGet returned.
        QVERIFY(probe.handledWhileWaiting);
        qInfo("click handled %lld ms after it was sent; the stalled download ended after %lld ms", probe.handledAtMs,
              waitMs);
        // The idle limit ended the wait, long before the stall would.
        QVERIFY(waitMs < HostileWeb::kStallMs);
    }

private:
    // Records only the first press. handledAtMs holds the milliseconds from posting to handling,
    // or -1 before any press; handledWhileWaiting stores whether blockingWaitDepth() was above
    // zero at that moment.
    struct ClickProbe : QObject
    {
        QElapsedTimer sent;
        qint64 handledAtMs = -1;
        bool handledWhileWaiting = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress && handledAtMs < 0) {
                handledAtMs = sent.elapsed();
                handledWhileWaiting = blockingWaitDepth() > 0;
            }
            return false;
        }
    };
    // A press as the window system delivers it: queued, then dispatched by the event loop.
    static void QWindowSystemInterface_click(QWindow *window)
    {
        // Posted rather than sent, so the press waits in the queue and is handled only when an
        // event loop runs. The three points are the local, scene and global positions.
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10),
                                                            QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                                                            Qt::NoModifier, Qt::MouseEventSynthesizedByApplication));
    }

    // Every file under the temporary home, except the lobby's own folders.
    QStringList filesOutsideQiro() const
    {
        QStringList files;
        // Walks the parent folder of home, hidden files included, so files written beside home are
        // counted too. The trailing slash on the Qiro prefix keeps a sibling folder whose name
        // only starts with Qiro from being skipped.
        QDirIterator it(QFileInfo(m_fixture.home()).absolutePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        const QString qiro = m_fixture.documents() + QStringLiteral("/Qiro/");
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.startsWith(qiro))
                files << file;
        }
        // Sorted so that the lists taken before and after compare equal whatever order the
        // iterator returns.
        files.sort();
        return files;
    }

    // The peak resident size since the last resetPeakMemory().
    static void resetPeakMemory()
    {
        // If clear_refs cannot be opened, nothing is reset, and peakMemory reports the peak since
        // the process started.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    static qint64 peakMemory()
    {
        const QByteArray status = LobbyFixture::readFile(QStringLiteral("/proc/self/status"));
        for (const QByteArray &line : status.split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        }
        return 0;
    }

    LobbyFixture m_fixture;
};

QTEST_MAIN(TestHostileWeb)
#include "tst_hostileweb.moc"
