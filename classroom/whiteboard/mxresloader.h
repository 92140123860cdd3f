#pragma once

#include <QObject>

// Hands the window the QML text of the shape panel wrappers, so it can build
// a panel on demand with Qt.createQmlObject.
class MxResLoader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString polygonPanelFrame READ polygonPanelFrame CONSTANT)
    Q_PROPERTY(QString ellipsePanelFrame READ ellipsePanelFrame CONSTANT)
public:
    explicit MxResLoader(QObject *parent = nullptr);

    QString polygonPanelFrame() const;
    QString ellipsePanelFrame() const;

    // Whole text of a file or resource; empty when it cannot be opened.
    static QString readText(const QString &path);
};
