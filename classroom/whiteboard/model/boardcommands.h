#pragma once

#include <QJsonObject>
#include <QString>

// Texts of the connection commands the board sends on behalf of the window
// (rights answers, media and lesson control, exercises, pointer). Texts that
// start with "0#" go out unnumbered; the others are numbered by the queue.
namespace BoardCommands {

// Compact JSON of {"domain", "command", "content"} (content omitted when empty).
QString command(const QString &domain, const QString &name, const QJsonObject &content = QJsonObject());

QString cursor(double x, double y);                    // "0#" control/cursor, shortest general format
QString magicface(const QString &url);                  // "0#" control/magicface
QString exitRoomSystem();                               // "0#SYSTEM" system/exitRoom
QString exitRoomControl();                              // "0#SYSTEM" control/exitRoom
QString finishClass();                                  // "0#" control/finishClass
QString startClass(const QString &videoType, const QString &supplier, const QString &audioName);
QString changeAudio(const QString &videoType, const QString &supplier);
QString totalTime();
QString enterRoomGranted(const QString &userId);        // auth/enterRoom with auth "1"
// auth/<name> {"userId", "auth"}.
QString auth(const QString &name, const QString &userId, const QString &authValue);
QString avControl(const QString &avType, const QString &controlType, const QString &startTime,
                  const QString &avUrl);
// "0#" control/settinginfo.
QString settingInfo(const QString &userId, const QString &camera, const QString &microphone);
QString lessonPlan(const QJsonObject &content);
// Question commands: content {"questionId", "planId", "columnId"}.
QString question(const QString &name, const QString &questionId, const QString &planId,
                 const QString &columnId);
QString stopQuestion(const QString &questionId);
// control/<name> {"planId", "columnId", "questionId"} (+ "childQuestionId" when given).
QString answerPanel(const QString &name, const QString &planId, const QString &columnId,
                    const QString &questionId, const QString &childQuestionId = QString());
QString answerPicture(const QString &questionId, const QString &imageUrl, int imgWidth, int imgHeight);

} // namespace BoardCommands
