/*
 * Fetches the lesson's courseware list, media list and emoticon groups from the web service, keeps
 * the parsed results and serves them to the interface. Each kind has its own manager and current
 * reply. Its finished slot emits the raw answer as a signal, and the constructor connects that
 * signal back to a parsing slot that stores the LessonResources result. Those parsing slots also
 * copy the courseware maps into TemporaryParameter or emit derived signals. getGifUrlPath,
 * sendCoursewareNameInfor, setFileUrlName and getVideoFileUrlName read only the stored results, so
 * they give empty values until the matching answer has arrived. addWorkOrder is a separate
 * blocking, signed post.
 */
#include "networkaccessmanagerinfor.h"

#include "blockingrequest.h"
#include "exercises/zqhttpclient.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "signing.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

NetworkAccessManagerInfor::NetworkAccessManagerInfor(QObject *parent)
    : NetworkAccessManagerInfor(QString(), nullptr, parent)
{
}

// Only one manager per kind is kept, so a reply's manager shows which kind of answer it carries.
NetworkAccessManagerInfor::NetworkAccessManagerInfor(const QString &apiHost, TemporaryParameter *params, QObject *parent)
    : QObject(parent)
    , m_coursewareManager(new QNetworkAccessManager(this))
    , m_mediaManager(new QNetworkAccessManager(this))
    , m_emoticonManager(new QNetworkAccessManager(this))
    , m_params(params ? params : TemporaryParameter::instance())
    , m_apiHost(apiHost.isEmpty() ? ZQHttpClient::instance()->getRunUrl(1) : apiHost)
{
    connect(m_coursewareManager, &QNetworkAccessManager::finished, this, &NetworkAccessManagerInfor::replyFinished);
    connect(m_mediaManager, &QNetworkAccessManager::finished, this, &NetworkAccessManagerInfor::replyVideoFinished);
    connect(m_emoticonManager, &QNetworkAccessManager::finished, this, &NetworkAccessManagerInfor::replyGifFinished);
    // These connections are made in the constructor, before any outside listener, so the stored
    // results are already updated when a listener of the same raw signal runs.
    connect(this, &NetworkAccessManagerInfor::sigGifUrlPathName, this, &NetworkAccessManagerInfor::onSigGifUrlPathName);
    connect(this, &NetworkAccessManagerInfor::sigCoursewareName, this, &NetworkAccessManagerInfor::onSigCoursewareName);
    connect(this, &NetworkAccessManagerInfor::sigVideoName, this, &NetworkAccessManagerInfor::onSigVideoName);
}

QString NetworkAccessManagerInfor::lessonListText() const
{
    const StudentData *data = StudentData::instance();
    const Signing::Params params{{QStringLiteral("userId"), data->m_teacher.id},
                                 {QStringLiteral("lessonId"), data->m_lessonId},
                                 {QStringLiteral("type"), QStringLiteral("TEA")},
                                 {QStringLiteral("apiVersion"), data->m_apiVersion},
                                 {QStringLiteral("appVersion"), data->m_appVersion},
                                 {QStringLiteral("token"), data->m_token},
                                 {QStringLiteral("timestamp"), Signing::timestamp()}};
    // The text is signed anew for each request, so every post carries a current timestamp.
    return Signing::signedText(params, Signing::TextBytes::Latin1);
}

// current is a reference to the kind's member, so the replacement below updates that very field.
void NetworkAccessManagerInfor::postLessonList(QNetworkAccessManager *manager, QNetworkReply *&current, const QString &path)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://") + m_apiHost + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // A new request of a kind replaces that kind's current reply.
    if (current) {
        QNetworkReply *old = current;
        // current is cleared before abort, so the finished slot, which can run while the abort is
        // still in progress, sees the old reply as stale and ignores it.
        current = nullptr;
        old->disconnect(this);
        old->abort();
    }
    current = manager->post(request, lessonListText().toUtf8());
}

void NetworkAccessManagerInfor::getCoursewareNameInfor()
{
    postLessonList(m_coursewareManager, m_coursewareReply, QStringLiteral("/lesson/getStuLessonDocList?"));
}

void NetworkAccessManagerInfor::getVideoNameInfor()
{
    postLessonList(m_mediaManager, m_mediaReply, QStringLiteral("/lesson/getTrailAndVoice?"));
}

void NetworkAccessManagerInfor::getGifName(QString names)
{
    // The caller's text is posted as the body unchanged; no signed fields are added.
    QNetworkRequest request(QUrl(QStringLiteral("http://") + m_apiHost + QStringLiteral("/version/getEmotion?")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    if (m_emoticonReply) {
        // The old reply is not disconnected here; clearing m_emoticonReply first is enough for
        // replyGifFinished to drop it.
        QNetworkReply *old = m_emoticonReply;
        m_emoticonReply = nullptr;
        old->abort();
    }
    m_emoticonReply = m_emoticonManager->post(request, names.toUtf8());
}

void NetworkAccessManagerInfor::replyFinished(QNetworkReply *reply)
{
    // Every reply, stale ones included, is scheduled for deletion before any early return.
    reply->deleteLater();
    if (reply != m_coursewareReply)
        return; // replaced by a newer request
    m_coursewareReply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "NetworkAccessManagerInfor::replyFinished" << reply->errorString();
        return;
    }
    emit sigCoursewareName(QString::fromUtf8(reply->readAll()));
}

void NetworkAccessManagerInfor::replyVideoFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_mediaReply)
        return;
    m_mediaReply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "NetworkAccessManagerInfor::replyVideoFinished" << reply->errorString();
        return;
    }
    const QByteArray body = reply->readAll();
    // A media answer with no entries emits nothing and leaves the stored media list as it was.
    if (LessonResources::mediaEntries(body).isEmpty())
        return;
    emit sigVideoName(QString::fromUtf8(body));
}

void NetworkAccessManagerInfor::replyGifFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_emoticonReply)
        return;
    m_emoticonReply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "NetworkAccessManagerInfor::replyGifFinished" << reply->errorString();
        return;
    }
    emit sigGifUrlPathName(QString::fromUtf8(reply->readAll()));
}

void NetworkAccessManagerInfor::onSigCoursewareName(QString infor)
{
    // A malformed answer yields empty results, which also clears both maps in m_params.
    m_courseware = LessonResources::readCoursewareList(infor.toUtf8());
    // The page logic finds a shown page's document through these.
    m_params->m_coursewareMap = m_courseware.children;
    m_params->m_coursewareDocIds = m_courseware.ids;
    emit sigCoursewareNameList(m_courseware.names);
}

void NetworkAccessManagerInfor::onSigVideoName(QString infor)
{
    m_media = LessonResources::readMediaList(infor.toUtf8());
    setFileUrlName();
}

void NetworkAccessManagerInfor::onSigGifUrlPathName(QString infor)
{
    m_emoticons = LessonResources::readEmoticons(infor.toUtf8());
    emit sigSenGroundNum(m_emoticons.groups.size());
}

QList<QString> NetworkAccessManagerInfor::getGifUrlPath(int nums)
{
    return LessonResources::groupUrls(m_emoticons, nums);
}

void NetworkAccessManagerInfor::sendCoursewareNameInfor(QString names)
{
    const QString docId = m_courseware.ids.value(names);
    // A name that is not in the list gives an empty docId. A document missing from m_pageMap
    // starts at page 1; for example, {"D7": 4} announces page "4" for D7.
    const int page = m_params->m_pageMap.value(docId, 1);
    emit sigSendCoursewareNameInfor(LessonResources::coursewareAnnouncement(
        m_apiHost, StudentData::instance()->m_teacher.id, docId, QString::number(page), m_courseware.children.value(names)));
}

void NetworkAccessManagerInfor::setFileUrlName()
{
    // This runs after each media answer and can be called again when the shown document or page
    // changes, because the page and document media are picked from m_params.
    emit sigSendVideoNameInfor(
        LessonResources::mediaFileList(m_media, m_params->m_currentDocId, m_params->m_currentCoursewarePage));
}

QString NetworkAccessManagerInfor::getVideoFileUrlName(QString names)
{
    // An unknown name gives an empty url.
    return m_media.lessonMedia.value(names);
}

void NetworkAccessManagerInfor::addWorkOrder(QString questionType, QString urgentType, QString content, QString fileList)
{
    const StudentData *data = StudentData::instance();
    SignedPost post;
    post.url = QStringLiteral("http://") + m_apiHost + QStringLiteral("/tea/workorder/addWorkOrder?");
    post.params = {{QStringLiteral("apiVersion"), data->m_apiVersion},
                   {QStringLiteral("loginUserId"), data->m_teacher.id},
                   {QStringLiteral("questionType"), questionType},
                   {QStringLiteral("lessonFid"), data->m_lessonId},
                   {QStringLiteral("appVersion"), data->m_appVersion},
                   {QStringLiteral("appSysInfo"), QStringLiteral("WIN")},
                   {QStringLiteral("appDeviceInfo"), data->m_deviceInfo},
                   {QStringLiteral("appSource"), QStringLiteral("QIRO")},
                   {QStringLiteral("appNetwork"), m_params->m_netInterfaceName},
                   {QStringLiteral("appIp"), m_localIp},
                   {QStringLiteral("token"), data->m_token},
                   {QStringLiteral("urgentType"), urgentType},
                   {QStringLiteral("content"), content},
                   {QStringLiteral("imgUrl"), fileList},
                   {QStringLiteral("timestamp"), Signing::timestamp()}};
    post.style = SignedPost::Form;
    post.encoding = Signing::TextBytes::Utf8;
    // A local manager is enough, because postSigned blocks until the answer arrives or the request
    // times out.
    QNetworkAccessManager manager;
    const BlockingResult result = postSigned(manager, post);
    // Only success emits sigAddWorkOrder; a failure is only logged.
    if (answerSucceeded(result.body, AnswerTest::ResultAndMessage)) {
        emit sigAddWorkOrder();
        return;
    }
    qDebug().noquote() << "NetworkAccessManagerInfor::addWorkOrder" << answerObject(result.body);
}
