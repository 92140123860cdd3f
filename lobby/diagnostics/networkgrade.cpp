#include "networkgrade.h"

#include <algorithm>

namespace NetworkGrade {

int forDeviceCount(int count)
{
    return count <= 5 ? Good : count <= 15 ? Fair : Poor;
}

int forLineQuality(int quality)
{
    if (quality <= 0)
        return Unknown;
    if (quality <= 2)
        return Good;
    if (quality == 3)
        return Fair;
    return quality <= 5 ? Poor : None;
}

int overall(const Measures &m)
{
    if (m.routerGrade <= 0 && m.serviceGrade <= 0)
        return None;
    // A crowded local network is a risk to the line, not a measured fault:
    // it lowers the grade to fair at most.
    int grade = std::max<int>(Fair, forDeviceCount(m.deviceCount));
    // A router that ignores pings is no fault while the service answers.
    if (m.routerGrade > 0)
        grade = std::min(grade, m.routerGrade);
    if (m.serviceGrade >= 0)
        grade = std::min(grade, m.serviceGrade);
    const int line = forLineQuality(m.lineQuality);
    if (line >= 0)
        grade = std::min(grade, line);
    return grade;
}

QString advice(int grade, int connectionType)
{
    switch (grade) {
    case Good:
        return QStringLiteral("网络状况良好，可以流畅上课");
    case Fair:
        return QStringLiteral("网络状况一般，上课时可能偶有卡顿");
    case Poor:
        return connectionType == 4 ? QStringLiteral("网络状况较差，建议检查网线和路由器，或联系网络服务商")
                                   : QStringLiteral("网络状况较差，建议靠近路由器或改用有线网络");
    case None:
        return QStringLiteral("网络连接异常，请检查网络后重试");
    default:
        return QString();
    }
}

} // namespace NetworkGrade
