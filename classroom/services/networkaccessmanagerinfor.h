#pragma once

#include "lessonresources.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class TemporaryParameter;

// The interface's client for lesson resources: the lesson's courseware list,
// its audio and video files, the emoticon groups, the courseware announcement
// and support work orders. Each instance is independent.
class NetworkAccessManagerInfor : public QObject
{
    Q_OBJECT
public:
    explicit NetworkAccessManagerInfor(QObject *parent = nullptr);
    // apiHost: "host:port[/path]" without scheme; empty takes the classroom
    // HTTP client's API base. params: null uses the process-wide values.
    NetworkAccessManagerInfor(const QString &apiHost, TemporaryParameter *params, QObject *parent = nullptr);

    Q_INVOKABLE void getCoursewareNameInfor();
    Q_INVOKABLE void getVideoNameInfor();
    Q_INVOKABLE void getGifName(QString names);
    Q_INVOKABLE QList<QString> getGifUrlPath(int nums);
    Q_INVOKABLE void sendCoursewareNameInfor(QString names);
    Q_INVOKABLE void setFileUrlName();
    Q_INVOKABLE QString getVideoFileUrlName(QString names);
    Q_INVOKABLE void addWorkOrder(QString questionType, QString urgentType, QString content, QString fileList);

    QString apiHost() const { return m_apiHost; }
    QStringList emoticonUrls() const { return m_emoticons.urls; }
    // The signed form text of the courseware and media requests.
    QString lessonListText() const;

signals:
    void sendRetInfor(QString infor);
    void sigSendUrlHttp(QString urls);
    void sigCoursewareName(QString infor);
    void sigVideoName(QString infor);
    void sigGifUrlPathName(QString infor);
    void sigSenGroundNum(int nums);
    void sigCoursewareNameList(QList<QString> listNames);
    void sigSendCoursewareNameInfor(QString contents);
    void sigSendVideoNameInfor(QJsonArray listNames);
    void sigAddWorkOrder();

public slots:
    void replyFinished(QNetworkReply *reply);
    void replyGifFinished(QNetworkReply *reply);
    void replyVideoFinished(QNetworkReply *reply);
    void onSigGifUrlPathName(QString infor);
    void onSigCoursewareName(QString infor);
    void onSigVideoName(QString infor);

private:
    void postLessonList(QNetworkAccessManager *manager, QNetworkReply *&current, const QString &path);

    QNetworkAccessManager *m_coursewareManager;
    QNetworkReply *m_coursewareReply = nullptr;
    QNetworkAccessManager *m_mediaManager;
    QNetworkReply *m_mediaReply = nullptr;
    QNetworkAccessManager *m_emoticonManager;
    QNetworkReply *m_emoticonReply = nullptr;
    LessonResources::Emoticons m_emoticons;
    LessonResources::CoursewareList m_courseware;
    LessonResources::MediaList m_media;
    QString m_localIp; // never known; sent empty
    TemporaryParameter *m_params;
    QString m_apiHost;
};
