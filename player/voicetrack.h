#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

typedef struct _GstElement GstElement;

// The lesson's voice: the replay folder's ".mp3" files played one after the
// other through GStreamer (playbin with scaletempo, so a faster speed keeps
// the pitch), seen as one track whose position is the board's clock.
class VoiceTrack : public QObject
{
    Q_OBJECT
public:
    // audioSink: GStreamer element name of the output; when it cannot play
    // (no sound device) a clocked fakesink keeps the time instead.
    explicit VoiceTrack(const QString &audioSink = QStringLiteral("autoaudiosink"), QObject *parent = nullptr);
    ~VoiceTrack() override;

    // The ".mp3" files of folder, in name order.
    static QStringList voiceFiles(const QString &folder);
    // Reads the files' lengths; false (and nothing plays) when none can be read.
    bool open(const QStringList &files, QString *error);
    bool isOpen() const { return !m_files.isEmpty(); }
    qint64 duration() const;

    void play();
    void pause();
    bool playing() const { return m_playing; }
    // Moves to ms on the whole track (kept paused or playing).
    void seek(qint64 ms);
    void setRate(double rate);
    // The position on the whole track in ms.
    qint64 position() const;

signals:
    void ended();
    void failed(const QString &message);

private:
    void load(int index, qint64 offsetInFile);
    void pollBus();
    void applyPosition(qint64 offsetInFile);
    void stopPipeline();

    QString m_sink;
    QStringList m_files;
    QVector<qint64> m_starts;    // start of each file on the track
    QVector<qint64> m_lengths;
    int m_index = -1;
    GstElement *m_pipeline = nullptr;
    bool m_playing = false;
    double m_rate = 1.0;
    qint64 m_pendingOffset = -1;   // position to apply once the file is ready
    qint64 m_lastPosition = 0;
    bool m_fellBack = false;
    bool m_atEnd = false;          // played to the end; stays there until a seek
    QTimer m_busTimer;
};
