#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QString>

class QFile;
class QHttpMultiPart;
class QNetworkAccessManager;

// Uploads image files from the classroom: whiteboard pictures and
// screenshots (asynchronous, or synchronous for the work order), and the
// images of exercise answers.
class LoadInforMation : public QObject
{
    Q_OBJECT
public:
    static constexpr int kUploadImageTimeoutMs = 15000;
    static constexpr int kQuestionImageTimeoutMs = 10000;

    explicit LoadInforMation(QObject *parent = nullptr);
    // apiHost / studyHost: "host:port" without scheme; empty takes the
    // classroom HTTP client's bases (URL types 1 and 0).
    LoadInforMation(const QString &apiHost, const QString &studyHost, int uploadTimeoutMs = kUploadImageTimeoutMs,
                    int questionTimeoutMs = kQuestionImageTimeoutMs, QObject *parent = nullptr);

    Q_INVOKABLE void uploadFileIamge(QString paths);
    Q_INVOKABLE QString uploadImage(QString paths);
    Q_INVOKABLE QString uploadQuestionImgOSS(QString planId, QString itemId, QString orderNumber, QString ImgName,
                                             QString filePath);

    // Helpers shared by the uploads.
    static QString decodedPath(const QString &path);
    static QString mimeType(const QString &path);

signals:
    void sigUploadFileIamge(bool arrys);
    void sigSendUrlHttp(QString urls);

public slots:
    void onUploadReadyRead(QNetworkReply *reply);
    void upLoadError(QNetworkReply::NetworkError erros);
    void onUploadProgress(qlonglong lens, qlonglong totals);
    void httpUploadReadyRead();

private:
    // A one-part multipart body owning the opened file; null when the file
    // cannot be opened.
    static QHttpMultiPart *filePart(const QString &decodedPath, const QString &disposition);
    QString imageQuery() const;

    QNetworkAccessManager *m_manager;
    QNetworkAccessManager *m_uploadManager = nullptr;
    QNetworkReply *m_reply = nullptr;
    QFile *m_file = nullptr;
    QHttpMultiPart *m_multiPart = nullptr;
    QString m_apiHost;
    QString m_uploadUrl;
    QString m_studyHost;
    int m_uploadTimeoutMs;
    int m_questionTimeoutMs;
    bool m_progressReported = false;
};
