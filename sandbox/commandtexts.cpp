/*
 * Builds compact JSON command texts whose top-level keys are domain, command and content. There
 * are three builders: pen strokes, single key-value commands and server notices. Each builder
 * assembles a QJsonObject and serialises it through one shared helper.
 */
#include "commandtexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace CommandText {

namespace {
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

QString trail(const QList<QPointF> &points, const QString &color)
{
    QJsonArray list;
    // Coordinates are written as strings with six decimals rather than as JSON numbers. For
    // example, 0.1 becomes "0.100000".
    for (const auto &p : points)
        list.append(QJsonObject{{QStringLiteral("x"), QString::number(p.x(), 'f', 6)},
                                {QStringLiteral("y"), QString::number(p.y(), 'f', 6)}});
    // The width and widthType values are fixed strings. Only the points and the colour change from
    // one stroke to the next.
    const QJsonObject content{{QStringLiteral("trail"), list},
                              {QStringLiteral("width"), QStringLiteral("0.003906")},
                              {QStringLiteral("widthType"), QStringLiteral("1")},
                              {QStringLiteral("color"), color},
                              {QStringLiteral("type"), QStringLiteral("pencil")}};
    return compact(QJsonObject{{QStringLiteral("domain"), QStringLiteral("draw")},
                               {QStringLiteral("command"), QStringLiteral("trail")},
                               {QStringLiteral("content"), content}});
}

QString simple(const QString &domain, const QString &command, const QString &key, const QString &value)
{
    return compact(QJsonObject{{QStringLiteral("domain"), domain},
                               {QStringLiteral("command"), command},
                               {QStringLiteral("content"), QJsonObject{{key, value}}}});
}

// The content is inserted as given, so it may be an object, an array or a plain value.
QString server(const QString &command, const QJsonValue &content)
{
    return compact(QJsonObject{{QStringLiteral("domain"), QStringLiteral("server")},
                               {QStringLiteral("command"), command},
                               {QStringLiteral("content"), content}});
}

} // namespace CommandText
