#pragma once

#include <QString>

// Local copies of the animated emotion pictures ("<url>_pad.gif"), kept in
// Documents + "/Qiro/emotion/".
class EmotionCache
{
public:
    explicit EmotionCache(const QString &folder = QString(), int timeoutMs = 15000);

    // "file:///" url of the local copy, downloading it first when missing;
    // empty when it cannot be had (nothing is cached then).
    QString localUrl(const QString &url) const;
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    int m_timeoutMs;
};
