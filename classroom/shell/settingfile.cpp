/*
 * Wraps one INI file, stuconfig.ini, holding three groups of key-value strings: SelectItem,
 * ItemDelay and ItemLost. Every read syncs first and every write syncs after, so values written by
 * other objects or processes are seen. If the directory cannot be created, no QSettings exists,
 * reads return empty and writes are dropped.
 */
#include "settingfile.h"

#include "platform.h"

#include <QDir>

SettingFile::SettingFile(const QString &dir)
{
    const QString directory = dir.isEmpty() ? Platform::tempDirectory() : dir;
    if (!QDir().mkpath(directory))
        return;
    m_settings = std::make_unique<QSettings>(filePath(directory), QSettings::IniFormat);
    m_settings->setIniCodec("UTF-8");
}

SettingFile *SettingFile::instance()
{
    // Allocated once and never deleted, so it lives until the process ends.
    static SettingFile *const file = new SettingFile;
    return file;
}

QString SettingFile::filePath(const QString &dir)
{
    // Example: "C:/tmp" becomes "C:/tmp/stuconfig.ini"; a trailing slash is not doubled.
    QString directory = dir.isEmpty() ? Platform::tempDirectory() : dir;
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory + QStringLiteral("stuconfig.ini");
}

QString SettingFile::value(const QString &group, const QString &key) const
{
    if (!m_settings)
        return {};
    m_settings->sync(); // other objects and programs write the same file
    return m_settings->value(group + QLatin1Char('/') + key).toString();
}

void SettingFile::setValue(const QString &group, const QString &key, const QString &value)
{
    if (!m_settings)
        return;
    m_settings->setValue(group + QLatin1Char('/') + key, value);
    // Synced at once so other programs reading the file see the value.
    m_settings->sync();
}

QStringList SettingFile::getItemLostKeys() const
{
    if (!m_settings)
        return {};
    m_settings->sync();
    // The group must be closed again, or later reads on the shared QSettings would resolve their
    // keys inside ItemLost.
    m_settings->beginGroup(QStringLiteral("ItemLost"));
    const QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    return keys;
}

QString SettingFile::getSelectItem(const QString &key) const { return value(QStringLiteral("SelectItem"), key); }
QString SettingFile::getDelay(const QString &key) const { return value(QStringLiteral("ItemDelay"), key); }
QString SettingFile::getLost(const QString &key) const { return value(QStringLiteral("ItemLost"), key); }
void SettingFile::setSelectItem(const QString &key, const QString &v) { setValue(QStringLiteral("SelectItem"), key, v); }
void SettingFile::setDelay(const QString &key, const QString &v) { setValue(QStringLiteral("ItemDelay"), key, v); }
void SettingFile::setLost(const QString &key, const QString &v) { setValue(QStringLiteral("ItemLost"), key, v); }
