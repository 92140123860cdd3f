/*
 * Reads the diagnostics settings from an INI file and builds the quality-report address from them.
 * read fills a DiagnosticsSettings and returns the defaults (no file, type -1, empty hosts) when
 * the file is absent. pushUrl then joins the trimmed collector base with a suffix that the
 * environment type picks.
 */
#include "diagnosticssettings.h"

#include "environment.h"
#include "programfiles.h"

#include <QFileInfo>
#include <QSettings>

QString DiagnosticsSettings::pushUrl() const
{
    const bool production = environmentType == 1;
    QString base = qosCollector;
    if (base.isEmpty())
        return QString();
    // Trailing slashes are chopped so the suffix never doubles one: a base of "base//" gives
    // "base/client", not "base///client".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + (production ? QStringLiteral("/client") : QStringLiteral("/test"));
}

DiagnosticsSettings DiagnosticsSettings::read(const QString &environmentFile)
{
    const QString path = environmentFile.isEmpty() ? ProgramFiles::environmentFile()
                                                   : environmentFile;
    DiagnosticsSettings s;
    s.fileExists = QFileInfo::exists(path);
    if (!s.fileExists)
        return s;
    QSettings ini(path, QSettings::IniFormat);
    bool ok = false;
    // A missing or non-numeric type leaves -1, so pushUrl appends "/test"; only a type of exactly
    // 1 appends "/client".
    const int type = ini.value(QStringLiteral("EnvironmentType/type")).toInt(&ok);
    s.environmentType = ok ? type : -1;
    s.netTestHost = ini.value(QStringLiteral("Diagnostics/netTestHost")).toString().trimmed();
    s.fixedGateway = ini.value(QStringLiteral("Diagnostics/gateway")).toString().trimmed();
    s.qosCollector = ini.value(QStringLiteral("Diagnostics/qosCollector")).toString().trimmed();
    return s;
}
