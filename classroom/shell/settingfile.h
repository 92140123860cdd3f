#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// "stuconfig.ini" in the temporary directory: the server address chosen for
// the next connection and the measured loss and delay per server address.
class SettingFile final
{
public:
    // dir defaults to the temporary directory; it is created when missing.
    explicit SettingFile(const QString &dir = QString());

    static SettingFile *instance();
    static QString filePath(const QString &dir = QString());

    QStringList getItemLostKeys() const;
    QString getSelectItem(const QString &key) const;
    QString getDelay(const QString &key) const;
    QString getLost(const QString &key) const;
    void setSelectItem(const QString &key, const QString &value);
    void setDelay(const QString &key, const QString &value);
    void setLost(const QString &key, const QString &value);

private:
    QString value(const QString &group, const QString &key) const;
    void setValue(const QString &group, const QString &key, const QString &value);

    std::unique_ptr<QSettings> m_settings;
};
