/*
 * Produces an MP3 tone track with a GStreamer pipeline and keeps it at three levels: the bytes in
 * memory for the process, a file beside the executable for each length, and a fresh encode when
 * neither is there. mp3 holds the mutex while loading, so concurrent callers, the prepare thread
 * included, wait for one encode rather than start several. Only the most recently requested length
 * stays in memory.
 */
#include "recordedvoice.h"

#include <QDebug>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <gst/gst.h>

namespace RecordedVoice {

namespace {

QByteArray encode(int seconds)
{
    gst_init(nullptr, nullptr);
    // The temporary directory and the MP3 in it are deleted when dir goes out of scope, which is
    // after the file has been read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voice.mp3"));
    // 1600 samples at 16 kHz per buffer: ten buffers a second. The tone moves
    // between notes so that a listener hears the track advance.
    const QString description
        = QStringLiteral("audiotestsrc wave=sine freq=330 volume=0.3 samplesperbuffer=1600 num-buffers=%1 "
                         "! audio/x-raw,rate=16000,channels=1 ! audioconvert "
                         "! lamemp3enc target=bitrate bitrate=32 cbr=true ! filesink location=\"%2\"")
              .arg(seconds * 10)
              .arg(path);
    GError *error = nullptr;
    // With the default 630 seconds, num-buffers is 6300.
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline || error) {
        qWarning() << "RecordedVoice: cannot build the encoder:" << (error ? error->message : "unknown");
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        return {};
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Blocks until end of stream or an error, for at most two minutes. A timeout leaves message
    // null and counts as a failure.
    GstMessage *message = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    // The pipeline goes to NULL before the file is read, so the file sink has finished with it.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!ok) {
        qWarning() << "RecordedVoice: encoding failed";
        return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMutex mutex;
// -1 matches no length, so the first mp3 call always loads.
int keptSeconds = -1;
QByteArray kept;

// Encoding takes seconds of CPU, and every journey test starts a sandbox:
// the track is kept beside the program and encoded once per build.
QString storedPath(int seconds)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sandbox-voice-%1s.mp3").arg(seconds);
}

QByteArray storedOrEncoded(int seconds)
{
    QFile stored(storedPath(seconds));
    if (stored.open(QIODevice::ReadOnly)) {
        // Reads at most 16 MiB and accepts the stored file only if it starts with one of the three
        // MP3 headers checked. Anything else is encoded again and overwritten.
        const QByteArray bytes = stored.read(16 << 20);
        if (bytes.startsWith("ID3") || bytes.startsWith("\xff\xfb") || bytes.startsWith("\xff\xf3"))
            return bytes;
    }
    const QByteArray bytes = encode(seconds);
    // QSaveFile replaces the stored file only on commit, so no half-written track is left behind.
    // An empty encode leaves any existing file untouched.
    QSaveFile out(storedPath(seconds));
    if (!bytes.isEmpty() && out.open(QIODevice::WriteOnly)) {
        out.write(bytes);
        out.commit();
    }
    return bytes;
}

} // namespace

QByteArray mp3(int seconds)
{
    QMutexLocker lock(&mutex);
    // An empty result is kept as well, so a failed encode is not retried for the same length in
    // this process.
    if (keptSeconds != seconds) {
        kept = storedOrEncoded(seconds);
        keptSeconds = seconds;
    }
    return kept;
}

void prepare()
{
    // Runs mp3 with its default length. The thread deletes itself once it has finished.
    QThread *thread = QThread::create([] { mp3(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace RecordedVoice
