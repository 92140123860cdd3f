#pragma once

// Loads one lobby screen from the program's resources into a window
// (offscreen, software rendering), with the window's properties given as the
// screen's initial properties and the page addresses as context properties,
// and finds, reads and clicks its items by objectName.

#include "environment.h"
#include "lobbyqmltypes.h"
#include "services/zqhttpclient.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

class ScreenHarness
{
public:
    // Registers the lobby's types once; the screens' resources are linked into the test.
    static void registerTypes()
    {
        static bool done = false;
        if (!done) {
            registerLobbyQmlTypes();
            done = true;
        }
    }

    // The "URL_" context properties the lobby sets, from the given client.
    void setPageUrls(ZQHttpClient *client)
    {
        static const char *const names[] = {
            "URL_ForgetPassword", "URL_SignUp", "URL_LiveLesson", "URL_ClassroomReport", "URL_Plan",
            "URL_SqReport", "URL_MyLive", "URL_MiniClassOrderList", "URL_MiniClassHomePage"};
        const QStringList &keys = Environment::webPageKeys();
        for (int i = 0; i < keys.size(); ++i)
            m_urls.insert(QLatin1String(names[i]), client->webPageUrl(keys.at(i)));
    }
    QString pageUrl(const char *name) const { return m_urls.value(QLatin1String(name)).toString(); }

    bool load(const QString &file, const QVariantMap &properties)
    {
        registerTypes();
        m_view = std::make_unique<QQuickView>();
        for (auto it = m_urls.constBegin(); it != m_urls.constEnd(); ++it)
            m_view->rootContext()->setContextProperty(it.key(), it.value());
        m_view->setInitialProperties(properties);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1000, 640);
        m_view->setSource(QUrl(QStringLiteral("qrc:/") + file));
        if (m_view->status() != QQuickView::Ready) {
            qWarning() << m_view->errors();
            return false;
        }
        m_view->show();
        return QTest::qWaitForWindowExposed(m_view.get(), 10000);
    }

    void close() { m_view.reset(); }

    QQuickView *view() const { return m_view.get(); }
    QQuickItem *root() const { return m_view ? m_view->rootObject() : nullptr; }

    // The item named objectName anywhere in the visual tree (delegates included).
    QQuickItem *find(const QString &objectName) const
    {
        return root() ? findIn(root(), objectName) : nullptr;
    }

    // A mouse click in the middle of the item, as a user would give it.
    bool click(const QString &objectName) const
    {
        settle();
        QQuickItem *item = find(objectName);
        if (!item || !item->isVisible())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    // Lays out what changed since the last frame (positioners place their
    // children when the next frame is prepared), so that positions are final.
    void settle() const
    {
        if (!m_view)
            return;
        QSignalSpy frames(m_view.get(), &QQuickWindow::frameSwapped);
        m_view->update();
        frames.wait(5000);
    }

    // With QIRO_SCREEN_SNAPSHOTS naming a folder, saves what the window shows
    // as <folder>/<name>.png (run on a display, e.g. QT_QPA_PLATFORM=xcb under Xvfb).
    void snapshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("QIRO_SCREEN_SNAPSHOTS");
        if (folder.isEmpty() || !m_view)
            return;
        QDir().mkpath(folder);
        const QImage picture = m_view->grabWindow();
        if (!picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
            qWarning() << "cannot save the snapshot" << name << picture.size();
    }

    // Visible here means visible on the screen: the item and all its parents.
    bool shown(const QString &objectName) const
    {
        QQuickItem *item = find(objectName);
        return item && item->isVisible() && item->opacity() > 0;
    }

    QString text(const QString &objectName) const
    {
        QQuickItem *item = find(objectName);
        return item ? item->property("text").toString() : QString();
    }

private:
    static QQuickItem *findIn(QQuickItem *item, const QString &objectName)
    {
        if (item->objectName() == objectName)
            return item;
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            if (QQuickItem *found = findIn(child, objectName))
                return found;
        return nullptr;
    }

    QVariantMap m_urls;
    std::unique_ptr<QQuickView> m_view;
};

inline QVariant objectValue(QObject *object)
{
    return QVariant::fromValue(object);
}
