#pragma once

// Creates every QML file a program's resources hold, one after the other, in
// one engine, and collects the QML warnings each one gives while it is created
// and while its first frames run. A file whose root is an Item is created
// inside a plain host item, the way the screens that use it would hold it.

#include <QDirIterator>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QtTest>

#include <memory>

class QmlWarningCollector
{
public:
    // Call from initTestCase(): Qt Test installs its own handler when the
    // test starts, and this one passes every message on to it.
    void install() { s_previous = qInstallMessageHandler(&QmlWarningCollector::handle); }

    // The QML warnings since the last call.
    QStringList take()
    {
        QMutexLocker lock(&mutex());
        return std::exchange(warnings(), {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // A QML warning names its file: a binding or script error carries the
        // file's address, console.warn() comes in the "qml"/"js" categories.
        const QLatin1String category(context.category ? context.category : "");
        const bool fromQml = message.contains(QLatin1String(".qml")) || category == QLatin1String("qml")
            || category == QLatin1String("js");
        if (type != QtDebugMsg && type != QtInfoMsg && fromQml) {
            QMutexLocker lock(&mutex());
            warnings() << message;
        }
        if (s_previous)
            s_previous(type, context, message);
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
};

// The .qml files under the resource root, Qt's own resources left out.
inline QStringList resourceQmlFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(QLatin1String(":/qt-project.org")))
            files << path.mid(2);
    }
    files.sort();
    return files;
}

// Creates the file (as qrc:/<file>) and lets it run for a moment. Returns the
// QML warnings it gave, the component's errors included.
inline QStringList warningsOfQmlFile(QQmlEngine &engine, QmlWarningCollector &collector, const QString &file)
{
    collector.take();
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/") + file));
    if (component.isError())
        return collector.take() << component.errorString();
    std::unique_ptr<QQuickWindow> host;
    QObject *object = component.beginCreate(engine.rootContext());
    if (!object)
        return collector.take() << component.errorString();
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        host = std::make_unique<QQuickWindow>();
        host->resize(1280, 720);
        item->setParentItem(host->contentItem());
    }
    component.completeCreate();
    if (host)
        host->show();
    QTest::qWait(150);
    delete object;
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return collector.take();
}

// The rows of a "loads without warning" test: one per QML file, main.qml among them.
inline void addResourceQmlFileRows()
{
    QTest::addColumn<QString>("file");
    const QStringList files = resourceQmlFiles();
    QVERIFY(files.contains(QStringLiteral("main.qml")));
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << file;
}
