#pragma once

#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QString>

// Texts of the classroom commands the sandbox itself writes (the bot's
// strokes and page turns, the recorded demo trail, the server's notices).
namespace CommandText {

// A pen stroke: points fixed-point with 6 decimals, the middle preset width.
QString trail(const QList<QPointF> &points, const QString &color);
// {"domain":D,"command":C,"content":{"key":"value"}}
QString simple(const QString &domain, const QString &command, const QString &key, const QString &value);
// {"domain":"server","command":C,"content":content}
QString server(const QString &command, const QJsonValue &content);

} // namespace CommandText
