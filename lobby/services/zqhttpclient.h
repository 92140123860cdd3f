#pragma once

#include "environment.h"

#include <QObject>
#include <QString>

// The lobby's HTTP client. Its environment selection decides, once per
// process, which API and study bases, mini-class bases and web pages the
// lobby talks to.
class ZQHttpClient : public QObject
{
    Q_OBJECT
public:
    explicit ZQHttpClient(const QString &environmentFile = QString(), QObject *parent = nullptr);

    static ZQHttpClient *instance();

    // urlType 0: study service, 1: API. Fills the environment values as a
    // side effect. A missing environment file ends the program (exit code 1).
    QString getRunUrl(int urlType);

    QString webPageUrl(const QString &key) const { return m_selection.webPages.value(key); }
    QString miniUrl() const { return m_selection.miniUrl; }
    QString miniH5() const { return m_selection.miniH5; }
    int environmentType() const { return m_selection.type; }
    QString environmentFile() const { return m_environmentFile; }

private:
    QString m_environmentFile;
    Environment::Selection m_selection;
    QString m_baseUrl[2];
};
