/*
 * A QML singleton over the NetworkGrade functions: each invokable method passes its arguments
 * through unchanged and returns the grade or advice, so the device test screen keeps no grading
 * rules of its own. registerQmlType must run before any QML imports "NetworkGrading" 1.0; each
 * engine that asks gets a new instance.
 */
#include "networkgrading.h"

#include "networkgrade.h"

#include <QQmlEngine>

NetworkGrading::NetworkGrading(QObject *parent)
    : QObject(parent)
{
}

void NetworkGrading::registerQmlType()
{
    qmlRegisterSingletonType<NetworkGrading>("NetworkGrading", 1, 0, "NetworkGrading",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * { return new NetworkGrading; });
}

int NetworkGrading::deviceGrade(int count) const
{
    return NetworkGrade::forDeviceCount(count);
}

int NetworkGrading::lineGrade(int quality) const
{
    return NetworkGrade::forLineQuality(quality);
}

int NetworkGrading::overall(int routerGrade, int serviceGrade, int deviceCount, int lineQuality) const
{
    // The arguments fill Measures in field order (router grade, service grade, device count, line
    // quality), so swapping any two of them silently changes the grade.
    return NetworkGrade::overall({routerGrade, serviceGrade, deviceCount, lineQuality});
}

QString NetworkGrading::advice(int grade, int connectionType) const
{
    return NetworkGrade::advice(grade, connectionType);
}
