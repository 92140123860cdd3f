/*
 * Drives the replay. A position in milliseconds, moved by a 40 ms tick while playing, by seek and
 * by page-turn jumps, is applied to a TimelineCursor, whose state is shown on the ReplayBoard that
 * QML sets. While the voice plays, its position leads; otherwise the clock is m_clockBase plus
 * elapsed time times the speed, so a speed change, a seek or the voice's end resets both. It also
 * exports the current page or the whole lesson as PDF, keeping only allowed web picture URLs.
 */
#include "replaycontroller.h"

#include "export/lessonpdfexport.h"
#include "replayboard.h"
#include "voicetrack.h"
#include "weburl.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>

namespace {

const int kTickMs = 40;
const int kPictureTimeoutMs = 5000;

} // namespace

ReplayController::ReplayController(const QString &title, Timeline *timeline, VoiceTrack *voice, QObject *parent)
    : QObject(parent)
    , m_title(title)
    , m_timeline(timeline)
    , m_voice(voice)
    , m_cursor(timeline)
    , m_export(new LessonPdfExport(this))
{
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &ReplayController::tick);
    if (m_voice)
        connect(m_voice, &VoiceTrack::ended, this, [this] {
            // A board that lasts longer than the voice goes on by the clock.
            m_clockBase = m_voice->duration();
            m_elapsed.restart();
        });
    m_export->setBoardShape(LessonPdf::Board());
    // Pictures for the export are cached under the application's cache folder, with a 5 s timeout
    // for each load.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/pictures");
    QDir().mkpath(cache);
    m_export->setPictureLoader(LessonPdf::cachedPictureLoader(cache, kPictureTimeoutMs));
    connect(m_export, &LessonPdfExport::finished, this, [this](const QString &path) {
        setExportMessage(QStringLiteral("已导出: %1").arg(path));
        emit exportFinished(path);
    });
    connect(m_export, &LessonPdfExport::failed, this,
            [this](const QString &message) { setExportMessage(QStringLiteral("导出失败: %1").arg(message)); });
    // The cursor starts at countAt(0), so the state at position 0 is in place before any play or
    // seek.
    m_cursor.moveTo(m_timeline->countAt(0));
}

ReplayController::~ReplayController() = default;

qint64 ReplayController::duration() const
{
    // The replay lasts as long as the longer track: a 30 min voice with a 32 min board gives 32
    // min.
    const qint64 voice = m_voice && m_voice->isOpen() ? m_voice->duration() : 0;
    return qMax(voice, m_timeline->duration());
}

bool ReplayController::hasVoice() const
{
    return m_voice && m_voice->isOpen();
}

int ReplayController::currentPage() const
{
    return m_cursor.state().currentPageIndex();
}

int ReplayController::totalPage() const
{
    return m_cursor.state().pageCount();
}

QString ReplayController::pageUrl() const
{
    QString url = m_cursor.state().currentPage().url;
    // Only web pictures are shown or exported; anything else from the file is dropped.
    if (!WebUrl::isAllowed(url))
        return QString();
    // The classroom's board asks for "https" pictures as "http"; so does the replay.
    if (url.startsWith(QLatin1String("https"), Qt::CaseInsensitive))
        url.replace(0, 5, QStringLiteral("http"));
    return url;
}

QVariantList ReplayController::pageTurns() const
{
    QVariantList turns;
    for (qint64 t : m_timeline->pageTurns())
        turns << t;
    return turns;
}

QObject *ReplayController::board() const
{
    return m_board;
}

void ReplayController::setBoard(QObject *board)
{
    // Anything that is not a ReplayBoard gives null, and then showState only emits pageChanged.
    m_board = qobject_cast<ReplayBoard *>(board);
    emit boardChanged();
    showState();
}

void ReplayController::replaceTimeline(Timeline *timeline)
{
    m_timeline = timeline;
    // The new cursor is placed at the current position, so swapping timelines keeps the playback
    // point.
    m_cursor = TimelineCursor(timeline);
    m_cursor.moveToTime(m_position);
    showState();
    emit loaded();
}

void ReplayController::setSpeed(double speed)
{
    if (speed <= 0 || speed == m_speed)
        return;
    // The base is reset at the current position, so time already played is not scaled by the new
    // speed: at 10 s, switching to 2x, 4 s later the clock reads 18 s.
    m_clockBase = m_position;
    m_elapsed.restart();
    m_speed = speed;
    if (hasVoice())
        m_voice->setRate(speed);
    emit speedChanged();
}

void ReplayController::play()
{
    if (m_playing)
        return;
    // Playing at the end starts again from 0.
    if (m_position >= duration())
        seek(0);
    m_playing = true;
    m_clockBase = m_position;
    m_elapsed.start();
    // The voice is started only while the position is inside it; past its end the clock runs
    // alone.
    if (hasVoice() && m_position < m_voice->duration())
        m_voice->play();
    m_tick.start();
    emit playingChanged();
}

void ReplayController::pause()
{
    if (!m_playing)
        return;
    if (hasVoice())
        m_voice->pause();
    // tick runs before m_playing is cleared, because it does nothing when not playing; this way
    // the position catches up to the moment of the pause.
    tick();
    m_playing = false;
    m_tick.stop();
    emit playingChanged();
}

void ReplayController::togglePlay()
{
    if (m_playing)
        pause();
    else
        play();
}

void ReplayController::seek(qint64 ms)
{
    // The target is clamped to the replay, so a negative or too large ms lands at 0 or at the end.
    ms = qBound<qint64>(0, ms, duration());
    m_clockBase = ms;
    m_elapsed.restart();
    if (hasVoice())
        m_voice->seek(ms);
    setPosition(ms);
}

void ReplayController::nextTurn()
{
    const QVector<qint64> &turns = m_timeline->pageTurns();
    // This is the first turn strictly after the position: with turns 0, 60000 and 120000, at 60000
    // it jumps to 120000.
    const auto next = std::upper_bound(turns.cbegin(), turns.cend(), m_position);
    if (next != turns.cend())
        seek(*next);
}

void ReplayController::previousTurn()
{
    const QVector<qint64> &turns = m_timeline->pageTurns();
    // This is the last turn strictly before the position: with the same turns, at 60000 it jumps
    // to 0, and at 0 it does nothing.
    auto before = std::lower_bound(turns.cbegin(), turns.cend(), m_position);
    if (before != turns.cbegin())
        seek(*(before - 1));
}

void ReplayController::tick()
{
    if (!m_playing)
        return;
    qint64 now;
    // The voice leads while it lasts, so board and voice stay together.
    if (hasVoice() && m_voice->playing() && m_position < m_voice->duration())
        now = m_voice->position();
    else
        now = m_clockBase + qint64(m_elapsed.elapsed() * m_speed);
    if (now >= duration()) {
        setPosition(duration());
        pause();
        return;
    }
    setPosition(now);
}

void ReplayController::setPosition(qint64 ms)
{
    // positionChanged fires only on a real change, while the cursor is asked each time and the
    // board is redrawn only when it moves.
    if (ms != m_position) {
        m_position = ms;
        emit positionChanged();
    }
    if (m_cursor.moveToTime(ms))
        showState();
}

void ReplayController::showState()
{
    if (m_board)
        m_board->showPage(m_cursor.state().currentPage());
    emit pageChanged();
}

bool ReplayController::exportPages(const QList<LessonPdf::Page> &pages, const QString &path)
{
    // A copy is filtered, so the caller's pages keep their URLs; a URL that is not allowed is
    // cleared.
    QList<LessonPdf::Page> safe = pages;
    for (LessonPdf::Page &page : safe)
        if (!WebUrl::isAllowed(page.url))
            page.url.clear();
    m_export->setPages(safe);
    setExportMessage(QStringLiteral("正在导出…"));
    return m_export->start(path);
}

bool ReplayController::exportMoment(const QString &path)
{
    const DocumentMap &state = m_cursor.state();
    return exportPages({LessonPdf::pageOf(state.currentDocId(), state.currentPageIndex(), state.currentPage())}, path);
}

bool ReplayController::exportLesson(const QString &path)
{
    // The whole lesson is taken from the state after every command of the timeline.
    return exportPages(LessonPdf::lessonPages(m_timeline->stateAfter(m_timeline->commandCount())), path);
}

QString ReplayController::suggestedPdfPath(bool wholeLesson) const
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    // A page export carries its time without colons: at 01:02:03 the name ends "_010203.pdf".
    const QString name = wholeLesson ? QStringLiteral("录播板书") : QStringLiteral("录播板书_%1").arg(formatTime(m_position).remove(QLatin1Char(':')));
    return documents + QLatin1Char('/') + name + QStringLiteral(".pdf");
}

QString ReplayController::formatTime(qint64 ms)
{
    // A negative time shows as 00:00:00; 3723000 ms gives "01:02:03".
    const qint64 s = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

void ReplayController::setExportMessage(const QString &message)
{
    m_exportMessage = message;
    emit exportMessageChanged();
}
