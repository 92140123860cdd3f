#pragma once

#include "export/lessonpdf.h"
#include "timeline.h"
#include "timelinecursor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <memory>

class LessonPdfExport;
class ReplayBoard;
class VoiceTrack;

// The replay for the window ("replay" in QML): the clock, the moment on
// show, play and pause, speed, seeking and the PDF exports. The clock is the
// voice's position when there is a voice, otherwise elapsed time times speed.
class ReplayController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(qint64 duration READ duration NOTIFY loaded)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pageChanged)
    Q_PROPERTY(int totalPage READ totalPage NOTIFY pageChanged)
    Q_PROPERTY(QString pageUrl READ pageUrl NOTIFY pageChanged)
    Q_PROPERTY(QVariantList pageTurns READ pageTurns NOTIFY loaded)
    Q_PROPERTY(bool hasVoice READ hasVoice NOTIFY loaded)
    Q_PROPERTY(QObject *board READ board WRITE setBoard NOTIFY boardChanged)
    Q_PROPERTY(QString exportMessage READ exportMessage NOTIFY exportMessageChanged)
public:
    ReplayController(const QString &title, Timeline *timeline, VoiceTrack *voice, QObject *parent = nullptr);
    ~ReplayController() override;

    QString title() const { return m_title; }
    qint64 duration() const;
    qint64 position() const { return m_position; }
    bool playing() const { return m_playing; }
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    int currentPage() const;
    int totalPage() const;
    QString pageUrl() const;
    QVariantList pageTurns() const;
    bool hasVoice() const;
    QObject *board() const;
    void setBoard(QObject *board);
    QString exportMessage() const { return m_exportMessage; }
    const DocumentMap &state() const { return m_cursor.state(); }
    // Goes on with timeline (the whole lesson once it is read; the caller
    // keeps it alive), at the moment shown.
    void replaceTimeline(Timeline *timeline);

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void seek(qint64 ms);
    Q_INVOKABLE void jump(qint64 deltaMs) { seek(m_position + deltaMs); }
    Q_INVOKABLE void nextTurn();
    Q_INVOKABLE void previousTurn();
    // PDF of the moment on show / of the whole lesson's final board.
    Q_INVOKABLE bool exportMoment(const QString &path);
    Q_INVOKABLE bool exportLesson(const QString &path);
    Q_INVOKABLE QString suggestedPdfPath(bool wholeLesson) const;
    Q_INVOKABLE static QString formatTime(qint64 ms);

signals:
    void loaded();
    void positionChanged();
    void playingChanged();
    void speedChanged();
    void pageChanged();
    void boardChanged();
    void exportMessageChanged();
    void exportFinished(const QString &path);

private:
    void tick();
    void setPosition(qint64 ms);
    void showState();
    bool exportPages(const QList<LessonPdf::Page> &pages, const QString &path);
    void setExportMessage(const QString &message);

    QString m_title;
    Timeline *m_timeline;
    VoiceTrack *m_voice;
    TimelineCursor m_cursor;
    QPointer<ReplayBoard> m_board;
    LessonPdfExport *m_export;
    qint64 m_position = 0;
    bool m_playing = false;
    double m_speed = 1.0;
    QTimer m_tick;
    QElapsedTimer m_elapsed;
    qint64 m_clockBase = 0;
    QString m_exportMessage;
};
