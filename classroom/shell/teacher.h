#pragma once

#include <QString>

// The lesson's teacher as the launch file names it.
class Teacher
{
public:
    virtual ~Teacher() = default;

    QString id;
    QString headPicture;
    QString realName;
    QString mobileNo;
    QString camera = QStringLiteral("1");
    QString microphone = QStringLiteral("1");
};
