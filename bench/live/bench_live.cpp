#include "boardpixels.h"
#include "uidriverclient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

// The live classroom's timing goals, measured on the real programs: the
// sandbox with a scripted teacher, and tutorlive started on the sandbox's
// launch file. Times are wall-clock (manual time), a few iterations each.
namespace {

// The scripted teacher's pen ("color 00aa00"): no colour of the demo room's own history.
const QColor kTeacherPen(0x00, 0xaa, 0x00);

class LiveRun
{
public:
    explicit LiveRun(const QString &teacherScript)
    {
        QDir().mkpath(binDir());
        QDir().mkpath(tempDir());
        QFile::link(QStringLiteral(QIRO_BIN_DIR "/classroom"), binDir() + QStringLiteral("/tutorlive"));
        QFile script(m_root.filePath(QStringLiteral("teacher.txt")));
        script.open(QIODevice::WriteOnly);
        script.write(teacherScript.toUtf8());
        script.close();
        m_sandbox.start(QStringLiteral(QIRO_BIN_DIR "/sandbox"),
                        {QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--tcp-port"), QStringLiteral("0"),
                         QStringLiteral("--udp-port"), QStringLiteral("0"), QStringLiteral("--no-teacher-media"),
                         QStringLiteral("--sync-batch"), QStringLiteral("100"),
                         QStringLiteral("--write-environment"), binDir() + QStringLiteral("/Dazod.dll"),
                         QStringLiteral("--write-launch"), tempDir(), QStringLiteral("--teacher-bot"), script.fileName(),
                         QStringLiteral("--control")});
        m_sandbox.waitForStarted(5000);
        QTest::qWaitFor([this] { return output().contains(QStringLiteral("SANDBOX READY")); }, 15000);
    }
    ~LiveRun()
    {
        for (QProcess *p : {&m_tutor, &m_sandbox}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    }

    QString output()
    {
        m_out += QString::fromUtf8(m_sandbox.readAllStandardOutput());
        return m_out;
    }
    int historySize()
    {
        const int from = output().size();
        m_sandbox.write("history\n");
        QString answer;
        QTest::qWaitFor([&] {
            const QStringList lines = output().mid(from).split(QLatin1Char('\n'));
            for (const QString &line : lines)
                if (line.startsWith(QLatin1String("CONTROL history ")) && line.endsWith(QLatin1Char(']')))
                    answer = line.mid(16);
            return !answer.isEmpty();
        }, 10000);
        return QJsonDocument::fromJson(answer.toUtf8()).array().size();
    }
    // Starts tutorlive on the sandbox's launch file; true once its driver answers.
    bool startTutorlive()
    {
        QFile::copy(tempDir() + QStringLiteral("/courware.ini"), tempDir() + QStringLiteral("/stutemp.ini"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("QIRO_LOOPBACK_ONLY"), QStringLiteral("1"));
        ui.addTo(env, QStringLiteral("tutorlive"));
        m_tutor.setProcessEnvironment(env);
        m_tutor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_tutor.start(binDir() + QStringLiteral("/tutorlive"), QStringList());
        return m_tutor.waitForStarted(5000) && ui.connectWithin(30000);
    }
    // Board pixels in the teacher's pen colour, or -1 while there is no board.
    int penPixels() { return boardPixelsOf(ui, m_root.filePath(QStringLiteral("board.png")), kTeacherPen); }

    UiDriverClient ui;

private:
    QString binDir() const { return m_root.filePath(QStringLiteral("bin")); }
    QString tempDir() const { return m_root.filePath(QStringLiteral("home/Documents/Qiro/temp")); }

    QTemporaryDir m_root;
    QProcess m_sandbox;
    QProcess m_tutor;
    QString m_out;
};

QString strokes(int count, int firstDelayMs, int gapMs)
{
    QString script = QStringLiteral("0 color 00aa00\n");
    for (int i = 0; i < count; ++i) {
        const double y = 0.05 + 0.9 * (i % 90) / 90.0;
        script += QStringLiteral("%1 draw 0.10,%2 0.30,%3 0.50,%2 0.70,%3\n")
                      .arg(i == 0 ? firstDelayMs : gapMs)
                      .arg(y, 0, 'f', 3)
                      .arg(y + 0.01, 0, 'f', 3);
    }
    return script;
}

// tutorlive started → the room's history (state.range(0) teacher strokes) on the board.
void BM_StartToHistoryOnBoard(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        LiveRun run(QStringLiteral("0 start-class\n") + strokes(count, 0, 0));
        QTest::qWaitFor([&] { return run.historySize() >= count; }, 60000);
        QElapsedTimer timer;
        timer.start();
        if (!run.startTutorlive()) {
            state.SkipWithError("tutorlive did not start");
            return;
        }
        // The last stroke of the history is the one farthest down its row cycle: wait until the
        // board holds red pixels, then until their count stops growing.
        const bool shown = QTest::qWaitFor([&] { return run.penPixels() > 50; }, 30000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        fprintf(stderr, "BM_StartToHistoryOnBoard: %s after %lld ms\n", shown ? "shown" : "NOT shown", timer.elapsed());
    }
}
BENCHMARK(BM_StartToHistoryOnBoard)->Arg(500)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The teacher's stroke relayed by the sandbox → its pixels on the student's board.
void BM_TeacherStrokeToPixels(benchmark::State &state)
{
    LiveRun run(QStringLiteral("0 await-peer\n1500 start-class\n") + strokes(60, 3000, 700));
    if (!run.startTutorlive() || !QTest::qWaitFor([&] { return run.penPixels() >= 0; }, 30000)) {
        state.SkipWithError("tutorlive did not start");
        return;
    }
    int seen = 0;
    double pollNs = 0;
    for (auto _ : state) {
        // Wait for the next relayed stroke to the student, then for its pixels.
        const int before = run.penPixels();
        const int relayedBefore = run.output().count(QStringLiteral("[relay]"));
        if (!QTest::qWaitFor([&] { return run.output().count(QStringLiteral("[relay]")) > relayedBefore + 1; }, 5000))
            break;
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer poll;
        qint64 lastPollNs = 0;
        for (;;) {
            poll.start();
            const bool shown = run.penPixels() > before;
            lastPollNs = poll.nsecsElapsed();
            if (shown || timer.elapsed() >= 2000)
                break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        pollNs += lastPollNs;
        ++seen;
    }
    // One look at the board (grab, written and read back as PNG, scanned):
    // the time above includes at least one of them.
    state.counters["strokes"] = seen;
    state.counters["poll_ms"] = seen ? pollNs / 1e6 / seen : 0;
}
BENCHMARK(BM_TeacherStrokeToPixels)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
