#include "boardpixels.h"
#include "classroomjourney.h"
#include "uidriverclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// The student's live lesson end to end, on the real programs: the sandbox
// (web service, classroom server, media relay and the scripted teacher), the
// real lobby, and the real tutorlive that the lobby starts when the student
// presses "进入教室"; and auditlive watching the same kind of lesson. Driven
// through the windows only.
// The scripted teacher's pen ("color 00aa00"): no colour of the demo room's own history.
const QColor kTeacherPen(0x00, 0xaa, 0x00);

class TstLiveJourney : public QObject
{
    Q_OBJECT

private slots:
    void studentAttendsFromTheLobby();
    void auditorWatchesWithoutTakingPart();
    void cleanup();

private:
    // The program directory: the lobby and the live classrooms (the
    // classroom program under their names) beside the sandbox's environment file.
    bool install()
    {
        const QString from = qEnvironmentVariable("QIRO_BIN_DIR");
        QDir().mkpath(binDir());
        QDir().mkpath(tempDir());
        const auto link = [&](const QString &source, const QString &name) {
            const QString target = binDir() + QLatin1Char('/') + name;
            return QFileInfo(target).isSymLink() || QFile::link(from + QLatin1Char('/') + source, target);
        };
        return link(QStringLiteral("lobby"), QStringLiteral("lobby")) && link(QStringLiteral("classroom"), QStringLiteral("tutorlive"))
               && link(QStringLiteral("classroom"), QStringLiteral("auditlive"));
    }
    bool startSandbox(const QString &teacherScript)
    {
        const QString script = m_root.filePath(QStringLiteral("teacher.txt"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(teacherScript.toUtf8()) < 0)
            return false;
        file.close();
        m_sandboxOut.clear();
        m_sandbox.setProcessChannelMode(QProcess::SeparateChannels);
        m_sandbox.start(qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/sandbox"),
                        {QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--tcp-port"), QStringLiteral("0"),
                         QStringLiteral("--udp-port"), QStringLiteral("0"), QStringLiteral("--write-environment"),
                         binDir() + QStringLiteral("/Dazod.dll"), QStringLiteral("--write-launch"), tempDir(),
                         QStringLiteral("--teacher-bot"), script, QStringLiteral("--control")});
        return m_sandbox.waitForStarted(5000) && waitForSandbox(QStringLiteral("SANDBOX READY"), 15000);
    }
    QString sandboxOutput()
    {
        m_sandboxOut += QString::fromUtf8(m_sandbox.readAllStandardOutput());
        return m_sandboxOut;
    }
    bool waitForSandbox(const QString &fragment, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return sandboxOutput().contains(fragment); }, ms);
    }
    // Room lines ("ROOM << …" from a client, "ROOM >> …" to it) holding every fragment.
    int roomLines(const QStringList &fragments)
    {
        int count = 0;
        const QStringList lines = sandboxOutput().split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            bool all = line.startsWith(QLatin1String("ROOM "));
            for (const QString &f : fragments)
                all = all && line.contains(f);
            count += all ? 1 : 0;
        }
        return count;
    }
    // One order to the sandbox and its answer (sandbox/sandboxcontrol.h).
    QString control(const QString &order)
    {
        const int from = sandboxOutput().size();
        m_sandbox.write(order.toUtf8() + '\n');
        const QString prefix = QStringLiteral("CONTROL ") + order.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
        QString answer;
        QTest::qWaitFor([&] {
            const QStringList lines = sandboxOutput().mid(from).split(QLatin1Char('\n'));
            for (const QString &line : lines)
                if (line.startsWith(prefix))
                    answer = line.mid(prefix.size());
            return !answer.isEmpty();
        }, 5000);
        return answer;
    }
    QJsonArray roomHistory() { return QJsonDocument::fromJson(control(QStringLiteral("history")).toUtf8()).array(); }
    int historyTrailsOf(const QString &sender)
    {
        int count = 0;
        for (const QJsonValue &v : roomHistory()) {
            const QJsonObject e = v.toObject();
            count += e.value(QLatin1String("sender")).toString() == sender
                         && e.value(QLatin1String("body")).toString().contains(QLatin1String("\"command\":\"trail\""));
        }
        return count;
    }
    QString launchValue(const QString &key) const
    {
        QFile file(tempDir() + QStringLiteral("/courware.ini"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QStringList parts = QString::fromUtf8(file.readAll()).split(QStringLiteral("###"));
        if (key == QLatin1String("lessonId"))
            return QJsonDocument::fromJson(parts.value(0).toUtf8()).object().value(QLatin1String("data")).toObject()
                .value(QLatin1String("lessonId")).toVariant().toString();
        return QJsonDocument::fromJson(parts.value(1).toUtf8()).object().value(key).toString();
    }
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("QIRO_LOOPBACK_ONLY"), QStringLiteral("1"));
        return env;
    }
    // Copies of a program of our directory that still run (by the path they were started with).
    int running(const QString &program) const
    {
        int count = 0;
        const QByteArray path = (binDir() + QLatin1Char('/') + program).toUtf8();
        const auto entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (!cmdline.open(QIODevice::ReadOnly) || cmdline.readAll().split('\0').value(0) != path)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
            const int close = text.lastIndexOf(')');
            count += close > 0 && text.mid(close + 2, 1) != "Z";
        }
        return count;
    }
    // A stroke across the middle of the board, in window coordinates.
    static bool strokeAcrossBoard(UiDriverClient &ui, double row)
    {
        const QStringList box = ui.value(QStringLiteral("find trailBoard")).split(QLatin1Char(' '));
        if (box.size() < 4)
            return false;
        const double x = box.at(0).toDouble(), y = box.at(1).toDouble(), w = box.at(2).toDouble(), h = box.at(3).toDouble();
        return ui.ok(QStringLiteral("drag %1 %2 %3 %4 20").arg(x + w * 0.2).arg(y + h * row).arg(x + w * 0.7).arg(y + h * row));
    }
    // The end of a program's daily log beside it, for failure messages.
    QString programLog(const QString &program) const
    {
        QString text;
        const auto logs = QDir(binDir()).entryInfoList({program + QStringLiteral("_*.log")}, QDir::Files);
        for (const QFileInfo &info : logs) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text.right(3000);
    }
    static void screenshot(UiDriverClient &ui, const QString &step)
    {
        const QString folder = qEnvironmentVariable("QIRO_JOURNEY_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        ui.call(QStringLiteral("grab %1/%2-%3.png").arg(folder, QString::fromLatin1(QTest::currentTestFunction()), step));
    }
    QString binDir() const { return m_root.filePath(QStringLiteral("bin")); }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString tempDir() const { return home() + QStringLiteral("/Documents/Qiro/temp"); }

    QTemporaryDir m_root;
    QProcess m_sandbox;
    QString m_sandboxOut;
    QProcess m_lobby;
    QProcess m_auditor;
};

void TstLiveJourney::cleanup()
{
    ClassroomJourney::stop(m_auditor);
    ClassroomJourney::stop(m_lobby);
    // The live classroom the lobby started ends with the lesson; one that a
    // failed step left behind is ended here, by its process id.
    const auto entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly)
            && cmdline.readAll().split('\0').value(0) == (binDir() + QStringLiteral("/tutorlive")).toUtf8())
            ::kill(pid_t(entry.toLongLong()), SIGKILL);
    }
    ClassroomJourney::stop(m_sandbox);
}

void TstLiveJourney::studentAttendsFromTheLobby()
{
    QVERIFY(install());
    // The teacher waits for the student, starts, draws, and after a while
    // lends the brush; later the lesson ends.
    QVERIFY(startSandbox(QStringLiteral("0 await-peer\n"
                                        "1000 start-class\n"
                                        "0 color 00aa00\n"
                                        "500 draw 0.10,0.20 0.25,0.24 0.40,0.22 0.55,0.28 0.70,0.24\n"
                                        "6000 brush 1\n"
                                        "12000 finish-class\n")));
    const QString lessonId = launchValue(QStringLiteral("lessonId"));
    const QString studentId = launchValue(QStringLiteral("id"));
    QVERIFY(!lessonId.isEmpty());
    // The lobby is to write the live lesson's launch file itself.
    QFile::remove(tempDir() + QStringLiteral("/courware.ini"));

    UiDriverClient lobbyUi;
    UiDriverClient tutorUi;
    QProcessEnvironment env = programEnvironment();
    lobbyUi.addTo(env);
    tutorUi.addTo(env, QStringLiteral("tutorlive"));
    m_lobby.setProcessEnvironment(env);
    m_lobby.setProcessChannelMode(QProcess::MergedChannels);
    m_lobby.start(binDir() + QStringLiteral("/lobby"), QStringList());
    QVERIFY(m_lobby.waitForStarted(10000));
    QVERIFY(lobbyUi.connectWithin(30000));

    // Sign in with the demo account.
    QVERIFY(lobbyUi.clickWhenVisible(QStringLiteral("userField"), 30000));
    QVERIFY(lobbyUi.ok(QStringLiteral("type 13800000000")));
    QVERIFY(lobbyUi.ok(QStringLiteral("click passwordField")));
    QVERIFY(lobbyUi.ok(QStringLiteral("type 123456")));
    QVERIFY(lobbyUi.ok(QStringLiteral("click loginButton")));

    // "进入教室" on today's live lesson (the right-most button of its card).
    const QString card = QStringLiteral("lessonCard_") + lessonId;
    QVERIFY2(lobbyUi.waitVisible(card, 30000), qPrintable(QString::fromUtf8(m_lobby.readAll())));
    const QStringList box = lobbyUi.value(QStringLiteral("find ") + card).split(QLatin1Char(' '));
    QVERIFY(box.size() >= 4);
    const int lessonLists = sandboxOutput().count(QStringLiteral("/lesson/getStuLesson"));
    QVERIFY(lobbyUi.ok(QStringLiteral("click %1 %2 %3").arg(card).arg(box.at(2).toDouble() - 40).arg(box.at(3).toDouble() / 2)));

    // tutorlive starts, enters the room as the student and follows the teacher.
    QVERIFY2(tutorUi.connectWithin(30000), qPrintable(sandboxOutput().right(3000)));
    QVERIFY2(tutorUi.waitVisible(QStringLiteral("topBar"), 20000), qPrintable(programLog(QStringLiteral("tutorlive"))));
    QVERIFY(QFile::exists(tempDir() + QStringLiteral("/stutemp.ini")));
    QVERIFY2(waitForSandbox(QStringLiteral("user=%1 lesson=%2 [enter]").arg(studentId, lessonId), 20000),
             qPrintable(sandboxOutput().right(3000)));
    // The student's layout: none of the teacher's tools, and no pen until the brush is lent.
    QVERIFY(tutorUi.waitVisible(QStringLiteral("toolKey6")));
    QVERIFY(tutorUi.value(QStringLiteral("find toolKey1")).endsWith(QLatin1String(" 0")));
    QVERIFY(tutorUi.value(QStringLiteral("find toolKey3")).endsWith(QLatin1String(" 0")));
    QVERIFY(tutorUi.value(QStringLiteral("find addPage")).endsWith(QLatin1String(" 0")));
    // Turning pages moves everyone's page: not without the teacher's page right.
    QCOMPARE(tutorUi.value(QStringLiteral("prop bottomToolbars turnEnabled")), QStringLiteral("false"));
    const QString picture = m_root.filePath(QStringLiteral("board.png"));
    const bool teacherDrew = QTest::qWaitFor([&] { return boardPixelsOf(tutorUi, picture, kTeacherPen) > 100; }, 20000);
    screenshot(tutorUi, QStringLiteral("teacher-drew"));
    QVERIFY(teacherDrew);

    // Before the brush is lent, a stroke of the student goes nowhere.
    QCOMPARE(tutorUi.value(QStringLiteral("prop trailBoard canDraw")), QStringLiteral("false"));
    QVERIFY(strokeAcrossBoard(tutorUi, 0.6));
    QTest::qWait(1000);
    QCOMPARE(roomLines({QStringLiteral("ROOM << "), QStringLiteral("user=") + studentId, QStringLiteral("\"command\":\"trail\"")}), 0);

    // With the brush, the stroke reaches the room's history.
    QVERIFY(QTest::qWaitFor([&] { return tutorUi.value(QStringLiteral("prop trailBoard canDraw")) == QLatin1String("true"); }, 20000));
    QVERIFY(tutorUi.waitVisible(QStringLiteral("toolKey1")));
    QVERIFY(tutorUi.value(QStringLiteral("find toolKey3")).endsWith(QLatin1String(" 0")));
    QVERIFY(strokeAcrossBoard(tutorUi, 0.7));
    QVERIFY(QTest::qWaitFor([&] { return historyTrailsOf(studentId) > 0; }, 10000));
    screenshot(tutorUi, QStringLiteral("student-drew"));

    // The teacher ends the lesson: tutorlive shows the closing view and ends,
    // and the lobby asks for its lesson list again.
    QVERIFY(tutorUi.waitVisible(QStringLiteral("popupWidget"), 30000));
    screenshot(tutorUi, QStringLiteral("lesson-finished"));
    QVERIFY(QTest::qWaitFor([&] { return running(QStringLiteral("tutorlive")) == 0; }, 30000));
    QVERIFY(QTest::qWaitFor([&] { return sandboxOutput().count(QStringLiteral("/lesson/getStuLesson")) > lessonLists; }, 15000));
}

void TstLiveJourney::auditorWatchesWithoutTakingPart()
{
    QVERIFY(install());
    QVERIFY(startSandbox(QStringLiteral("0 await-peer\n"
                                        "1000 start-class\n"
                                        "0 color 00aa00\n"
                                        "500 draw 0.10,0.20 0.25,0.24 0.40,0.22 0.55,0.28 0.70,0.24\n"
                                        "500 brush 1\n")));
    // The launch file the lobby writes for another user: the suffixed id.
    const QString auditorId = launchValue(QStringLiteral("id")) + QStringLiteral("42");
    QFile launch(tempDir() + QStringLiteral("/courware.ini"));
    QVERIFY(launch.open(QIODevice::ReadOnly));
    QByteArray text = launch.readAll();
    launch.close();
    text.replace("\"id\":\"" + launchValue(QStringLiteral("id")).toUtf8() + "\"", "\"id\":\"" + auditorId.toUtf8() + "\"");
    QFile attend(tempDir() + QStringLiteral("/stutempattend.ini"));
    QVERIFY(attend.open(QIODevice::WriteOnly));
    attend.write(text);
    attend.close();

    UiDriverClient ui;
    QProcessEnvironment env = programEnvironment();
    ui.addTo(env, QStringLiteral("auditlive"));
    m_auditor.setProcessEnvironment(env);
    m_auditor.setProcessChannelMode(QProcess::MergedChannels);
    m_auditor.start(binDir() + QStringLiteral("/auditlive"), QStringList());
    QVERIFY(m_auditor.waitForStarted(10000));
    QVERIFY2(ui.connectWithin(30000), qPrintable(QString::fromUtf8(m_auditor.readAll())));
    QVERIFY2(ui.waitVisible(QStringLiteral("topBar"), 20000), qPrintable(programLog(QStringLiteral("auditlive"))));
    QVERIFY2(waitForSandbox(QStringLiteral("user=%1 ").arg(auditorId) + QStringLiteral("lesson="), 20000),
             qPrintable(sandboxOutput().right(3000)));
    // The auditor's layout: no drawing tools, no camera or microphone buttons.
    QVERIFY(ui.value(QStringLiteral("find toolKey1")).endsWith(QLatin1String(" 0")));
    QVERIFY(ui.value(QStringLiteral("find cameraButton")).endsWith(QLatin1String(" 0")));

    const QString picture = m_root.filePath(QStringLiteral("board.png"));
    QVERIFY(QTest::qWaitFor([&] { return boardPixelsOf(ui, picture, kTeacherPen) > 100; }, 20000));
    screenshot(ui, QStringLiteral("teacher-drew"));

    // Even with the brush lent to it, the auditor draws nothing and sends no command of its own.
    QVERIFY(waitForSandbox(QStringLiteral("\"auth\":\"1\""), 10000));
    QTest::qWait(500);
    QVERIFY(strokeAcrossBoard(ui, 0.7));
    QTest::qWait(1500);
    QCOMPARE(roomLines({QStringLiteral("ROOM << "), QStringLiteral("user=") + auditorId, QStringLiteral("[relay]")}), 0);
    QCOMPARE(historyTrailsOf(auditorId), 0);

    // It watches and listens in the lesson's media room, and sends nothing
    // there while the teacher's picture and tone flow.
    QVERIFY2(QTest::qWaitFor([&] { return control(QStringLiteral("relay")).contains(QLatin1Char('"') + auditorId + QLatin1Char('"')); }, 20000),
             qPrintable(control(QStringLiteral("relay"))));
    const QString teacherId = QString::number(QJsonDocument::fromJson(text.left(text.indexOf("###"))).object()
                                                  .value(QLatin1String("data")).toObject().value(QLatin1String("teacher")).toObject()
                                                  .value(QLatin1String("teacherId")).toVariant().toLongLong());
    const qint64 teacherBefore = control(QStringLiteral("media-from ") + teacherId).toLongLong();
    QTest::qWait(2000);
    QVERIFY(control(QStringLiteral("media-from ") + teacherId).toLongLong() > teacherBefore);
    QCOMPARE(control(QStringLiteral("media-from ") + auditorId), QStringLiteral("0"));
    screenshot(ui, QStringLiteral("watching"));
}

QTEST_MAIN(TstLiveJourney)
#include "tst_livejourney.moc"
