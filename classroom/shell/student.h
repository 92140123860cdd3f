#pragma once

#include <QString>

// One roster record of a lesson member.
class Student
{
public:
    virtual ~Student() = default;

    QString id;
    QString headPicture;
    QString type;          // "A", "B", "TEA", ...
    QString realName;
    QString camera = QStringLiteral("1");
    QString microphone = QStringLiteral("1");
};
