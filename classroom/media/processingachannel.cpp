/*
 * Runs the first media channel on an injected engine and re-emits the picture and volume signals
 * of its frame observer and event bridge. Entering fetches a signed channel key through the
 * injected POST and joins the lesson's room. Leaving blocks in a local event loop until the leave
 * signal arrives or the wait limit passes. The device switches send JSON parameter strings to the
 * engine.
 */
#include "processingachannel.h"

#include "shell/processglobals.h"
#include "shell/studentdata.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

ProcessingAchannel::ProcessingAchannel(std::unique_ptr<Media::Engine> engine, Post post, int leaveWaitMs, QObject *parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_post(std::move(post))
    , m_leaveWaitMs(leaveWaitMs)
{
    connect(&m_observer, &AgoraPacketObserver::renderVideoFrameImage, this, &ProcessingAchannel::renderVideoFrameImage);
    connect(&m_handler, &AgoraEngineEventHandler::sigAudioVolumeIndication, this,
            &ProcessingAchannel::sigAudioVolumeIndication);
    // Without an engine the object does nothing, because every method below checks m_engine and
    // returns.
    if (m_engine) {
        m_engine->initialize(QString());
        m_engine->registerEventHandler(&m_handler);
        m_engine->registerFrameObserver(&m_observer);
    }
}

ProcessingAchannel::~ProcessingAchannel()
{
    // The engine goes first: its threads call the bridge and the observer.
    if (m_engine) {
        // m_observer is declared after m_engine, so it would otherwise be destroyed first; the
        // explicit reset ends the engine while the observer still exists.
        m_engine->registerEventHandler(nullptr);
        m_engine->registerFrameObserver(nullptr);
        m_engine.reset();
    }
}

QString ProcessingAchannel::getJoinChannelKey()
{
    StudentData *data = StudentData::instance();
    const ProcessGlobals &globals = ProcessGlobals::instance();
    Signing::Params params;
    params.insert(QStringLiteral("uId"), globals.userId);
    params.insert(QStringLiteral("apiVersion"), data->m_apiVersion);
    params.insert(QStringLiteral("channelName"), QStringLiteral("QiroThSd") + data->m_lessonId);
    params.insert(QStringLiteral("appVersion"), data->m_appVersion);
    params.insert(QStringLiteral("token"), data->m_token);
    params.insert(QStringLiteral("timestamp"), Signing::timestamp());
    // The sign is computed over the parameters gathered so far and inserted last, so it never
    // covers itself.
    params.insert(QStringLiteral("sign"), Signing::md5Hex(Signing::paramText(params).toLatin1()).toUpper());
    // No host (no environment file): no request, the stored key stays.
    const QByteArray body = m_post && !m_host.isEmpty()
        ? m_post(QStringLiteral("http://") + m_host + QStringLiteral("/getDynamicKey?"), params)
        : QByteArray();
    // Any body that contains "success" counts as success, and if its JSON lacks data.channelKey
    // the stored key becomes empty. Any other body, including an empty one, is logged and leaves
    // the previous key in place.
    if (body.contains("success")) {
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        data->m_channelKey = object.value(QLatin1String("data")).toObject().value(QLatin1String("channelKey")).toString();
    } else {
        qDebug().noquote() << "ProcessingAchannel::getJoinChannelKey" << body;
    }
    return data->m_channelKey;
}

void ProcessingAchannel::enterChannel()
{
    if (!m_engine)
        return;
    m_engine->enableAudio();
    m_engine->enableVideo();
    m_engine->setParameters(R"({"che.audio.volume_indication":{"interval":300,"smooth":3}})");
    m_videoEnabled = true;
    const QString key = getJoinChannelKey();
    StudentData *data = StudentData::instance();
    // The key goes through Latin-1, so characters outside it are replaced. The uid comes from
    // userId.toUInt(), which gives 0 when the id is not a number.
    m_engine->joinChannel(QString::fromLatin1(key.toLatin1()), QStringLiteral("QiroThSd") + data->m_lessonId, QString(),
                          ProcessGlobals::instance().userId.toUInt());
}

void ProcessingAchannel::leaveChannel()
{
    if (!m_engine)
        return;
    m_engine->disableAudio();
    m_engine->disableVideo();
    QEventLoop loop;
    QTimer::singleShot(m_leaveWaitMs, &loop, &QEventLoop::quit);
    connect(&m_handler, &AgoraEngineEventHandler::onLeaveChannelSignal, &loop, &QEventLoop::quit);
    // This is read before leaving because leaving may change it. The loop runs only when a leave
    // really started, so a call made outside the room returns at once; otherwise it waits at most
    // m_leaveWaitMs.
    const bool wasInChannel = m_engine->inChannel();
    if (m_engine->leaveChannel() == 0 && wasInChannel)
        loop.exec();
}

void ProcessingAchannel::muteLocalAudio(bool mute)
{
    if (!m_engine)
        return;
    const QByteArray v = mute ? "true" : "false";
    // Both keys get the same value in one object; for example, mute=true sends
    // {"rtc.audio.mute_me":true,"che.audio.mute_me":true}.
    m_engine->setParameters("{\"rtc.audio.mute_me\":" + v + ",\"che.audio.mute_me\":" + v + "}");
}

void ProcessingAchannel::enableLocalVideo(bool enabled)
{
    if (!m_engine)
        return;
    const QByteArray v = enabled ? "true" : "false";
    m_engine->setParameters("{\"rtc.video.capture\":" + v + ",\"che.video.local.capture\":" + v
                            + ",\"che.video.local.render\":" + v + ",\"che.video.local.send\":" + v + "}");
}

void ProcessingAchannel::enableVideo()
{
    if (m_engine)
        m_engine->enableVideo();
}

void ProcessingAchannel::disableVideo()
{
    if (m_engine)
        m_engine->disableVideo();
}
