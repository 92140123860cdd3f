#pragma once

// Creates every QML file a program's resources hold, one after the other, in
// one engine, and collects the QML warnings each one gives while it is created
// and while its first frames run. A file whose root is an Item is created
// inside a plain host item, the way the screens that use it would hold it.

#include "warningcollector.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QtTest>

#include <memory>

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
inline QStringList warningsOfQmlFile(QQmlEngine &engine, WarningCollector &collector, const QString &file)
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

// The test function for those rows: the current row's file gives no QML warning.
inline void verifyQmlFileLoadsQuietly(QQmlEngine &engine, WarningCollector &collector)
{
    QFETCH(QString, file);
    const QStringList warnings = warningsOfQmlFile(engine, collector, file);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}
