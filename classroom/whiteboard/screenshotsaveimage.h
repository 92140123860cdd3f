#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class QQuickItem;
class QQuickItemGrabResult;

// Grabs the whiteboard area to a temporary JPEG for the screenshot-sending
// feature and names the file the window saves the user's cut-out to.
class ScreenshotSaveImage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString tempGrabPicture READ tempGrabPicture NOTIFY tempGrabPictureChanged)
public:
    explicit ScreenshotSaveImage(QObject *parent = nullptr);
    // folder: where screenshots go (Documents + "/Qiro/tempimages" by default);
    // created when missing and emptied of pictures.
    explicit ScreenshotSaveImage(const QString &folder, QObject *parent = nullptr);

    QString tempGrabPicture() const { return m_tempGrabPicture; }
    QString folder() const { return m_folder; }
    QString lastScreenshot() const { return m_lastScreenshot; }

    Q_INVOKABLE void grabImage(QObject *itemObj);
    Q_INVOKABLE void saveimage();
    Q_INVOKABLE void deleteTempImage();

    // Saves image as the screenshot (what saveimage does with the grab).
    bool saveImage(const QImage &image);

signals:
    void sigSendScreenshotName(QString paths);
    void tempGrabPictureChanged();

private:
    QPointer<QQuickItem> m_item;
    QSharedPointer<QQuickItemGrabResult> m_grabResult;
    QString m_folder;
    QString m_lastScreenshot;
    QString m_tempGrabPicture;
};

// Creates folder when missing and deletes every *.png / *.jpg picture in it
// and its subfolders (both letter cases).
void purgePictures(const QString &folder);
