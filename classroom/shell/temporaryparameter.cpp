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
