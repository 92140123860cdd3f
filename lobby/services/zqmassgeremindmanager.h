#pragma once

#include "zqhttpresponsehandler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class ZQHttpClient;

// The student's reminders: fetched on request and polled every five minutes,
// marked as read; also the hidden environment switch (rewrite "Dazod.dll",
// end the child programs, restart the lobby with exit code 773).
class ZQMassgeRemindManager : public QObject, public ZQHttpResponseHandler
{
    Q_OBJECT
public:
    explicit ZQMassgeRemindManager(QObject *parent = nullptr);
    ZQMassgeRemindManager(ZQHttpClient *client, int pollIntervalMs, QObject *parent = nullptr);

    Q_INVOKABLE void getRemind(int type, int page);
    Q_INVOKABLE void getNewRemind(int type, int page);
    Q_INVOKABLE void getRemindTag(QJsonArray idList);
    Q_INVOKABLE void getCurrentStage();
    Q_INVOKABLE void updateStage(int netType, QString stageInfo);

    // "12,7" from [12, 7].
    static QString remindIds(const QJsonArray &idList);

    // What the switch does to end the programs the lobby started (by name:
    // OutsideProgram::endStarted) and to leave the event loop;
    // tests replace both so that nothing outside the test is touched.
    using ProgramEnder = std::function<void(const QString &baseName)>;
    using LoopExit = std::function<void(int code)>;
    static void setProgramEnder(ProgramEnder ender);
    static void setLoopExit(LoopExit exit);

    void onHttpResponse(int requestId, const QString &answer) override;

signals:
    void requestTimerOut();
    void sigStageInfo(int netType, QString stageInfo);
    void remindChange(QJsonObject remindData);
    void remindTagChange(QJsonObject remindTag);
    void remindNewChange(QJsonObject remindNew);

public slots:
    void onSearchRmind();

private:
    void fetch(int type, int page, bool onlyNew);

    ZQHttpClient *m_client;
    QTimer *m_pollTimer;
    QTimer *m_requestTimer;
};
