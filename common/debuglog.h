#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTextStream>

#include <functional>
#include <memory>

// The daily log beside the program: "<program>_<yyyy-MM-dd>.log". At start-up
// the file as left by an earlier run of the day is uploaded to the service
// (one retry), then opened for appending; the Qt message handler writes every
// message into it with a time stamp and the source location.
class DebugLog final : public QObject
{
    Q_OBJECT
public:
    struct UploadSettings
    {
        QString apiHost;       // host (and base path) of the web service, no scheme
        QString apiVersion;
        QString appVersion;
        QString token;
        // The name the service files the log under ("<lesson>_<user>").
        std::function<QString()> identifyingName;
        int timeoutMs = 10000;
    };

    static DebugLog *instance();

    void setUploadSettings(const UploadSettings &settings);
    // The token of later uploads (the lobby's changes at sign-in).
    void setUploadToken(const QString &token) { m_upload.token = token; }
    // Computes the log path beside the program, uploads the existing file and
    // opens it for appending. Safe to call again (the old file is closed).
    void init(const QString &programFileName);
    // Step markers; accepted and discarded on purpose.
    static void trace(const QString &text);

    QString logPath() const { return m_logPath; }
    bool isOpen() const;

    // POSTs the file as multipart form data; true when the service answered
    // "result":"success". Skipped (false) for a missing or empty file.
    bool doUpgrade_LocalLogInfo_To_Server_Once(const QString &path);

    // Formats and writes one Qt message (the installed handler calls this).
    void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
    // For the crash handler: no lock, no allocation beyond the text given.
    void writeCrashText(const QByteArray &line);
    // For the crash handler: the open log's file descriptor, or -1.
    int crashFileDescriptor() const { return m_crashFd; }

private:
    explicit DebugLog(QObject *parent = nullptr);

    UploadSettings m_upload;
    QString m_logPath;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QTextStream> m_stream;
    int m_crashFd = -1;
};

// The Qt message handler of both programs (install after DebugLog::init).
void debugLogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
