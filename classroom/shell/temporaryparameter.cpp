/*
 * Holds the live lesson values in one process-wide instance. The constructor records a network
 * interface name. showCoursewarePage resolves a child document id to its document and 1-based
 * page. updateFirstStudent derives the first-student flag from the roster. Readers register
 * callbacks with watch, and these run whenever a writer calls notifyChanged. Each callback is tied
 * to a context object and is dropped once that object is destroyed.
 */
#include "temporaryparameter.h"

#include "studentdata.h"

#include <QNetworkInterface>

#include <algorithm>

TemporaryParameter::TemporaryParameter()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        // Takes the first interface, in the order Qt lists them, that is valid, running and not
        // loopback; when none qualifies the name stays empty.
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
    // Created on the first call and never deleted; initialising a function-local static happens
    // once even across threads.
    static TemporaryParameter *const parameter = new TemporaryParameter;
    return parameter;
}

bool TemporaryParameter::showCoursewarePage(const QString &childDocId)
{
    m_currentChildDocId = childDocId;
    m_currentDocId.clear();
    // Reset before the search, so a miss still records the child id but leaves no document and
    // position -1.
    m_currentCoursewarePage = -1;
    // QMap walks document names in sorted order, so when two documents list the same child id, the
    // first name wins.
    for (auto it = m_coursewareMap.cbegin(); it != m_coursewareMap.cend(); ++it) {
        const int index = it.value().indexOf(childDocId);
        if (index < 0)
            continue;
        // indexOf is 0-based; a child id third in its list gives index 2 and page 3.
        m_currentCoursewarePage = index + 1;
        m_currentDocId = m_coursewareDocIds.value(it.key());
        // A document name without an id still counts as found, but its page is not remembered in
        // m_pageMap.
        if (!m_currentDocId.isEmpty())
            m_pageMap.insert(m_currentDocId, m_currentCoursewarePage);
        return true;
    }
    return false;
}

void TemporaryParameter::updateFirstStudent(const StudentData &data)
{
    const Student *self = data.findStudent(data.m_selfUser.id);
    // All three must hold: a non-empty own id, a roster entry with that id, and type "A".
    m_isFirstStudent = !data.m_selfUser.id.isEmpty() && self && self->type == QLatin1String("A");
}

void TemporaryParameter::watch(QObject *context, Watcher watcher)
{
    m_watchers.append(qMakePair(QPointer<QObject>(context), std::move(watcher)));
}

void TemporaryParameter::notifyChanged()
{
    // QPointer turns null once its context object is destroyed, which is how dead watchers are
    // found and pruned.
    m_watchers.erase(std::remove_if(m_watchers.begin(), m_watchers.end(),
                                    [](const auto &entry) { return entry.first.isNull(); }),
                     m_watchers.end());
    // A copy: a watcher may add watchers.
    const auto watchers = m_watchers;
    for (const auto &entry : watchers) {
        // Checked again because a callback run earlier in this loop may have destroyed another
        // watcher's context.
        if (entry.first)
            entry.second();
    }
}
