/*
 * Keeps one process-wide log. init uploads the day's existing file, then opens it for appending
 * and records its descriptor for the crash handler. The Qt message handler forwards each message
 * to handleMessage, which redacts it, echoes it to stdout and appends a time-stamped line to the
 * file. One mutex guards the stream and the descriptor during init and normal writes, while
 * writeCrashText reads the descriptor without taking it. Messages handled before init reach stdout
 * only, because no stream is open yet.
 */
#include "debuglog.h"

#include "blockingrequest.h"
#include "logformat.h"
#include "programfiles.h"
#include "logredaction.h"
#include "platform.h"
#include "signing.h"

#include <QDate>
#include <QDebug>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

DebugLog::DebugLog(QObject *parent)
    : QObject(parent)
{
}

DebugLog *DebugLog::instance()
{
    static DebugLog *const log = new DebugLog; // never destroyed: the handler may run at exit
    return log;
}

void DebugLog::setUploadSettings(const UploadSettings &settings)
{
    m_upload = settings;
}

void DebugLog::trace(const QString &text)
{
    Q_UNUSED(text)
}

bool DebugLog::isOpen() const
{
    QMutexLocker locker(&logMutex());
    return m_stream != nullptr;
}

void DebugLog::init(const QString &programFileName)
{
    {
        // The old stream, file and descriptor are cleared under the lock first, so no writer uses
        // a file that is being closed.
        QMutexLocker locker(&logMutex());
        m_stream.reset();
        m_file.reset();
        m_crashFd = -1;
    }

    const QString name = LogFormat::fileName(programFileName, QDate::currentDate());
    const QString path = ProgramFiles::writableFile(name);
    m_logPath = path;

    // The upload runs before the file is reopened, so what is sent is the content left by earlier
    // runs of the same day. A failed attempt is repeated once, and the second result is not
    // checked.
    if (!doUpgrade_LocalLogInfo_To_Server_Once(path))
        doUpgrade_LocalLogInfo_To_Server_Once(path);

    auto file = std::make_unique<QFile>(path);
    // Without the file the stream stays null and the descriptor stays -1: messages still reach
    // stdout, and crash text reaches only stderr.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        fprintf(stderr, "DebugLog::init cannot open %s\n", qPrintable(path));
        return;
    }
    auto stream = std::make_unique<QTextStream>(file.get());
    stream->setCodec("UTF-8");

    QMutexLocker locker(&logMutex());
    m_crashFd = file->handle();
    m_file = std::move(file);
    m_stream = std::move(stream);
}

bool DebugLog::doUpgrade_LocalLogInfo_To_Server_Once(const QString &path)
{
    QFileInfo info(path);
    if (!info.exists() || info.size() <= 0)
        return false;
    // The file is allocated on the heap and parented to the multipart, which is parented to the
    // reply, so it lives as long as the reply.
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return false;
    }

    // An unset callback gives an empty lesson id.
    const QString name = m_upload.identifyingName ? m_upload.identifyingName() : QString();
    const Signing::Params params{
        {QStringLiteral("apiVersion"), m_upload.apiVersion},
        {QStringLiteral("appVersion"), m_upload.appVersion},
        {QStringLiteral("lessonId"), name},
        {QStringLiteral("timestamp"), Signing::timestamp()},
        {QStringLiteral("token"), m_upload.token},
    };
    // Signed over the plain values; sent with each value percent-encoded, so
    // that a lesson id holding "&", "=", "+" or "#" reaches the service as it was
    // signed (ordinary ids and versions are sent byte for byte as before).
    QString query;
    // Example: a lesson id "a&b" goes out as lessonId=a%26b. Every pair ends in "&", so the
    // signature comes last.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query += it.key() + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(it.value())) + QLatin1Char('&');
    const QUrl url(QStringLiteral("http://") + m_upload.apiHost + QStringLiteral("/log/logUpload?") + query
                   + QStringLiteral("sign=") + Signing::signature(params));

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                       .arg(QStringLiteral("multipartFile"), QString::fromLatin1(QUrl::toPercentEncoding(name))));
    part.setBodyDevice(file);
    file->setParent(multiPart);
    multiPart->append(part);

    // waitForReply blocks until the reply ends or timeoutMs runs out, before the local manager
    // goes out of scope.
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(QNetworkRequest(url), multiPart);
    multiPart->setParent(reply);
    const BlockingResult result = waitForReply(reply, m_upload.timeoutMs);

    // Success needs a JSON object whose "result" is the string "success"; an empty, timed-out or
    // non-JSON body gives false.
    const bool ok = QJsonDocument::fromJson(result.body).object().value(QStringLiteral("result")).toString()
                    == QLatin1String("success");
    qDebug() << "DebugLog::doUpgrade_LocalLogInfo_To_Server_Once return:" << ok
             << (result.timedOut ? "timed out" : "") << result.body.left(200);
    return ok;
}

void DebugLog::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Whitespace-only messages are dropped before they reach either output.
    if (message.trimmed().isEmpty())
        return;

    // No token or password reaches the console or the file (the file is uploaded).
    const QString safe = LogRedaction::redact(message);
    // The lock covers both the echo and the file write, so lines from different threads do not
    // interleave.
    QMutexLocker locker(&logMutex());
    const QByteArray echo = safe.toUtf8() + '\n';
    fwrite(echo.constData(), 1, size_t(echo.size()), stdout);
    fflush(stdout);

    // When lineFor yields no line, the message is only echoed. The stream is flushed after each
    // line, so the file is current if the process dies.
    const std::optional<QString> line = LogFormat::lineFor(type, context.file, context.line, context.function, safe);
    if (line && m_stream) {
        *m_stream << LogFormat::timeStamp() << ' ' << *line << '\n';
        m_stream->flush();
    }
    if (type == QtFatalMsg) {
        // The fatal line is written before aborting so the log says why.
        locker.unlock();
        std::abort();
    }
}

// Writes the time-stamped line to the log descriptor unless it is -1, and the bare line to stderr.
// The write results are ignored. Other platforms get stderr only.
void DebugLog::writeCrashText(const QByteArray &line)
{
#ifdef Q_OS_UNIX
    if (m_crashFd >= 0) {
        const QByteArray text = LogFormat::timeStamp().toUtf8() + ' ' + line + '\n';
        [[maybe_unused]] ssize_t n = ::write(m_crashFd, text.constData(), size_t(text.size()));
    }
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    n = ::write(STDERR_FILENO, "\n", 1);
#else
    fprintf(stderr, "%s\n", line.constData());
#endif
}

void debugLogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    DebugLog::instance()->handleMessage(type, context, message);
}
