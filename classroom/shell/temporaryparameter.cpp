#include "temporaryparameter.h"

#include <QNetworkInterface>

TemporaryParameter::TemporaryParameter()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (iface.isValid() && (flags & QNetworkInterface::IsRunning) && !(flags & QNetworkInterface::IsLoopBack)) {
            m_netInterfaceName = iface.humanReadableName();
            m_netInterfaceName.remove(QLatin1Char('#'));
            m_netInterfaceName.remove(QLatin1Char('\n'));
            break;
        }
    }
}

TemporaryParameter *TemporaryParameter::instance()
{
    static TemporaryParameter *const parameter = new TemporaryParameter;
    return parameter;
}

bool TemporaryParameter::showCoursewarePage(const QString &childDocId)
{
    m_currentChildDocId = childDocId;
    m_currentDocId.clear();
    m_currentCoursewarePage = -1;
    for (auto it = m_coursewareMap.cbegin(); it != m_coursewareMap.cend(); ++it) {
        const int index = it.value().indexOf(childDocId);
        if (index < 0)
            continue;
        m_currentCoursewarePage = index + 1;
        m_currentDocId = m_coursewareDocIds.value(it.key());
        if (!m_currentDocId.isEmpty())
            m_pageMap.insert(m_currentDocId, m_currentCoursewarePage);
        return true;
    }
    return false;
}
