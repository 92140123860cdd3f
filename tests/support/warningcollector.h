#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

#include <utility>

// Collects the warnings (and critical messages) the test's process gives while
// it is installed, and passes every message on to the handler before it.
// Install from initTestCase() or later: Qt Test puts its own handler in place
// when the test starts.
class WarningCollector
{
public:
    enum class Kind {
        Any, // every warning
        Qml, // only QML's: a binding or script error names its .qml file,
             // console.warn() comes in the "qml"/"js" categories
    };

    explicit WarningCollector(Kind kind = Kind::Any) : m_kind(kind) {}
    ~WarningCollector() { uninstall(); }

    void install()
    {
        if (m_installed)
            return;
        s_kind = m_kind;
        s_previous = qInstallMessageHandler(&WarningCollector::handle);
        m_installed = true;
    }
    void uninstall()
    {
        if (!m_installed)
            return;
        qInstallMessageHandler(s_previous);
        m_installed = false;
    }

    // The warnings since the last call.
    QStringList take()
    {
        QMutexLocker lock(&mutex());
        return std::exchange(warnings(), {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if ((type == QtWarningMsg || type == QtCriticalMsg) && counts(context, message)) {
            QMutexLocker lock(&mutex());
            warnings() << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static bool counts(const QMessageLogContext &context, const QString &message)
    {
        if (s_kind == Kind::Any)
            return true;
        const QLatin1String category(context.category ? context.category : "");
        return message.contains(QLatin1String(".qml")) || category == QLatin1String("qml")
            || category == QLatin1String("js");
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &warnings()
    {
        static QStringList w;
        return w;
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline Kind s_kind = Kind::Any;
    Kind m_kind;
    bool m_installed = false;
};
