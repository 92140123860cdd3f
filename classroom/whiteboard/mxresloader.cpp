/*
 * Reads the QML texts of the polygon and ellipse panel wrappers from Qt resources through one
 * static reader. A resource that cannot be opened gives an empty text and a debug line.
 */
#include "mxresloader.h"

#include <QDebug>
#include <QFile>

MxResLoader::MxResLoader(QObject *parent)
    : QObject(parent)
{
}

QString MxResLoader::polygonPanelFrame() const
{
    return readText(QStringLiteral(":/PolygonPanelWidget.qml"));
}

QString MxResLoader::ellipsePanelFrame() const
{
    return readText(QStringLiteral(":/EllipsePanelWidget.qml"));
}

QString MxResLoader::readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "MxResLoader::readText cannot open" << path;
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}
