/*
 * Uploads local image files to the web service as one-part multipart form posts. uploadFileIamge
 * sends asynchronously through a new manager for each upload and reports through
 * onUploadReadyRead, upLoadError and onUploadProgress. uploadImage and uploadQuestionImgOSS
 * instead block on the shared m_manager until an answer arrives or their time limit runs out. Each
 * path is percent-decoded first, and filePart builds the body, which owns the opened file. Results
 * go out as sigUploadFileIamge, a success flag, and sigSendUrlHttp, the answer text or image url.
 */
#include "loadinformation.h"

#include "blockingrequest.h"
#include "exercises/zqhttpclient.h"
#include "shell/studentdata.h"
#include "signing.h"

#include <QDebug>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QUrl>

LoadInforMation::LoadInforMation(QObject *parent)
    : LoadInforMation(QString(), QString(), kUploadImageTimeoutMs, kQuestionImageTimeoutMs, parent)
{
}

// m_uploadUrl is built from m_apiHost, which works only because m_apiHost is declared before
// m_uploadUrl in the class; reordering those fields would build the url from an empty host.
LoadInforMation::LoadInforMation(const QString &apiHost, const QString &studyHost, int uploadTimeoutMs,
                                 int questionTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_apiHost(apiHost.isEmpty() ? ZQHttpClient::instance()->getRunUrl(1) : apiHost)
    , m_uploadUrl(QStringLiteral("http://") + m_apiHost + QStringLiteral("/file/uploadLessonImg?"))
    , m_studyHost(studyHost.isEmpty() ? ZQHttpClient::instance()->getRunUrl(0) : studyHost)
    , m_uploadTimeoutMs(uploadTimeoutMs)
    , m_questionTimeoutMs(questionTimeoutMs)
{
}

QString LoadInforMation::decodedPath(const QString &path)
{
    // Turns a url-style path into a file path, e.g. "C:/my%20shot.png" becomes "C:/my shot.png".
    return QUrl::fromPercentEncoding(path.toUtf8());
}

QString LoadInforMation::mimeType(const QString &path)
{
    // Takes the text after the first dot: "shot.png" gives "image/png", while "photo.jpg" or a
    // name with no dot gives "image/jpeg".
    const QStringList parts = path.split(QLatin1Char('.'));
    if (parts.size() > 1 && parts.at(1) != QLatin1String("jpg"))
        return QStringLiteral("image/%1").arg(parts.at(1));
    return QStringLiteral("image/jpeg");
}

namespace {

// The file name of a Content-Disposition header: a quote or a line break in
// the path must not end the header early.
QString imageDisposition(const QString &path)
{
    // For example, a path a"b.png is written as filename="a%22b.png".
    QString name = path;
    name.replace(QLatin1Char('"'), QLatin1String("%22"));
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return QStringLiteral("form-data; name=\"image\"; filename=\"%1\"").arg(name);
}

} // namespace

QHttpMultiPart *LoadInforMation::filePart(const QString &path, const QString &disposition)
{
    // The file is opened before any body exists, so a missing or unreadable file costs no
    // multipart and no request.
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "LoadInforMation: cannot open" << path << file->errorString();
        delete file;
        return nullptr;
    }
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, mimeType(path));
    part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
    part.setBodyDevice(file);
    // Reparenting makes the multipart own the file, so the file is freed together with the body
    // once the body has been sent.
    file->setParent(multiPart);
    multiPart->append(part);
    return multiPart;
}

QString LoadInforMation::imageQuery() const
{
    // The signed teacher and lesson fields come from the process-wide StudentData and are appended
    // to m_uploadUrl, which already ends in "?".
    const StudentData *data = StudentData::instance();
    const Signing::Params params{{QStringLiteral("teacherId"), data->m_teacher.id},
                                 {QStringLiteral("lessonId"), data->m_lessonId},
                                 {QStringLiteral("type"), QStringLiteral("TEA")},
                                 {QStringLiteral("apiVersion"), data->m_apiVersion},
                                 {QStringLiteral("appVersion"), data->m_appVersion},
                                 {QStringLiteral("token"), data->m_token},
                                 {QStringLiteral("timestamp"), Signing::timestamp()}};
    return Signing::signedText(params);
}

void LoadInforMation::uploadFileIamge(QString paths)
{
    const QString path = decodedPath(paths);
    // One upload at a time: the previous manager, reply and file go.
    if (m_uploadManager) {
        // The old manager and reply are disconnected before the abort, so the aborted reply's
        // error and finished signals cannot report a failure for an upload that has been replaced.
        m_uploadManager->disconnect(this);
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
        }
        // deleteLater frees the old manager later, and with it its reply and the multipart
        // parented to that reply.
        m_uploadManager->deleteLater();
        m_uploadManager = nullptr;
    }
    m_reply = nullptr;
    m_file = nullptr;
    m_multiPart = filePart(path, imageDisposition(path));
    // A file that cannot be opened is reported as a failed upload at once, and no request is sent.
    if (!m_multiPart) {
        emit sigUploadFileIamge(false);
        return;
    }
    m_file = m_multiPart->findChild<QFile *>();
    // Cleared for each upload, so onUploadProgress reports completion once per upload.
    m_progressReported = false;
    m_uploadManager = new QNetworkAccessManager(this);
    // This manager carries only this upload, so its finished signal identifies the reply.
    connect(m_uploadManager, &QNetworkAccessManager::finished, this, &LoadInforMation::onUploadReadyRead);
    m_reply = m_uploadManager->post(QNetworkRequest(QUrl(m_uploadUrl + imageQuery())), m_multiPart);
    // The multipart must outlive the post, so it is tied to the reply's lifetime.
    m_multiPart->setParent(m_reply);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &LoadInforMation::upLoadError);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &LoadInforMation::onUploadProgress);
}

void LoadInforMation::onUploadReadyRead(QNetworkReply *reply)
{
    // deleteLater keeps the reply readable for the rest of this slot.
    reply->deleteLater();
    if (reply == m_reply)
        m_reply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        emit sigUploadFileIamge(false);
        emit sigSendUrlHttp(QString());
        return;
    }
    emit sigUploadFileIamge(true);
    emit sigSendUrlHttp(QString::fromUtf8(reply->readAll()));
}

void LoadInforMation::upLoadError(QNetworkReply::NetworkError erros)
{
    // 203 (the file is not on the server) says nothing about this upload.
    if (erros == QNetworkReply::ContentNotFoundError)
        return;
    emit sigUploadFileIamge(false);
}

void LoadInforMation::onUploadProgress(qlonglong lens, qlonglong totals)
{
    // Reports once, when every byte has been sent. For example, 2048 of 2048 emits true, while a
    // total of 0 or -1 (unknown) never does.
    if (totals > 0 && lens >= totals && !m_progressReported) {
        m_progressReported = true;
        emit sigUploadFileIamge(true);
    }
}

void LoadInforMation::httpUploadReadyRead()
{
    // After the finished slot has run, m_reply is null, so this does nothing.
    if (!m_reply)
        return;
    emit sigSendUrlHttp(m_reply->error() == QNetworkReply::NoError ? QString::fromUtf8(m_reply->readAll()) : QString());
}

QString LoadInforMation::uploadImage(QString paths)
{
    const QString path = decodedPath(paths);
    // This path does not touch m_reply or m_uploadManager, so it can run while an asynchronous
    // upload is in flight.
    QHttpMultiPart *multiPart = filePart(path, imageDisposition(path));
    // A file that cannot be opened returns empty without emitting either signal.
    if (!multiPart)
        return QString();
    QNetworkReply *reply = m_manager->post(QNetworkRequest(QUrl(m_uploadUrl + imageQuery())), multiPart);
    multiPart->setParent(reply);
    const BlockingResult result = waitForReply(reply, m_uploadTimeoutMs);
    if (!answerSucceeded(result.body, AnswerTest::ResultText)) {
        qDebug().noquote() << "LoadInforMation::uploadImage" << result.body;
        emit sigUploadFileIamge(false);
        return QString();
    }
    // A missing "data" or "url" key yields an empty url, which is still emitted and returned.
    const QString url = answerObject(result.body).value(QLatin1String("data")).toObject().value(QLatin1String("url")).toString();
    emit sigUploadFileIamge(true);
    emit sigSendUrlHttp(url);
    return url;
}

QString LoadInforMation::uploadQuestionImgOSS(QString planId, QString itemId, QString orderNumber, QString ImgName,
                                              QString filePath)
{
    const QString path = decodedPath(filePath);
    // The part's file name is always "file"; the stored name comes from the key below.
    QHttpMultiPart *multiPart = filePart(path, QStringLiteral("form-data; name=\"file\"; filename=\"file\""));
    if (!multiPart)
        return QString();
    const StudentData *data = StudentData::instance();
    SignedPost post;
    post.url = QStringLiteral("http://") + m_studyHost + QStringLiteral("/api/lesson/upload/image?");
    // For example, lesson L1, plan P, item I, order 2 and name a.png give the key
    // "lessonPlan/baseImage/L1/P/I/question/2/a.png".
    post.params = {{QStringLiteral("key"), QStringLiteral("lessonPlan/baseImage/%1/%2/%3/question/%4/%5")
                                               .arg(data->m_lessonId, planId, itemId, orderNumber, ImgName)},
                   {QStringLiteral("token"), data->m_token},
                   {QStringLiteral("timestamp"), Signing::timestamp()}};
    post.style = SignedPost::Query;
    post.multiPart = multiPart;
    post.timeoutMs = m_questionTimeoutMs;
    const BlockingResult result = postSigned(*m_manager, post);
    if (answerSucceeded(result.body))
        return answerObject(result.body).value(QLatin1String("data")).toString();
    qDebug().noquote() << "LoadInforMation::uploadQuestionImgOSS" << answerObject(result.body);
    // Callers can tell a rejected upload ("str_Null") from a file that could not be opened (an
    // empty string).
    return QStringLiteral("str_Null");
}
