#pragma once

#include <QObject>
#include <QString>

// The device test screen's network grading for QML (singleton "NetworkGrading"
// 1.0): forwards to the NetworkGrade functions, so the screen only shows grades.
class NetworkGrading : public QObject
{
    Q_OBJECT
public:
    explicit NetworkGrading(QObject *parent = nullptr);

    // Registers the singleton "NetworkGrading" 1.0.
    static void registerQmlType();

    Q_INVOKABLE int deviceGrade(int count) const;
    Q_INVOKABLE int lineGrade(int quality) const;
    Q_INVOKABLE int overall(int routerGrade, int serviceGrade, int deviceCount, int lineQuality) const;
    Q_INVOKABLE QString advice(int grade, int connectionType) const;
};
