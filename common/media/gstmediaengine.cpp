/*
 * Runs audio and video calls through a UDP relay with GStreamer pipelines. Local microphone and
 * camera pipelines end in appsinks whose callbacks put a media datagram header before each RTP
 * packet and send it; datagrams from the relay are decoded per remote user by pipelines fed
 * through appsrc. One network thread polls the socket, handles datagrams and runs tick() under the
 * engine mutex, then runs the queued handler events with the lock released. Public methods take
 * the same mutex; updateAudioSend and updateVideo rebuild a pipeline only when its key string
 * changes. initialize() must come first: it binds the socket, sets the relay and starts the
 * thread.
 */
#include "gstmediaengine.h"

#include "mediapacket.h"
#include "mediaquality.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace Media;

namespace {

// Ids of the devices listDevices adds when config.testDevices is set; a pipeline for one of them
// uses audiotestsrc, videotestsrc or a fakesink instead of a device element, so tests run without
// hardware.
constexpr char kTestCameraId[] = "test-camera";
constexpr char kTestMicrophoneId[] = "test-microphone";
constexpr char kTestSpeakerId[] = "test-speaker";
constexpr char kProbeRoom[] = "lastmile";
// Period of the statistics and audio quality reports; the kbit/s rates divide each window's bytes
// by it.
constexpr int kStatsIntervalMs = 2000;
constexpr int kRemoteSilenceMs = 500;   // no level report for this long: volume 0
constexpr int kRemoteExpiryMs = 10000;  // no datagram for this long: the user is gone
// Echo test audio is 16-bit mono PCM at this rate, so one second of recording is 96000 bytes.
constexpr int kEchoSampleRate = 48000;

int64_t nowUs()
{
    // Monotonic microseconds, so deadlines and timeouts do not move when the wall clock is
    // changed.
    return g_get_monotonic_time();
}

void ensureGstInit()
{
    // gst_init runs exactly once even when devices() and initialize() are first called on
    // different threads.
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// Owns a pipeline: stopped and released on reset.
struct PipelineRef
{
    // Holds one reference to the pipeline; copying is deleted so the reference is never released
    // twice.
    GstElement *pipeline = nullptr;
    PipelineRef() = default;
    PipelineRef(const PipelineRef &) = delete;
    PipelineRef &operator=(const PipelineRef &) = delete;
    ~PipelineRef() { reset(); }
    // The old pipeline is set to NULL before its reference is dropped, so its streaming threads
    // have stopped before the caller frees the contexts its appsink callbacks use.
    void reset(GstElement *p = nullptr)
    {
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
        pipeline = p;
    }
    explicit operator bool() const { return pipeline != nullptr; }
    GstElement *element(const char *name) const
    {
        return pipeline ? gst_bin_get_by_name(GST_BIN(pipeline), name) : nullptr; // caller unrefs
    }
};

// Latest RMS of a `level` message in dB (loudest channel), or NaN.
double levelDb(GstMessage *message)
{
    // Only element messages named level count; anything else gives NaN, which callers read as no
    // new level.
    const GstStructure *s = gst_message_get_structure(message);
    if (!s || !gst_structure_has_name(s, "level"))
        return NAN;
    const GValue *rms = gst_structure_get_value(s, "rms");
    if (!rms)
        return NAN;
    // Starts at minus infinity so the loudest channel wins; an rms list without entries returns
    // minus infinity rather than NaN.
    double best = -INFINITY;
    // The rms field may hold a GstValueArray or the deprecated boxed GValueArray; both are read,
    // with deprecation warnings silenced for the second.
    if (GST_VALUE_HOLDS_ARRAY(rms)) {
        for (guint i = 0; i < gst_value_array_get_size(rms); ++i)
            best = std::max(best, g_value_get_double(gst_value_array_get_value(rms, i)));
    } else if (G_VALUE_HOLDS_BOXED(rms)) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        auto *array = static_cast<GValueArray *>(g_value_get_boxed(rms));
        for (guint i = 0; array && i < array->n_values; ++i)
            best = std::max(best, g_value_get_double(g_value_array_get_nth(array, i)));
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    return best;
}

struct BusReport
{
    double db = NAN;   // the last level of this poll
    bool eos = false;
    bool error = false;
};

// Drains a pipeline's bus: the last level, end of stream, errors (logged).
BusReport pollBus(GstElement *pipeline, const char *what)
{
    // An empty report (NaN level) for a null pipeline, so callers can poll pipelines that may not
    // be running without checking first.
    BusReport report;
    if (!pipeline)
        return report;
    GstBus *bus = gst_element_get_bus(pipeline);
    // The filtered pop discards messages of other types and returns null once the bus is empty, so
    // a poll never waits.
    while (GstMessage *m = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_ELEMENT | GST_MESSAGE_EOS
                                                                    | GST_MESSAGE_ERROR | GST_MESSAGE_WARNING))) {
        switch (GST_MESSAGE_TYPE(m)) {
        case GST_MESSAGE_ELEMENT: {
            // Level elements here post every 100 ms, and several may have queued since the last
            // poll; the latest one wins.
            const double db = levelDb(m);
            if (!std::isnan(db))
                report.db = db;
            break;
        }
        case GST_MESSAGE_EOS:
            report.eos = true;
            break;
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_WARNING: {
            GError *err = nullptr;
            gchar *debug = nullptr;
            if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
                gst_message_parse_error(m, &err, &debug);
                report.error = true;
            } else {
                gst_message_parse_warning(m, &err, &debug);
            }
            qWarning().noquote() << "GstMediaEngine::" << what << (report.error ? "error:" : "warning:")
                                 << (err ? err->message : "") << (debug ? debug : "");
            if (err)
                g_error_free(err);
            g_free(debug);
            break;
        }
        default:
            break;
        }
        gst_message_unref(m);
    }
    gst_object_unref(bus);
    return report;
}

QString deviceId(GstDevice *device)
{
    // The first property found in this order gives the id, else the display name; listDevices and
    // createDeviceElement both use this, so a stored id finds the same device again.
    GstStructure *props = gst_device_get_properties(device);
    QString id;
    if (props) {
        for (const char *key : {"device.path", "api.v4l2.path", "object.path", "node.name", "udev-id", "device.name"}) {
            if (const gchar *v = gst_structure_get_string(props, key)) {
                id = QString::fromUtf8(v);
                break;
            }
        }
        gst_structure_free(props);
    }
    if (id.isEmpty()) {
        gchar *name = gst_device_get_display_name(device);
        id = QString::fromUtf8(name);
        g_free(name);
    }
    return id;
}

const char *classFilter(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Camera: return "Video/Source";
    case DeviceKind::Microphone: return "Audio/Source";
    case DeviceKind::Speaker: return "Audio/Sink";
    }
    return "";
}

int kindIndex(DeviceKind kind)
{
    // selected[] has three entries, so this relies on the DeviceKind values lying in 0..2.
    return int(kind);
}

} // namespace

// ---------------------------------------------------------------------------

struct GstMediaEngine::Private
{
    // Handed to appsink callbacks; lives as long as its pipeline.
    struct SinkContext
    {
        Private *d = nullptr;
        QByteArray header;      // media datagram header (senders)
        unsigned int uid = 0;   // remote uid (renderers)
        bool local = false;     // capture branch of the local camera
    };

    // One remote user: decode pipelines built on the first packet of each kind, level state for
    // volume indications, and audio receive statistics of the current stats window.
    struct Remote
    {
        unsigned int uid = 0;
        PipelineRef audio;
        // Extra reference to the appsrc named src, so each packet is pushed without a bin lookup;
        // every place that drops the audio pipeline releases it too.
        GstElement *audioSrc = nullptr;
        PipelineRef video;
        GstElement *videoSrc = nullptr;
        std::unique_ptr<SinkContext> videoContext;
        int volume = 0;           // latest level 0..255
        int smoothed = 0;
        // Time of the last level message; after kRemoteSilenceMs without one the volume falls to
        // 0.
        int64_t lastLevelUs = 0;
        // Time of the last datagram of any kind from this user; tick drops the user after
        // kRemoteExpiryMs without one.
        int64_t lastPacketUs = 0;
        // audio receive statistics of the current window
        bool haveSeq = false;
        uint16_t lastSeq = 0;
        // Packets expected by sequence number and packets received in this window; reportStats
        // turns them into a loss rate and resets both.
        uint32_t expected = 0;
        uint32_t received = 0;
        int64_t lastArrivalUs = 0;
        // Running mean, in ms, of how far packet gaps stray from 20 ms; unlike the counts it is
        // not reset between windows.
        double jitterMs = 0;

        // Releases the extra appsrc references, then stops and releases both pipelines;
        // videoContext is destroyed after this body, once its pipeline has stopped.
        ~Remote()
        {
            if (audioSrc)
                gst_object_unref(audioSrc);
            if (videoSrc)
                gst_object_unref(videoSrc);
            audio.reset();
            video.reset();
        }
    };

    explicit Private(const Config &c) : config(c) {}

    Config config;
    // Atomic so streaming threads and the network thread read them without the engine mutex; a new
    // pointer takes effect with the next callback or event.
    std::atomic<EventHandler *> handler{nullptr};
    std::atomic<FrameObserver *> observer{nullptr};

    mutable std::mutex mutex; // guards everything below except the atomics
    bool initialized = false;
    int fd = -1;
    sockaddr_in relay{};
    // Set only when the relay host parsed as IPv4 and the port is not 0; without it sendDatagram
    // sends nothing and join() fails.
    bool haveRelay = false;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::vector<std::function<void()>> events; // run by the network thread without the lock

    bool audioEnabled = true;
    bool videoEnabled = false;
    // Read by the send callback on a streaming thread: a muted local audio
    // stream sends nothing (as muteLocalAudioStream promises), not silence.
    std::atomic<bool> localAudioMuted{false};
    // Camera sending wanted by the caller; sending also needs videoEnabled and a finished join.
    bool localVideoEnabled = true;
    bool microphoneOpen = true;
    bool playerOpen = true;
    // Frames come from pushExternalFrame instead of a camera, and camera preview is then off.
    bool externalCapture = false;
    bool previewRequested = false;

    QByteArray room;
    unsigned int uid = 0;
    unsigned int loginUid = 0;
    // joining lasts from join() to the matching JoinAck, when joined takes over; at most one of
    // them is true.
    bool joining = false;
    bool joined = false;
    int64_t joinStartUs = 0;
    int64_t nextKeepAliveUs = 0;
    int64_t nextStatsUs = 0;
    int64_t joinedAtUs = 0;
    // Completion of createRoom: called with 0 on JoinAck or -1 by leaveChannel, and moved out
    // either way so it runs at most once.
    Completion roomDone;

    // local send / capture pipelines
    PipelineRef audioSend;
    // Microphone id and room of the running send pipeline, joined by "|", empty when none;
    // updateAudioSend rebuilds only when it changes.
    QString audioSendKey;
    PipelineRef videoPipe;
    // The same for the video pipeline, in one of the forms "external|room", "send|camera|room" or
    // "preview|camera".
    QString videoKey;
    // Extra reference to the appsrc of external capture, null otherwise; pushExternalFrame writes
    // to it under the lock.
    GstElement *externalSrc = nullptr;
    // Size of the caps last set on externalSrc; 0 makes the next pushed frame set caps.
    int externalWidth = 0;
    int externalHeight = 0;
    std::unique_ptr<SinkContext> audioSendContext;
    std::unique_ptr<SinkContext> videoSendContext;
    std::unique_ptr<SinkContext> captureContext;
    // Set when a capture branch is built; the first captured frame clears it and calls
    // onCameraReady, once per pipeline.
    std::atomic<bool> cameraReadyPending{false};

    std::map<unsigned int, std::unique_ptr<Remote>> remotes;

    // volume reports
    int indicationIntervalMs = 0;
    // Smoothing factor for MediaQuality::smoothVolume, kept at 1 or more by setParameters.
    int smooth = 1;
    int64_t nextIndicationUs = 0;
    // Latest local level from the send pipeline, the microphone test or the echo test, whichever
    // reported last.
    int localVolume = 0;
    int localSmoothed = 0;
    int64_t localLevelUs = 0;

    // device choice: id per kind, empty = the first device
    QString selected[3];

    // last-mile probes
    bool probing = false;
    // Grows across runs; runFirstSequence is the first of the current run, so late replies from
    // earlier runs are ignored.
    uint32_t probeSequence = 0;
    uint32_t runFirstSequence = 0;
    int probeSent = 0;
    QList<double> probeRtts;
    int64_t nextProbeUs = 0;
    int64_t runEndUs = 0;

    // echo test and microphone test
    enum class Echo { Idle, Recording, Playing } echo = Echo::Idle;
    PipelineRef echoPipe;
    int64_t echoSwitchUs = 0;
    // echoBuffer is filled on a streaming thread, so it has its own mutex instead of the engine
    // lock.
    std::mutex echoMutex;
    QByteArray echoBuffer;
    PipelineRef micTest;

    // statistics
    std::atomic<uint64_t> txBytes{0}, rxBytes{0}, txAudioBytes{0}, rxAudioBytes{0}, txVideoBytes{0}, rxVideoBytes{0};
    uint64_t lastTx = 0, lastRx = 0, lastTxA = 0, lastRxA = 0, lastTxV = 0, lastRxV = 0;

    // ---- helpers (lock held unless said otherwise)

    void post(std::function<void()> f) { events.push_back(std::move(f)); }

    // MSG_DONTWAIT keeps a streaming thread from blocking on a full socket buffer; the datagram is
    // then dropped.
    void sendDatagram(const QByteArray &bytes) const // thread-safe
    {
        if (fd < 0 || !haveRelay)
            return;
        ::sendto(fd, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr *>(&relay), sizeof relay);
    }

    void sendControl(MediaPacket::Type type, const QByteArray &roomName)
    {
        MediaPacket::Packet p;
        p.type = type;
        p.uid = uid;
        p.room = roomName;
        sendDatagram(MediaPacket::encode(p));
    }

    QList<Device> listDevices(DeviceKind kind) const;
    GstElement *createDeviceElement(DeviceKind kind, const QString &id) const;
    QString chosen(DeviceKind kind) const;

    GstElement *buildPipeline(DeviceKind kind, const QString &deviceIdText, const QString &sourceText,
                              const QString &rest, const char *what) const;
    void updateAudioSend();
    void updateVideo();
    void teardownChannel();
    int join(const QString &channelName, unsigned int uid);
    Remote *remoteFor(unsigned int uid, bool announce);
    void ensureRemoteAudio(Remote *r);
    void ensureRemoteVideo(Remote *r);
    void handleDatagram(const char *data, int size);
    void tick();
    void runLoop();
    void finishProbeRun();
    void startEchoPlayback();
    void reportStats(int64_t now);

    static GstFlowReturn onSendSample(GstAppSink *sink, gpointer user);
    static GstFlowReturn onFrameSample(GstAppSink *sink, gpointer user);
    static GstFlowReturn onEchoSample(GstAppSink *sink, gpointer user);
    static void attachSink(GstElement *pipeline, const char *name, GstFlowReturn (*fn)(GstAppSink *, gpointer), void *user);
};

// ---- devices

QList<Device> GstMediaEngine::Private::listDevices(DeviceKind kind) const
{
    // Asks a fresh device monitor each time, so the list follows plugged and unplugged devices;
    // test devices come last, so chosen() falls back to them only when no real device of the kind
    // exists.
    QList<Device> out;
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, classFilter(kind), nullptr);
    GList *list = gst_device_monitor_get_devices(monitor);
    for (GList *it = list; it; it = it->next) {
        auto *device = GST_DEVICE(it->data);
        gchar *name = gst_device_get_display_name(device);
        out.append({deviceId(device), QString::fromUtf8(name)});
        g_free(name);
    }
    g_list_free_full(list, gst_object_unref);
    gst_object_unref(monitor);
    if (config.testDevices) {
        switch (kind) {
        case DeviceKind::Camera: out.append({QString::fromLatin1(kTestCameraId), QStringLiteral("Test Pattern Camera")}); break;
        case DeviceKind::Microphone: out.append({QString::fromLatin1(kTestMicrophoneId), QStringLiteral("Test Tone Microphone")}); break;
        case DeviceKind::Speaker: out.append({QString::fromLatin1(kTestSpeakerId), QStringLiteral("Silent Speaker")}); break;
        }
    }
    return out;
}

GstElement *GstMediaEngine::Private::createDeviceElement(DeviceKind kind, const QString &id) const
{
    GstElement *element = nullptr;
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, classFilter(kind), nullptr);
    GList *list = gst_device_monitor_get_devices(monitor);
    // Stops at the first device whose deviceId equals id; null when no device has that id any
    // more.
    for (GList *it = list; it && !element; it = it->next) {
        auto *device = GST_DEVICE(it->data);
        if (deviceId(device) == id)
            element = gst_device_create_element(device, nullptr);
    }
    g_list_free_full(list, gst_object_unref);
    gst_object_unref(monitor);
    return element;
}

// The configured device if it exists, else the first one; empty when none.
QString GstMediaEngine::Private::chosen(DeviceKind kind) const
{
    // Each call rescans devices; a selected id that is absent falls back to the first device
    // without clearing the choice, so it is used again once it is back.
    const QList<Device> all = listDevices(kind);
    const QString &want = selected[kindIndex(kind)];
    for (const Device &d : all) {
        if (d.id == want)
            return d.id;
    }
    return all.isEmpty() ? QString() : all.first().id;
}

// source (a device element, or sourceText for the test devices) ! rest
GstElement *GstMediaEngine::Private::buildPipeline(DeviceKind kind, const QString &deviceIdText, const QString &sourceText,
                                                   const QString &rest, const char *what) const
{
    GError *err = nullptr;
    // Test device: the whole pipeline comes from one description, e.g. "audiotestsrc ... !
    // audioconvert ! ... ! appsink".
    if (!sourceText.isEmpty()) {
        GstElement *pipeline = gst_parse_launch((sourceText + QStringLiteral(" ! ") + rest).toUtf8().constData(), &err);
        if (!pipeline || err) {
            qWarning().noquote() << "GstMediaEngine::buildPipeline:" << what << (err ? err->message : "failed");
            if (err)
                g_error_free(err);
            if (pipeline)
                gst_object_unref(pipeline);
            return nullptr;
        }
        return pipeline;
    }
    GstElement *source = createDeviceElement(kind, deviceIdText);
    if (!source) {
        qWarning().noquote() << "GstMediaEngine::buildPipeline:" << what << "no element for device" << deviceIdText;
        return nullptr;
    }
    // Real device: the description becomes a bin with ghost pads (TRUE), so the device element can
    // link to its unlinked sink pad.
    GstElement *bin = gst_parse_bin_from_description(rest.toUtf8().constData(), TRUE, &err);
    if (!bin || err) {
        qWarning().noquote() << "GstMediaEngine::buildPipeline:" << what << (err ? err->message : "failed");
        if (err)
            g_error_free(err);
        gst_object_unref(source);
        if (bin)
            gst_object_unref(bin);
        return nullptr;
    }
    GstElement *pipeline = gst_pipeline_new(nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, bin, nullptr);
    // After gst_bin_add_many the pipeline owns source and bin, so one unref on failure releases
    // all three.
    if (!gst_element_link(source, bin)) {
        qWarning().noquote() << "GstMediaEngine::buildPipeline:" << what << "cannot link the device";
        gst_object_unref(pipeline);
        return nullptr;
    }
    return pipeline;
}

void GstMediaEngine::Private::attachSink(GstElement *pipeline, const char *name,
                                         GstFlowReturn (*fn)(GstAppSink *, gpointer), void *user)
{
    // Does nothing when no element has that name. No destroy notify is given, so user must outlive
    // the pipeline; the engine resets each pipeline before freeing its context.
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), name);
    if (!sink)
        return;
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = fn;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, user, nullptr);
    gst_object_unref(sink);
}

// ---- appsink callbacks (streaming threads: no engine lock here)

GstFlowReturn GstMediaEngine::Private::onSendSample(GstAppSink *sink, gpointer user)
{
    // Runs on a streaming thread without the engine lock, so it touches only atomics, the header
    // fixed when the pipeline was built, and sendDatagram.
    auto *ctx = static_cast<SinkContext *>(user);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    // Video when the header ends with the video kind byte, audio otherwise.
    const bool video = ctx->header.endsWith(char(MediaPacket::Kind::Video));
    // A muted stream sends nothing, but the sample is still pulled and released so the appsink
    // does not back up.
    if (!video && ctx->d->localAudioMuted) {
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // Datagram = header followed by the RTP packet; the byte counters include the header.
        QByteArray datagram = ctx->header;
        datagram.append(reinterpret_cast<const char *>(map.data), int(map.size));
        ctx->d->sendDatagram(datagram);
        ctx->d->txBytes += uint64_t(datagram.size());
        (video ? ctx->d->txVideoBytes : ctx->d->txAudioBytes) += uint64_t(datagram.size());
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Maps the I420 frame and hands over plane pointers valid only during the observer call; the frame
// is unmapped right after, so an observer that keeps a picture must copy it. Serves both the local
// capture branch and remote renderers.
GstFlowReturn GstMediaEngine::Private::onFrameSample(GstAppSink *sink, gpointer user)
{
    auto *ctx = static_cast<SinkContext *>(user);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    if (buffer && caps && gst_video_info_from_caps(&info, caps)) {
        GstVideoFrame vf;
        if (gst_video_frame_map(&vf, &info, buffer, GST_MAP_READ)) {
            VideoFrame frame;
            frame.width = GST_VIDEO_FRAME_WIDTH(&vf);
            frame.height = GST_VIDEO_FRAME_HEIGHT(&vf);
            frame.yStride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 0);
            frame.uStride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 1);
            frame.vStride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 2);
            frame.yBuffer = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&vf, 0));
            frame.uBuffer = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&vf, 1));
            frame.vBuffer = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&vf, 2));
            frame.captureTimeUs = nowUs();
            // exchange() reads and clears the flag in one step, so onCameraReady fires once per
            // capture pipeline.
            if (ctx->local && ctx->d->cameraReadyPending.exchange(false)) {
                if (EventHandler *h = ctx->d->handler.load())
                    h->onCameraReady();
            }
            if (FrameObserver *o = ctx->d->observer.load()) {
                if (ctx->local)
                    o->onCaptureVideoFrame(frame);
                else
                    o->onRenderVideoFrame(ctx->uid, frame);
            }
            gst_video_frame_unmap(&vf);
        }
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstFlowReturn GstMediaEngine::Private::onEchoSample(GstAppSink *sink, gpointer user)
{
    auto *d = static_cast<Private *>(user);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        std::lock_guard<std::mutex> lock(d->echoMutex);
        d->echoBuffer.append(reinterpret_cast<const char *>(map.data), int(map.size));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// ---- local pipelines

static const char kLevel[] = "level name=level interval=100000000 post-messages=true";

// A send pipeline exists only while joined with audio enabled, the microphone open and a
// microphone found; every other state yields an empty key and stops it. An unchanged key keeps the
// running pipeline, so calling this often costs only a device scan.
void GstMediaEngine::Private::updateAudioSend()
{
    const bool want = joined && audioEnabled && microphoneOpen;
    const QString mic = want ? chosen(DeviceKind::Microphone) : QString();
    const QString key = want && !mic.isEmpty() ? mic + QLatin1Char('|') + QString::fromUtf8(room) : QString();
    if (key == audioSendKey)
        return;
    // Pipeline stopped before its context is freed, since the appsink callback holds a raw pointer
    // to the context.
    audioSend.reset();
    audioSendContext.reset();
    audioSendKey = key;
    localVolume = 0;
    if (key.isEmpty())
        return;
    // Only the test microphone gets a source description; an empty one makes buildPipeline open
    // the real device.
    const QString source = mic == QLatin1String(kTestMicrophoneId)
        ? QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.5 freq=%1").arg(config.toneFrequency)
        : QString();
    // Mono 48 kHz Opus, 32 kbit/s, 20 ms frames, RTP payload type 111, as ensureRemoteAudio's caps
    // expect; the mute element starts in the current mute state, so a rebuilt pipeline stays
    // muted.
    const QString rest = QStringLiteral("audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 ! %1 ! "
                                        "volume name=mute mute=%2 ! opusenc bitrate=32000 frame-size=20 ! "
                                        "rtpopuspay pt=111 ! appsink name=rtp sync=false")
                             .arg(QLatin1String(kLevel), localAudioMuted ? QStringLiteral("true") : QStringLiteral("false"));
    GstElement *pipeline = buildPipeline(DeviceKind::Microphone, mic, source, rest, "audio send");
    if (!pipeline)
        return;
    audioSendContext = std::make_unique<SinkContext>();
    audioSendContext->d = this;
    // Header fixed with this build's uid and room; room is part of the key, and join() tears the
    // old pipeline down before the uid changes.
    audioSendContext->header = MediaPacket::mediaHeader(uid, room, MediaPacket::Kind::Audio);
    attachSink(pipeline, "rtp", &Private::onSendSample, audioSendContext.get());
    audioSend.reset(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
}

// One pipeline serves preview, sending, or both through a tee; with external capture it has no
// capture branch, so local frames reach neither preview nor the observer.
void GstMediaEngine::Private::updateVideo()
{
    const bool send = joined && videoEnabled && (localVideoEnabled || externalCapture);
    const bool preview = previewRequested && !externalCapture;
    QString camera;
    if ((send && !externalCapture) || preview) {
        camera = chosen(DeviceKind::Camera);
    }
    QString key;
    if (send && externalCapture)
        key = QStringLiteral("external|") + QString::fromUtf8(room);
    else if (send && !camera.isEmpty())
        key = QStringLiteral("send|") + camera + QLatin1Char('|') + QString::fromUtf8(room);
    else if (preview && !camera.isEmpty())
        key = QStringLiteral("preview|") + camera;
    if (key == videoKey)
        return;
    if (externalSrc) {
        gst_object_unref(externalSrc);
        externalSrc = nullptr;
    }
    videoPipe.reset();
    videoSendContext.reset();
    captureContext.reset();
    videoKey = key;
    if (key.isEmpty())
        return;

    const QString scaled = QStringLiteral("videoconvert ! videoscale ! video/x-raw,format=I420,width=%1,height=%2,pixel-aspect-ratio=1/1")
                               .arg(config.videoWidth).arg(config.videoHeight);
    // Bitrate from kbit/s to bit/s; a keyframe at least every two seconds of frames, e.g.
    // frameRate 15 gives keyframe-max-dist 30.
    const QString encoder = QStringLiteral("vp8enc deadline=1 cpu-used=8 end-usage=cbr target-bitrate=%1 keyframe-max-dist=%2 "
                                           "lag-in-frames=0 error-resilient=default threads=1 ! "
                                           "rtpvp8pay pt=96 mtu=1100 picture-id-mode=15-bit ! appsink name=rtp sync=false")
                                .arg(config.videoBitrateKbps * 1000).arg(config.frameRate * 2);
    const QString capture = QStringLiteral("appsink name=capture sync=false max-buffers=2 drop=true");
    QString source;
    QString rest;
    if (externalCapture) {
        source = QStringLiteral("appsrc name=ext is-live=true format=time do-timestamp=true");
        // External frames arrive at whatever rate the caller pushes, so there is no videorate; the
        // size is still scaled to the configured one.
        rest = scaled + QStringLiteral(" ! queue leaky=downstream max-size-buffers=4 ! ") + encoder;
    } else {
        if (camera == QLatin1String(kTestCameraId))
            source = QStringLiteral("videotestsrc is-live=true pattern=smpte horizontal-speed=%1").arg(config.testPatternSpeed);
        const QString rated = QStringLiteral("videoconvert ! videoscale ! videorate ! video/x-raw,format=I420,width=%1,height=%2,"
                                             "framerate=%3/1,pixel-aspect-ratio=1/1")
                                  .arg(config.videoWidth).arg(config.videoHeight).arg(config.frameRate);
        // Capture branch behind a leaky queue of 2, so a slow frame observer drops frames instead
        // of stalling the encoder branch.
        rest = rated + QStringLiteral(" ! tee name=t t. ! queue leaky=downstream max-size-buffers=2 ! ") + capture;
        if (send)
            rest += QStringLiteral(" t. ! queue leaky=downstream max-size-buffers=4 ! ") + encoder;
    }
    GstElement *pipeline = buildPipeline(DeviceKind::Camera, camera, source, rest, "video");
    if (!pipeline)
        return;
    if (send) {
        videoSendContext = std::make_unique<SinkContext>();
        videoSendContext->d = this;
        videoSendContext->header = MediaPacket::mediaHeader(uid, room, MediaPacket::Kind::Video);
        attachSink(pipeline, "rtp", &Private::onSendSample, videoSendContext.get());
    }
    if (!externalCapture) {
        captureContext = std::make_unique<SinkContext>();
        captureContext->d = this;
        captureContext->local = true;
        cameraReadyPending = true;
        attachSink(pipeline, "capture", &Private::onFrameSample, captureContext.get());
    } else {
        externalSrc = gst_bin_get_by_name(GST_BIN(pipeline), "ext");
        externalWidth = externalHeight = 0;
    }
    videoPipe.reset(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
}

// Sends Leave for a join in progress, then clears both flags before the updates so both local
// pipelines resolve to an empty key and stop; clearing remotes stops their pipelines.
void GstMediaEngine::Private::teardownChannel()
{
    if (joining || joined)
        sendControl(MediaPacket::Type::Leave, room);
    joining = joined = false;
    updateAudioSend();
    updateVideo();
    remotes.clear();
}

// -1 without initialize() or a relay, -2 for an empty room name or one longer than
// MediaPacket::kMaxRoomLength UTF-8 bytes. A join while in a room leaves it first. Nothing is sent
// here: tick sends Join at once and every 300 ms until the matching JoinAck.
int GstMediaEngine::Private::join(const QString &channelName, unsigned int newUid)
{
    if (!initialized || !haveRelay)
        return -1;
    const QByteArray name = channelName.toUtf8();
    if (name.isEmpty() || name.size() > MediaPacket::kMaxRoomLength)
        return -2;
    if (joining || joined)
        teardownChannel();
    room = name;
    uid = newUid;
    joining = true;
    joinStartUs = nowUs();
    nextKeepAliveUs = 0; // Join goes out with the next tick
    return 0;
}

// ---- remote users

GstMediaEngine::Private::Remote *GstMediaEngine::Private::remoteFor(unsigned int remoteUid, bool announce)
{
    // An existing user is returned as is. A new one starts with lastPacketUs = now so the expiry
    // check does not drop it at once; with announce, onUserJoined is queued with the ms since
    // joinStartUs.
    auto it = remotes.find(remoteUid);
    if (it != remotes.end())
        return it->second.get();
    auto remote = std::make_unique<Remote>();
    remote->uid = remoteUid;
    remote->lastPacketUs = nowUs();
    Remote *r = remote.get();
    remotes.emplace(remoteUid, std::move(remote));
    if (announce) {
        const int elapsed = int((nowUs() - joinStartUs) / 1000);
        post([this, remoteUid, elapsed] {
            if (EventHandler *h = handler.load())
                h->onUserJoined(remoteUid, elapsed);
        });
    }
    return r;
}

void GstMediaEngine::Private::ensureRemoteAudio(Remote *r)
{
    // Built once per user on the first audio packet; disableAudio and a speaker change drop it so
    // a later packet rebuilds it with the settings of that moment.
    if (r->audio)
        return;
    const QString speaker = playerOpen ? chosen(DeviceKind::Speaker) : QString();
    // With the player closed, no speaker found, or the silent test speaker, audio is still decoded
    // into a fakesink, so level messages and volume indications continue.
    const bool silent = speaker.isEmpty() || speaker == QLatin1String(kTestSpeakerId);
    // Jitter buffer of 60 ms; reportStats adds these 60 ms to the jitter as the delay it reports.
    const QString head = QStringLiteral("appsrc name=src is-live=true format=time do-timestamp=true "
                                        "caps=\"application/x-rtp,media=audio,clock-rate=48000,encoding-name=OPUS,payload=111\" ! "
                                        "rtpjitterbuffer latency=60 ! rtpopusdepay ! opusdec plc=true ! audioconvert ! %1 ! "
                                        "audioconvert ! audioresample")
                             .arg(QLatin1String(kLevel));
    GstElement *pipeline = nullptr;
    GError *err = nullptr;
    if (silent) {
        pipeline = gst_parse_launch((head + QStringLiteral(" ! fakesink sync=true async=false")).toUtf8().constData(), &err);
    } else {
        GstElement *bin = gst_parse_bin_from_description(head.toUtf8().constData(), TRUE, &err);
        GstElement *sink = bin && !err ? createDeviceElement(DeviceKind::Speaker, speaker) : nullptr;
        if (bin && sink) {
            pipeline = gst_pipeline_new(nullptr);
            gst_bin_add_many(GST_BIN(pipeline), bin, sink, nullptr);
            if (!gst_element_link(bin, sink)) {
                gst_object_unref(pipeline);
                pipeline = nullptr;
            }
        } else {
            if (bin)
                gst_object_unref(bin);
            if (sink)
                gst_object_unref(sink);
        }
    }
    if (err) {
        qWarning().noquote() << "GstMediaEngine::remoteAudio:" << err->message;
        g_error_free(err);
    }
    if (!pipeline)
        return;
    r->audio.reset(pipeline);
    r->audioSrc = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
}

// VP8 with payload type 96, as updateVideo sends; decoded I420 reaches onFrameSample with the
// remote uid through a two-buffer appsink that drops old frames.
void GstMediaEngine::Private::ensureRemoteVideo(Remote *r)
{
    if (r->video)
        return;
    const QString text = QStringLiteral("appsrc name=src is-live=true format=time do-timestamp=true "
                                        "caps=\"application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,payload=96\" ! "
                                        "rtpjitterbuffer latency=50 ! rtpvp8depay ! vp8dec ! videoconvert ! video/x-raw,format=I420 ! "
                                        "appsink name=render sync=false max-buffers=2 drop=true");
    GError *err = nullptr;
    GstElement *pipeline = gst_parse_launch(text.toUtf8().constData(), &err);
    if (!pipeline || err) {
        qWarning().noquote() << "GstMediaEngine::remoteVideo:" << (err ? err->message : "failed");
        if (err)
            g_error_free(err);
        if (pipeline)
            gst_object_unref(pipeline);
        return;
    }
    r->videoContext = std::make_unique<SinkContext>();
    r->videoContext->d = this;
    r->videoContext->uid = r->uid;
    attachSink(pipeline, "render", &Private::onFrameSample, r->videoContext.get());
    r->video.reset(pipeline);
    r->videoSrc = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
}

// ---- network thread

void GstMediaEngine::Private::handleDatagram(const char *data, int size)
{
    // Called by the network thread with the engine lock held. A datagram that does not decode is
    // logged and dropped before any counting.
    QString error;
    const auto packet = MediaPacket::decode(data, size, &error);
    if (!packet) {
        qWarning().noquote() << "GstMediaEngine::handleDatagram: dropped a datagram:" << error;
        return;
    }
    rxBytes += uint64_t(size);
    switch (packet->type) {
    case MediaPacket::Type::JoinAck:
        // Only an ack for the room being joined counts; an ack for an earlier room, or a repeated
        // ack, is ignored.
        if (joining && packet->room == room) {
            joining = false;
            joined = true;
            joinedAtUs = nowUs();
            nextStatsUs = joinedAtUs + kStatsIntervalMs * 1000;
            updateAudioSend();
            updateVideo();
            const QByteArray channel = room;
            const unsigned int self = uid;
            const int elapsed = int((nowUs() - joinStartUs) / 1000);
            // The completion moves into the event, so it runs once, on the network thread, without
            // the lock.
            Completion done = std::move(roomDone);
            roomDone = nullptr;
            post([this, channel, self, elapsed, done] {
                if (EventHandler *h = handler.load())
                    h->onJoinChannelSuccess(channel.constData(), self, elapsed);
                if (done)
                    done(0, QStringLiteral("joined"));
            });
        }
        break;
    case MediaPacket::Type::Join:
        // A Join from another user in the room announces them at once; the engine's own Join
        // echoes are ignored.
        if (joined && packet->room == room && packet->uid != uid)
            remoteFor(packet->uid, true);
        break;
    case MediaPacket::Type::Leave:
        // erase() returns the count removed, so only a known user leads to onUserOffline, with
        // reason 0; expiry in tick uses 1.
        if (joined && packet->room == room && remotes.erase(packet->uid)) {
            const unsigned int gone = packet->uid;
            post([this, gone] {
                if (EventHandler *h = handler.load())
                    h->onUserOffline(gone, 0);
            });
        }
        break;
    case MediaPacket::Type::Media: {
        if (!joined || packet->room != room || packet->uid == uid)
            break;
        Remote *r = remoteFor(packet->uid, true);
        const int64_t now = nowUs();
        r->lastPacketUs = now;
        const bool audio = packet->kind == MediaPacket::Kind::Audio;
        if (audio ? !audioEnabled : !videoEnabled)
            break;
        (audio ? rxAudioBytes : rxVideoBytes) += uint64_t(size);
        if (audio) {
            ensureRemoteAudio(r);
            const auto *rtp = reinterpret_cast<const uchar *>(packet->payload.constData());
            // RTP sequence number, big-endian in bytes 2 and 3.
            const uint16_t seq = uint16_t((rtp[2] << 8) | rtp[3]);
            if (r->haveSeq) {
                // The 16-bit difference survives wrap: lastSeq 65534 and seq 1 give step 3. A step
                // of 0 (duplicate) or 1000 and more (late packet or a far jump) leaves expected
                // and lastSeq as they are, though the packet still counts as received.
                const uint16_t step = uint16_t(seq - r->lastSeq);
                if (step > 0 && step < 1000) {
                    r->expected += step;
                    r->lastSeq = seq;
                }
                const double gapMs = double(now - r->lastArrivalUs) / 1000.0;
                // Gap measured against the 20 ms Opus frame time, smoothed by 1/16: jitter 0 and a
                // 36 ms gap give 1 ms.
                r->jitterMs += (std::fabs(gapMs - 20.0) - r->jitterMs) / 16.0;
            } else {
                r->haveSeq = true;
                r->lastSeq = seq;
                r->expected += 1;
            }
            r->received += 1;
            r->lastArrivalUs = now;
        } else {
            ensureRemoteVideo(r);
        }
        // src is null when the pipeline could not be built; the packet is then dropped.
        GstElement *src = audio ? r->audioSrc : r->videoSrc;
        if (src) {
            GstBuffer *buffer = gst_buffer_new_memdup(packet->payload.constData(), gsize(packet->payload.size()));
            gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
        }
        break;
    }
    case MediaPacket::Type::ProbeReply:
        // Only replies to probes of the current run count; the round trip is taken from the
        // sendTimeUs field of the reply.
        if (probing && packet->sequence >= runFirstSequence && packet->sequence < runFirstSequence + uint32_t(probeSent))
            probeRtts.append(double(nowUs() - packet->sendTimeUs) / 1000.0);
        break;
    default:
        break;
    }
}

void GstMediaEngine::Private::finishProbeRun()
{
    // Rates the run from the number sent and the round trips received, clears it and schedules the
    // next run a second later, so runs repeat until disableLastmileTest.
    MediaQuality::ProbeRun run;
    run.sent = probeSent;
    run.roundTripsMs = probeRtts;
    const int quality = MediaQuality::lastmileQuality(run);
    probeSent = 0;
    probeRtts.clear();
    runEndUs = 0;
    nextProbeUs = nowUs() + 1000 * 1000; // next run a second later while enabled
    post([this, quality] {
        if (EventHandler *h = handler.load())
            h->onLastmileQuality(quality);
    });
}

void GstMediaEngine::Private::startEchoPlayback()
{
    // Stops the recording pipeline first, then takes the recorded PCM; swap leaves echoBuffer
    // empty for the next test.
    echoPipe.reset();
    QByteArray recorded;
    {
        std::lock_guard<std::mutex> lock(echoMutex);
        recorded.swap(echoBuffer);
    }
    const QString speaker = chosen(DeviceKind::Speaker);
    const bool silent = speaker.isEmpty() || speaker == QLatin1String(kTestSpeakerId);
    const QString head = QStringLiteral("appsrc name=src format=time caps=\"audio/x-raw,format=S16LE,rate=%1,channels=1,layout=interleaved\" ! "
                                        "audioconvert ! %2 ! audioconvert ! audioresample")
                             .arg(kEchoSampleRate).arg(QLatin1String(kLevel));
    GError *err = nullptr;
    GstElement *pipeline = nullptr;
    if (silent) {
        // A fakesink with sync=true still plays in real time, so levels and EOS follow the
        // playback's own pace.
        pipeline = gst_parse_launch((head + QStringLiteral(" ! fakesink sync=true")).toUtf8().constData(), &err);
    } else {
        GstElement *bin = gst_parse_bin_from_description(head.toUtf8().constData(), TRUE, &err);
        GstElement *sink = bin ? createDeviceElement(DeviceKind::Speaker, speaker) : nullptr;
        if (bin && sink) {
            pipeline = gst_pipeline_new(nullptr);
            gst_bin_add_many(GST_BIN(pipeline), bin, sink, nullptr);
            gst_element_link(bin, sink);
        }
    }
    if (err) {
        qWarning().noquote() << "GstMediaEngine::echoPlayback:" << err->message;
        g_error_free(err);
    }
    if (!pipeline) {
        echo = Echo::Idle;
        return;
    }
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    if (src) {
        // 20 ms buffers: the sink plays them in real time, so the level
        // reports follow the playback.
        const int chunk = kEchoSampleRate / 50 * 2;
        // 960 samples of 2 bytes make 1920 bytes per 20 ms buffer; all buffers are queued at once,
        // and the last may be shorter.
        for (int at = 0; at < recorded.size(); at += chunk) {
            const int n = qMin(chunk, recorded.size() - at);
            GstBuffer *buffer = gst_buffer_new_memdup(recorded.constData() + at, gsize(n));
            // Byte offset / 2 is the sample index: the buffer at offset 1920 gets PTS 960/48000 s
            // = 20 ms.
            GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(GST_SECOND, guint64(at / 2), kEchoSampleRate);
            GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(GST_SECOND, guint64(n / 2), kEchoSampleRate);
            gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
        }
        gst_app_src_end_of_stream(GST_APP_SRC(src));
        gst_object_unref(src);
    }
    echoPipe.reset(pipeline);
    echo = Echo::Playing;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
}

void GstMediaEngine::Private::reportStats(int64_t now)
{
    nextStatsUs = now + kStatsIntervalMs * 1000;
    // Bytes in the window * 8 / window ms = kbit/s: 500000 bytes in 2000 ms give 2000; capped at
    // 65535 to fit unsigned short.
    const auto rate = [](uint64_t current, uint64_t &last) {
        const uint64_t diff = current - last;
        last = current;
        return static_cast<unsigned short>(std::min<uint64_t>(65535, diff * 8 / kStatsIntervalMs));
    };
    ChannelStats stats;
    stats.duration = unsigned(joinedAtUs ? (now - joinedAtUs) / 1000000 : 0);
    stats.txBytes = unsigned(txBytes.load());
    stats.rxBytes = unsigned(rxBytes.load());
    stats.txKBitRate = rate(txBytes.load(), lastTx);
    stats.rxKBitRate = rate(rxBytes.load(), lastRx);
    stats.txAudioKBitRate = rate(txAudioBytes.load(), lastTxA);
    stats.rxAudioKBitRate = rate(rxAudioBytes.load(), lastRxA);
    stats.txVideoKBitRate = rate(txVideoBytes.load(), lastTxV);
    stats.rxVideoKBitRate = rate(rxVideoBytes.load(), lastRxV);
    stats.users = unsigned(remotes.size() + 1);
    post([this, stats] {
        if (EventHandler *h = handler.load())
            h->onRtcStats(stats);
    });
    for (auto &entry : remotes) {
        Remote *r = entry.second.get();
        // Users without an audio pipeline or without an audio packet this window get no quality
        // report.
        if (!r->audio || r->expected == 0)
            continue;
        // Loss in percent: 50 expected and 45 received give 10; min() turns more received than
        // expected into 0 rather than a wrapped negative.
        const double lost = 100.0 * double(r->expected - std::min(r->expected, r->received)) / r->expected;
        const unsigned short delay = static_cast<unsigned short>(60 + r->jitterMs);
        const int quality = MediaQuality::qualityOf(lost, delay, r->jitterMs);
        const unsigned int remoteUid = r->uid;
        r->expected = r->received = 0;
        post([this, remoteUid, quality, delay, lost] {
            if (EventHandler *h = handler.load())
                h->onAudioQuality(remoteUid, quality, delay, static_cast<unsigned short>(lost));
        });
    }
}

void GstMediaEngine::Private::tick()
{
    // Runs on every pass of runLoop with the lock held: every 10 ms when idle, more often under
    // traffic.
    const int64_t now = nowUs();
    // keep-alives (and Join again until the relay answers)
    if ((joining || joined) && now >= nextKeepAliveUs) {
        // Join repeats every 300 ms until JoinAck, then a KeepAlive goes out every
        // config.keepAliveMs.
        sendControl(joining ? MediaPacket::Type::Join : MediaPacket::Type::KeepAlive, room);
        nextKeepAliveUs = now + (joining ? 300 : config.keepAliveMs) * 1000LL;
    }
    if (joined && now >= nextStatsUs)
        reportStats(now);
    // users that went silent without a Leave
    for (auto it = remotes.begin(); it != remotes.end();) {
        // Users silent for kRemoteExpiryMs without a Leave are dropped, with reason 1.
        if (now - it->second->lastPacketUs > kRemoteExpiryMs * 1000LL) {
            const unsigned int gone = it->first;
            it = remotes.erase(it);
            post([this, gone] {
                if (EventHandler *h = handler.load())
                    h->onUserOffline(gone, 1);
            });
        } else {
            ++it;
        }
    }
    // levels
    for (auto &entry : remotes) {
        Remote *r = entry.second.get();
        const BusReport report = pollBus(r->audio.pipeline, "remoteAudio");
        if (!std::isnan(report.db)) {
            // A new level sets the volume; with none for kRemoteSilenceMs it drops to 0.
            r->volume = MediaQuality::volumeFromDb(report.db);
            r->lastLevelUs = now;
        } else if (now - r->lastLevelUs > kRemoteSilenceMs * 1000LL) {
            r->volume = 0;
        }
        pollBus(r->video.pipeline, "remoteVideo");
    }
    // The send pipeline and the microphone test share localVolume; the last to report wins.
    for (GstElement *local : {audioSend.pipeline, micTest.pipeline}) {
        const BusReport report = pollBus(local, "localAudio");
        if (!std::isnan(report.db)) {
            // The level element sits before the mute element in the send pipeline, so a muted
            // stream still carries the microphone's level; it is reported as 0.
            localVolume = localAudioMuted && local == audioSend.pipeline ? 0 : MediaQuality::volumeFromDb(report.db);
            localLevelUs = now;
        }
    }
    pollBus(videoPipe.pipeline, "video");
    if (echo != Echo::Idle) {
        // During the echo test its recording or playback level drives localVolume.
        const BusReport report = pollBus(echoPipe.pipeline, "echo");
        if (!std::isnan(report.db)) {
            localVolume = MediaQuality::volumeFromDb(report.db);
            localLevelUs = now;
        }
        // Recording becomes playback at echoSwitchUs; playback ends on EOS or error.
        if (echo == Echo::Recording && now >= echoSwitchUs)
            startEchoPlayback();
        else if (echo == Echo::Playing && (report.eos || report.error)) {
            echoPipe.reset();
            echo = Echo::Idle;
        }
    }
    if (now - localLevelUs > kRemoteSilenceMs * 1000LL)
        localVolume = 0;
    // Smoothing runs only here, so the smooth factor acts per indication, not per level message.
    if (indicationIntervalMs > 0 && now >= nextIndicationUs) {
        nextIndicationUs = now + indicationIntervalMs * 1000LL;
        std::vector<SpeakerVolume> speakers;
        int total = 0;
        for (auto &entry : remotes) {
            Remote *r = entry.second.get();
            if (!r->audio)
                continue;
            r->smoothed = MediaQuality::smoothVolume(r->smoothed, r->volume, smooth);
            speakers.push_back({r->uid, r->smoothed});
            // total is the loudest smoothed remote volume; the local one is not part of it.
            total = std::max(total, r->smoothed);
        }
        const bool localActive = audioSend || micTest || echo != Echo::Idle;
        if (localActive) {
            localSmoothed = MediaQuality::smoothVolume(localSmoothed, localVolume, smooth);
            // The local user is reported as uid 0, and only while a local audio pipeline or an
            // echo test runs.
            speakers.push_back({0, localSmoothed});
        }
        // Loudest first; stable_sort keeps equal volumes in uid order, with the local entry last
        // among them.
        std::stable_sort(speakers.begin(), speakers.end(),
                         [](const SpeakerVolume &a, const SpeakerVolume &b) { return a.volume > b.volume; });
        // The lambda owns a copy of speakers, so the pointer passed to the handler stays valid
        // during the call.
        post([this, speakers, total] {
            if (EventHandler *h = handler.load())
                h->onAudioVolumeIndication(speakers.data(), unsigned(speakers.size()), total);
        });
    }
    // last-mile probes
    if (probing) {
        // One probe per config.probeIntervalMs until config.probeCount are out; then the run waits
        // config.probeWaitMs or until every probe is answered.
        if (runEndUs == 0 && now >= nextProbeUs) {
            if (probeSent == 0)
                runFirstSequence = probeSequence;
            MediaPacket::Packet p;
            p.type = MediaPacket::Type::Probe;
            p.uid = uid;
            p.room = kProbeRoom;
            p.sequence = probeSequence++;
            p.sendTimeUs = now;
            sendDatagram(MediaPacket::encode(p, config.probeSize));
            ++probeSent;
            nextProbeUs = now + config.probeIntervalMs * 1000LL;
            if (probeSent >= config.probeCount)
                runEndUs = now + config.probeWaitMs * 1000LL;
        } else if (runEndUs != 0 && (now >= runEndUs || probeRtts.size() >= probeSent)) {
            finishProbeRun();
        }
    }
}

void GstMediaEngine::Private::runLoop()
{
    char buffer[MediaPacket::kMaxDatagram + 64];
    while (!stopping) {
        // poll waits at most 10 ms so tick keeps running without traffic; its result is not needed
        // because recvfrom does not block.
        pollfd pfd{fd, POLLIN, 0};
        ::poll(&pfd, 1, 10);
        std::vector<std::function<void()>> ready;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // At most 256 datagrams per pass, so a flood cannot hold back tick and the events.
            for (int i = 0; i < 256; ++i) {
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                             reinterpret_cast<sockaddr *>(&from), &fromLength);
                if (n < 0)
                    break;
                if (from.sin_addr.s_addr != relay.sin_addr.s_addr || from.sin_port != relay.sin_port)
                    continue; // only the relay talks to us
                handleDatagram(buffer, int(n));
            }
            tick();
            // Events are swapped out and run after unlocking, so a handler may call back into the
            // engine without deadlock.
            ready.swap(events);
        }
        for (auto &event : ready)
            event();
    }
}

// ---------------------------------------------------------------------------

GstMediaEngine::Config GstMediaEngine::configFrom(const MediaSettings &settings)
{
    // Only the relay address and test devices come from settings; the other Config fields keep
    // their defaults.
    Config config;
    config.relayHost = settings.relayHost;
    config.relayPort = settings.relayPort;
    config.testDevices = settings.testDevices;
    return config;
}

GstMediaEngine::GstMediaEngine(const Config &config)
    : d(std::make_unique<Private>(config))
{
}

// Under the lock: Leave if in a room, then local, remote, echo and test pipelines stop while the
// socket is still open. Then the thread stops and is joined before the socket closes, since
// runLoop reads fd.
GstMediaEngine::~GstMediaEngine()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->teardownChannel();
        d->previewRequested = false;
        d->updateVideo();
        d->echoPipe.reset();
        d->micTest.reset();
    }
    d->stopping = true;
    if (d->thread.joinable())
        d->thread.join();
    if (d->fd >= 0)
        ::close(d->fd);
}

// A second call returns 0 at once. Binds an ephemeral port (see localPort) on loopback when the
// relay is loopback or not an address, otherwise on all interfaces. A missing or non-IPv4 relay is
// no error, but join and probes then return -1.
int GstMediaEngine::initialize(const QString &)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->initialized)
        return 0;
    ensureGstInit();
    d->fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (d->fd < 0)
        return -1;
    QString host = d->config.relayHost;
    // QHostAddress parses only addresses, so this one name is mapped by hand; other host names
    // give a null address.
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    const QHostAddress address(host);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address.isLoopback() || address.isNull() ? INADDR_LOOPBACK : INADDR_ANY);
    if (::bind(d->fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        ::close(d->fd);
        d->fd = -1;
        return -1;
    }
    bool ok = false;
    const quint32 ip4 = address.toIPv4Address(&ok);
    if (ok && d->config.relayPort != 0) {
        d->relay.sin_family = AF_INET;
        d->relay.sin_addr.s_addr = htonl(ip4);
        d->relay.sin_port = htons(d->config.relayPort);
        d->haveRelay = true;
    } else {
        qInfo().noquote() << "GstMediaEngine::initialize: no media relay configured";
    }
    d->initialized = true;
    // Started last, once fd and relay are set; the thread captures this, and the destructor joins
    // it.
    d->thread = std::thread([this] { d->runLoop(); });
    return 0;
}

quint16 GstMediaEngine::localPort() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->fd < 0)
        return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(d->fd, reinterpret_cast<sockaddr *>(&local), &length);
    return ntohs(local.sin_port);
}

// Holds the engine mutex to the end of the enclosing scope; std::mutex is not recursive, so a
// method holding it must not call another that takes it.
#define LOCKED std::lock_guard<std::mutex> lock(d->mutex)

int GstMediaEngine::enableAudio()
{
    LOCKED;
    d->audioEnabled = true;
    d->updateAudioSend();
    return 0;
}

// Remote audio pipelines go too; handleDatagram drops audio while disabled, so they come back only
// after enableAudio.
int GstMediaEngine::disableAudio()
{
    LOCKED;
    d->audioEnabled = false;
    d->updateAudioSend();
    for (auto &entry : d->remotes) {
        if (entry.second->audioSrc)
            gst_object_unref(entry.second->audioSrc);
        entry.second->audioSrc = nullptr;
        entry.second->audio.reset();
    }
    return 0;
}

int GstMediaEngine::enableVideo()
{
    LOCKED;
    d->videoEnabled = true;
    d->updateVideo();
    return 0;
}

// Remote video pipelines go too, each before its context, since the appsink callback uses the
// context.
int GstMediaEngine::disableVideo()
{
    LOCKED;
    d->videoEnabled = false;
    d->updateVideo();
    for (auto &entry : d->remotes) {
        if (entry.second->videoSrc)
            gst_object_unref(entry.second->videoSrc);
        entry.second->videoSrc = nullptr;
        entry.second->video.reset();
        entry.second->videoContext.reset();
    }
    return 0;
}

// Only the channel name and uid are used.
int GstMediaEngine::joinChannel(const QString &, const QString &channelName, const QString &, unsigned int uid)
{
    LOCKED;
    return d->join(channelName, uid);
}

int GstMediaEngine::leaveChannel()
{
    LOCKED;
    // Statistics are read before teardown; a pending createRoom completion fails with -1, and
    // onLeaveChannel is queued only when a join was under way.
    const bool was = d->joining || d->joined;
    ChannelStats stats;
    stats.duration = unsigned(d->joinedAtUs ? (nowUs() - d->joinedAtUs) / 1000000 : 0);
    stats.txBytes = unsigned(d->txBytes.load());
    stats.rxBytes = unsigned(d->rxBytes.load());
    d->teardownChannel();
    d->joinedAtUs = 0;
    if (d->roomDone) {
        Completion done = std::move(d->roomDone);
        d->roomDone = nullptr;
        d->post([done] { done(-1, QStringLiteral("left before the room answered")); });
    }
    if (was) {
        Private *p = d.get();
        d->post([p, stats] {
            if (EventHandler *h = p->handler.load())
                h->onLeaveChannel(stats);
        });
    }
    return 0;
}

bool GstMediaEngine::inChannel() const
{
    LOCKED;
    return d->joined;
}

int GstMediaEngine::muteLocalAudioStream(bool mute)
{
    LOCKED;
    // The flag alone stops sending in onSendSample; the mute element is set too so the encoder
    // gets silence, and a rebuilt pipeline starts muted from the flag.
    d->localAudioMuted = mute;
    if (GstElement *volume = d->audioSend.element("mute")) {
        g_object_set(volume, "mute", gboolean(mute), nullptr);
        gst_object_unref(volume);
    }
    return 0;
}

int GstMediaEngine::enableLocalVideo(bool enabled)
{
    LOCKED;
    d->localVideoEnabled = enabled;
    d->updateVideo();
    return 0;
}

int GstMediaEngine::setParameters(const QByteArray &json)
{
    // Not locked as a whole: each key takes the lock itself, because muteLocalAudioStream and
    // enableLocalVideo lock too.
    QJsonParseError error{};
    // Valid JSON that is not an object yields an empty object, so it changes nothing and returns
    // 0.
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "GstMediaEngine::setParameters: not JSON:" << json;
        return -1;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("che.audio.volume_indication")) {
            const QJsonObject v = it.value().toObject();
            LOCKED;
            // interval 0 or missing turns indications off; smooth defaults to 1; nextIndicationUs
            // 0 makes the next tick report at once.
            d->indicationIntervalMs = v.value(QLatin1String("interval")).toInt();
            d->smooth = qMax(1, v.value(QLatin1String("smooth")).toInt(1));
            d->nextIndicationUs = 0;
        } else if (key == QLatin1String("rtc.audio.mute_me") || key == QLatin1String("che.audio.mute_me")) {
            muteLocalAudioStream(it.value().toBool());
        } else if (key == QLatin1String("rtc.video.capture") || key == QLatin1String("che.video.local.capture")
                   || key == QLatin1String("che.video.local.send")) {
            enableLocalVideo(it.value().toBool());
        } else if (key == QLatin1String("che.video.local.render")) {
            // Local pictures always reach the frame observer while capturing.
        } else {
            qDebug().noquote() << "GstMediaEngine::setParameters: ignored" << key;
        }
    }
    return 0;
}

QList<Device> GstMediaEngine::devices(DeviceKind kind) const
{
    ensureGstInit();
    return d->listDevices(kind);
}

int GstMediaEngine::setDevice(DeviceKind kind, const QString &id)
{
    ensureGstInit();
    // The device scan runs before the lock; an unknown id returns -1 and keeps the old choice.
    bool known = false;
    for (const Device &device : d->listDevices(kind))
        known = known || device.id == id;
    if (!known)
        return -1;
    LOCKED;
    d->selected[kindIndex(kind)] = id;
    switch (kind) {
    case DeviceKind::Camera: d->updateVideo(); break;
    case DeviceKind::Microphone: d->updateAudioSend(); break;
    case DeviceKind::Speaker:
        for (auto &entry : d->remotes) { // recreated with the new speaker by the next packet
            if (entry.second->audioSrc)
                gst_object_unref(entry.second->audioSrc);
            entry.second->audioSrc = nullptr;
            entry.second->audio.reset();
        }
        break;
    }
    return 0;
}

QString GstMediaEngine::currentDevice(DeviceKind kind) const
{
    ensureGstInit();
    LOCKED;
    return d->chosen(kind);
}

int GstMediaEngine::startPreview()
{
    // 0 when any video pipeline runs afterwards, a send pipeline included; -1 when no camera
    // exists or building failed.
    LOCKED;
    d->previewRequested = true;
    d->updateVideo();
    return d->videoPipe ? 0 : -1;
}

int GstMediaEngine::stopPreview()
{
    LOCKED;
    d->previewRequested = false;
    d->updateVideo();
    return 0;
}

int GstMediaEngine::startEchoTest(int recordSeconds)
{
    LOCKED;
    // A running echo test is stopped and its recording discarded first.
    d->echoPipe.reset();
    {
        std::lock_guard<std::mutex> echoLock(d->echoMutex);
        d->echoBuffer.clear();
    }
    const QString mic = d->chosen(DeviceKind::Microphone);
    if (mic.isEmpty())
        return -1;
    const QString source = mic == QLatin1String(kTestMicrophoneId)
        ? QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.5 freq=%1").arg(d->config.toneFrequency)
        : QString();
    const QString rest = QStringLiteral("audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=%1,channels=1,layout=interleaved ! "
                                        "%2 ! appsink name=record sync=false")
                             .arg(kEchoSampleRate).arg(QLatin1String(kLevel));
    GstElement *pipeline = d->buildPipeline(DeviceKind::Microphone, mic, source, rest, "echo record");
    if (!pipeline)
        return -1;
    Private::attachSink(pipeline, "record", &Private::onEchoSample, d.get());
    d->echoPipe.reset(pipeline);
    d->echo = Private::Echo::Recording;
    // At least one second of recording; tick switches to playback after it.
    d->echoSwitchUs = nowUs() + qMax(1, recordSeconds) * 1000000LL;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    return 0;
}

int GstMediaEngine::stopEchoTest()
{
    LOCKED;
    d->echoPipe.reset();
    d->echo = Private::Echo::Idle;
    return 0;
}

int GstMediaEngine::enableLastmileTest()
{
    LOCKED;
    if (!d->initialized || !d->haveRelay)
        return -1;
    d->probing = true;
    d->probeSent = 0;
    d->probeRtts.clear();
    d->runEndUs = 0;
    d->nextProbeUs = 0;
    return 0;
}

int GstMediaEngine::disableLastmileTest()
{
    LOCKED;
    d->probing = false;
    return 0;
}

int GstMediaEngine::startRecordingDeviceTest(int indicationIntervalMs)
{
    // Level-only pipeline into a fakesink; a running test is replaced, and the engine-wide
    // indication interval is set too.
    LOCKED;
    const QString mic = d->chosen(DeviceKind::Microphone);
    if (mic.isEmpty())
        return -1;
    const QString source = mic == QLatin1String(kTestMicrophoneId)
        ? QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.5 freq=%1").arg(d->config.toneFrequency)
        : QString();
    GstElement *pipeline = d->buildPipeline(DeviceKind::Microphone, mic, source,
                                            QStringLiteral("audioconvert ! %1 ! fakesink sync=false").arg(QLatin1String(kLevel)),
                                            "microphone test");
    if (!pipeline)
        return -1;
    d->micTest.reset(pipeline);
    d->indicationIntervalMs = indicationIntervalMs;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    return 0;
}

int GstMediaEngine::stopRecordingDeviceTest()
{
    LOCKED;
    d->micTest.reset();
    return 0;
}

void GstMediaEngine::registerEventHandler(EventHandler *handler)
{
    // Atomic store without the lock; callbacks and queued events load the pointer when they run.
    d->handler = handler;
}

void GstMediaEngine::registerFrameObserver(FrameObserver *observer)
{
    d->observer = observer;
}

int GstMediaEngine::startExternalCapture()
{
    LOCKED;
    d->externalCapture = true;
    d->updateVideo();
    return 0;
}

int GstMediaEngine::stopExternalCapture()
{
    LOCKED;
    d->externalCapture = false;
    d->updateVideo();
    return 0;
}

int GstMediaEngine::pushExternalFrame(const uchar *rgb24, int width, int height, int dataSize)
{
    // Checked before locking: -2 for null data, a non-positive size or fewer than width*height*3
    // bytes; -1 when external capture is not running.
    if (!rgb24 || width <= 0 || height <= 0 || dataSize < width * height * 3)
        return -2;
    LOCKED;
    if (!d->externalSrc)
        return -1;
    // Caps follow the frame size: BGR at framerate 0/1 (variable), set again only when the size
    // changes.
    if (width != d->externalWidth || height != d->externalHeight) {
        GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", "width", G_TYPE_INT, width,
                                            "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, 0, 1, nullptr);
        gst_app_src_set_caps(GST_APP_SRC(d->externalSrc), caps);
        gst_caps_unref(caps);
        d->externalWidth = width;
        d->externalHeight = height;
    }
    // 24-bit rows in GStreamer are padded to 4 bytes.
    const int stride = (width * 3 + 3) & ~3;
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(stride) * gsize(height), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int row = 0; row < height; ++row)
        memcpy(map.data + size_t(row) * size_t(stride), rgb24 + size_t(row) * size_t(width) * 3, size_t(width) * 3);
    gst_buffer_unmap(buffer, &map);
    gst_app_src_push_buffer(GST_APP_SRC(d->externalSrc), buffer);
    return 0;
}

void GstMediaEngine::login(const QString &identifier, const QString &signature, Completion done)
{
    LOCKED;
    const bool ok = !identifier.isEmpty() && !signature.isEmpty();
    // A numeric identity is the uid in rooms; other texts get a stable number.
    bool numeric = false;
    // A numeric identifier is the uid itself; any other gets qHash with the top bit set, so it
    // never equals a numeric identifier below 2^31.
    const uint number = identifier.toUInt(&numeric);
    // When identifier or signature is empty, loginUid keeps its previous value and the completion
    // reports -1.
    if (ok)
        d->loginUid = numeric ? number : qHash(identifier) | 0x80000000u;
    d->post([done, ok] {
        if (done)
            done(ok ? 0 : -1, ok ? QStringLiteral("logged in") : QStringLiteral("identifier or signature missing"));
    });
}

void GstMediaEngine::logout(Completion done)
{
    LOCKED;
    d->loginUid = 0;
    d->post([done] {
        if (done)
            done(0, QStringLiteral("logged out"));
    });
}

void GstMediaEngine::createRoom(unsigned int roomId, const QString &, Completion done)
{
    // The room is the relay room named by the decimal room id, entered with the
    // identity of login(); the completion comes with the relay's answer (or
    // never, when the relay is silent: the caller's wait ends it).
    LOCKED;
    const int rc = d->join(QString::number(roomId), d->loginUid);
    if (rc != 0) {
        d->post([done, rc] {
            if (done)
                done(rc, QStringLiteral("cannot join the room"));
        });
        return;
    }
    d->roomDone = std::move(done);
}

void GstMediaEngine::quitRoom(Completion done)
{
    // leaveChannel takes the lock itself, so it runs before LOCKED.
    leaveChannel();
    LOCKED;
    d->post([done] {
        if (done)
            done(0, QStringLiteral("left the room"));
    });
}

int GstMediaEngine::openMicrophone(const QString &id)
{
    // setDevice locks on its own, so it runs before LOCKED.
    if (!id.isEmpty())
        setDevice(DeviceKind::Microphone, id);
    LOCKED;
    d->microphoneOpen = true;
    d->updateAudioSend();
    return 0;
}

int GstMediaEngine::closeMicrophone()
{
    LOCKED;
    d->microphoneOpen = false;
    d->updateAudioSend();
    return 0;
}

int GstMediaEngine::openPlayer(const QString &id)
{
    if (!id.isEmpty())
        setDevice(DeviceKind::Speaker, id);
    LOCKED;
    // Affects only remote audio pipelines built later; running ones keep their sink.
    d->playerOpen = true;
    return 0;
}

int GstMediaEngine::closePlayer()
{
    LOCKED;
    d->playerOpen = false;
    return 0;
}
