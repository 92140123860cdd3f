/*
 * Plays a list of audio files through GStreamer as one track whose position spans all the files.
 * open measures each file with a discoverer and lays them end to end. load builds a playbin for
 * one file, and a 50 ms timer drains its bus through pollBus. A seek into the loaded file waits in
 * m_pendingOffset until the pipeline reports ASYNC_DONE, while a seek into another file reloads.
 * At end of stream the next file is loaded. After the first playback error the pipeline is rebuilt
 * with a clocked fakesink, so time keeps advancing.
 */
#include "voicetrack.h"

#include <QDebug>
#include <QDir>
#include <QUrl>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <mutex>

namespace {

void initGst()
{
    // call_once makes gst_init run a single time however many VoiceTrack objects are created.
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

GstElement *makePlaybin(const QString &file, const QString &sink)
{
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin)
        return nullptr;
    // No picture: only the audio of the file is wanted.
    GstElement *video = gst_element_factory_make("fakesink", nullptr);
    // When the named element cannot be made, audio is null and the audio-sink property is left
    // unset.
    GstElement *audio = gst_element_factory_make(sink.toUtf8().constData(), nullptr);
    GstElement *tempo = gst_element_factory_make("scaletempo", nullptr);
    if (video)
        g_object_set(playbin, "video-sink", video, nullptr);
    if (audio) {
        // With sync on, fakesink consumes buffers at clock speed, so the position advances in real
        // time instead of jumping to the end.
        if (sink == QLatin1String("fakesink"))
            g_object_set(audio, "sync", TRUE, nullptr);
        g_object_set(playbin, "audio-sink", audio, nullptr);
    }
    if (tempo)
        g_object_set(playbin, "audio-filter", tempo, nullptr);
    // The local path becomes a percent-encoded file URI, as playbin expects.
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
    g_object_set(playbin, "uri", uri.constData(), nullptr);
    return playbin;
}

// The file's length in ms, or -1, as GStreamer's discoverer reads it (5 s at most).
qint64 lengthOf(GstDiscoverer *discoverer, const QString &file)
{
    GError *error = nullptr;
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
    GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    qint64 length = -1;
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK
        && GST_CLOCK_TIME_IS_VALID(gst_discoverer_info_get_duration(info)))
        length = qint64(gst_discoverer_info_get_duration(info) / GST_MSECOND);
    g_clear_error(&error);
    if (info)
        g_object_unref(info);
    return length;
}

} // namespace

VoiceTrack::VoiceTrack(const QString &audioSink, QObject *parent)
    : QObject(parent)
    , m_sink(audioSink)
{
    initGst();
    m_busTimer.setInterval(50);
    connect(&m_busTimer, &QTimer::timeout, this, &VoiceTrack::pollBus);
}

VoiceTrack::~VoiceTrack()
{
    stopPipeline();
}

QStringList VoiceTrack::voiceFiles(const QString &folder)
{
    QDir dir(folder);
    QStringList files;
    const QStringList names = dir.entryList({QStringLiteral("*.mp3")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : names)
        files << dir.filePath(name);
    return files;
}

bool VoiceTrack::open(const QStringList &files, QString *error)
{
    m_files.clear();
    m_starts.clear();
    m_lengths.clear();
    qint64 start = 0;
    // One discoverer reads every file's length.
    GError *discovererError = nullptr;
    // No discoverer is made for an empty list. If creation fails, every length reads as -1 and
    // open returns false.
    GstDiscoverer *discoverer = files.isEmpty() ? nullptr : gst_discoverer_new(5 * GST_SECOND, &discovererError);
    g_clear_error(&discovererError);
    for (const QString &file : files) {
        const qint64 length = discoverer ? lengthOf(discoverer, file) : -1;
        // Unreadable or zero-length files are dropped without leaving a gap. With lengths 60000,
        // unreadable and 30000, the starts are 0 and 60000.
        if (length <= 0) {
            qDebug() << "VoiceTrack::open: cannot read" << file;
            continue;
        }
        m_files << file;
        m_starts << start;
        m_lengths << length;
        start += length;
    }
    if (discoverer)
        g_object_unref(discoverer);
    if (m_files.isEmpty()) {
        if (error)
            *error = QStringLiteral("no playable voice file");
        return false;
    }
    // The first file loads at offset 0, paused unless m_playing is already set.
    load(0, 0);
    return true;
}

qint64 VoiceTrack::duration() const
{
    return m_files.isEmpty() ? 0 : m_starts.constLast() + m_lengths.constLast();
}

void VoiceTrack::stopPipeline()
{
    if (!m_pipeline)
        return;
    // The pipeline is set to NULL before the last unref so GStreamer releases its resources.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

void VoiceTrack::load(int index, qint64 offsetInFile)
{
    stopPipeline();
    m_index = index;
    // Once fallen back, every file loaded later also uses fakesink.
    m_pipeline = makePlaybin(m_files.at(index), m_fellBack ? QStringLiteral("fakesink") : m_sink);
    if (!m_pipeline)
        return;
    // The target is cached so position() reports it until the new pipeline prerolls and the
    // pending offset is applied.
    m_lastPosition = m_starts.at(index) + offsetInFile;
    m_pendingOffset = offsetInFile;
    gst_element_set_state(m_pipeline, m_playing ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    m_busTimer.start();
}

void VoiceTrack::applyPosition(qint64 offsetInFile)
{
    if (!m_pipeline)
        return;
    gst_element_seek(m_pipeline, m_rate, GST_FORMAT_TIME,
                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                     offsetInFile * GST_MSECOND, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

void VoiceTrack::pollBus()
{
    if (!m_pipeline)
        return;
    GstBus *bus = gst_element_get_bus(m_pipeline);
    while (GstMessage *message = gst_bus_pop(bus)) {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            if (m_pendingOffset >= 0) {
                const qint64 offset = m_pendingOffset;
                m_pendingOffset = -1;
                // Offset 0 at rate 1 needs no seek, because the file starts there. Any other rate
                // must be set through a seek.
                if (offset > 0 || m_rate != 1.0)
                    applyPosition(offset);
            }
            break;
        case GST_MESSAGE_EOS:
            // The next file loads at offset 0 and keeps the current play state.
            if (m_index + 1 < m_files.size()) {
                load(m_index + 1, 0);
            } else {
                m_playing = false;
                m_atEnd = true;
                m_lastPosition = duration();
                emit ended();
            }
            break;
        case GST_MESSAGE_ERROR: {
            GError *err = nullptr;
            gst_message_parse_error(message, &err, nullptr);
            const QString text = QString::fromUtf8(err ? err->message : "unknown");
            g_clear_error(&err);
            qDebug() << "VoiceTrack: playback error" << text;
            if (!m_fellBack) {
                // No usable sound output: keep the time with a clocked sink.
                m_fellBack = true;
                // The message and bus are released before returning, because load replaces the
                // pipeline that this bus belongs to.
                gst_message_unref(message);
                gst_object_unref(bus);
                // The offset is taken within the current file, so the rebuilt pipeline resumes
                // where the failed one was.
                const qint64 at = position() - m_starts.at(m_index);
                load(m_index, qMax<qint64>(0, at));
                return;
            }
            // An error after the fallback is reported through failed.
            emit failed(text);
            break;
        }
        default:
            break;
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

void VoiceTrack::play()
{
    if (!m_pipeline)
        return;
    // Playing after the end restarts from the beginning of the track.
    if (m_atEnd)
        seek(0);
    m_playing = true;
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

void VoiceTrack::pause()
{
    // The position is read before pausing so it stays available while the pipeline is paused.
    m_lastPosition = position();
    m_playing = false;
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
}

void VoiceTrack::seek(qint64 ms)
{
    if (m_files.isEmpty())
        return;
    ms = qBound<qint64>(0, ms, duration());
    m_atEnd = false;
    int index = m_files.size() - 1;
    // This walks back to the last file starting at or before ms. For starts 0 and 60000 with ms
    // 60000, index is 1.
    while (index > 0 && m_starts.at(index) > ms)
        --index;
    m_lastPosition = ms;
    if (index != m_index || !m_pipeline) {
        load(index, ms - m_starts.at(index));
        return;
    }
    // While a seek is still pending, the newer target replaces it instead of seeking a pipeline
    // that is not ready.
    if (m_pendingOffset >= 0)
        m_pendingOffset = ms - m_starts.at(index);
    else
        applyPosition(ms - m_starts.at(index));
}

void VoiceTrack::setRate(double rate)
{
    if (rate <= 0)
        return;
    // The position is read before the rate changes, then a seek at that point applies the new
    // rate, since the rate is passed through gst_element_seek. Rates of zero or below are ignored.
    const qint64 at = position();
    m_rate = rate;
    seek(at);
}

qint64 VoiceTrack::position() const
{
    // The cached value is returned with no pipeline, a pending seek, or at the end, when a query
    // would give a stale file position.
    if (!m_pipeline || m_index < 0 || m_pendingOffset >= 0 || m_atEnd)
        return m_lastPosition;
    gint64 pos = -1;
    if (!gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &pos) || pos < 0)
        return m_lastPosition;
    // position() is const but refreshes the cache, hence the const_cast.
    auto *self = const_cast<VoiceTrack *>(this);
    self->m_lastPosition = m_starts.at(m_index) + pos / GST_MSECOND;
    return m_lastPosition;
}
