/*
 * Runs LessonPdf::writePdf on a worker thread for the user interface. start collects copies of the
 * pages (those set with setPages, or read from the board's document handler), the board shape and
 * a picture loader, then starts one QThread that writes the file. Progress is sent back to this
 * object's thread as queued calls, and onWorkerDone turns the stored result into finished or
 * failed. m_cancel is shared with the worker, which checks it between pages; a set m_worker marks
 * an export in progress.
 */
#include "lessonpdfexport.h"

#include "connection/sockethandler.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/picturecache.h"
#include "whiteboard/trailboard.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QUrl>

LessonPdfExport::LessonPdfExport(QObject *parent)
    : QObject(parent)
{
}

LessonPdfExport::~LessonPdfExport()
{
    // Cancels and waits so the worker, which writes m_result and reads m_cancel, never outlives
    // this object.
    if (m_worker) {
        m_cancel = true;
        m_worker->wait();
        delete m_worker;
    }
}

void LessonPdfExport::setBoard(QObject *board)
{
    if (m_board == board)
        return;
    m_board = board;
    emit boardChanged();
}

void LessonPdfExport::setPages(const QList<LessonPdf::Page> &pages)
{
    m_pages = pages;
    // Once set, these pages are used even when empty, and the board is no longer read.
    m_hasPages = true;
}

QList<LessonPdf::Page> LessonPdfExport::currentPages() const
{
    if (m_hasPages)
        return m_pages;
    const auto *trailBoard = qobject_cast<TrailBoard *>(m_board.data());
    if (!trailBoard || !trailBoard->handler())
        return {};
    return LessonPdf::lessonPages(trailBoard->handler()->documents());
}

LessonPdf::Board LessonPdfExport::boardShape() const
{
    if (m_hasShape)
        return m_shape;
    LessonPdf::Board shape;
    const StudentData *data = StudentData::instance();
    // Board size from the student data first, then the board item's own size, else Board's default
    // 16x9.
    if (data->m_boardWidth > 0 && data->m_boardHeight > 0)
        shape.size = QSizeF(data->m_boardWidth, data->m_boardHeight);
    else if (const auto *item = qobject_cast<QQuickItem *>(m_board.data()); item && item->width() > 0 && item->height() > 0)
        shape.size = QSizeF(item->width(), item->height());
    shape.oldLayout = ProcessGlobals::instance().currentIsOldVersion;
    return shape;
}

QString LessonPdfExport::pdfPath(const QString &pathOrUrl)
{
    QString path = pathOrUrl.trimmed();
    if (path.startsWith(QLatin1String("file:")))
        path = QUrl(path).toLocalFile();
    if (path.isEmpty())
        return QString();
    // An existing ".PDF" ending is kept as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    return QDir::cleanPath(path);
}

QString LessonPdfExport::suggestedPath() const
{
    QString name = StudentData::instance()->m_lessonId;
    name = PictureCache::safeFileName(name.isEmpty() ? QString() : QStringLiteral("lesson-") + name,
                                      QStringLiteral("lesson"));
    return QDir(PictureCache::documentsDirectory()).filePath(name + QStringLiteral(".pdf"));
}

bool LessonPdfExport::start(const QString &pathOrUrl)
{
    // Only one export runs at a time.
    if (m_worker) {
        emit failed(QStringLiteral("正在导出，请稍候"));
        return false;
    }
    const QString path = pdfPath(pathOrUrl);
    if (path.isEmpty()) {
        emit failed(QStringLiteral("请选择保存位置"));
        return false;
    }
    const QList<LessonPdf::Page> pages = currentPages();
    if (pages.isEmpty()) {
        emit failed(QStringLiteral("课件没有可导出的页面"));
        return false;
    }
    const LessonPdf::Board shape = boardShape();
    LessonPdf::PictureLoader loader = m_loader;
    if (!loader)
        loader = LessonPdf::cachedPictureLoader(GetOffsetImage::instance()->cacheFolder(),
                                                PictureCache::kDownloadTimeoutMs);
    m_cancel = false;
    m_path = path;
    m_result = LessonPdf::Result();
    emit progress(0, pages.size());
    // Pages, shape and loader are captured as copies, so the worker never touches the board.
    m_worker = QThread::create([this, pages, path, shape, loader]() {
        m_result = LessonPdf::writePdf(pages, path, shape, loader,
                                       [this](int done, int total) {
                                           // The callback runs on the worker; the queued call
                                           // emits progress on this object's thread.
                                           QMetaObject::invokeMethod(this, [this, done, total]() { emit progress(done, total); },
                                                                     Qt::QueuedConnection);
                                       },
                                       &m_cancel);
    });
    connect(m_worker, &QThread::finished, this, &LessonPdfExport::onWorkerDone);
    m_worker->start(QThread::LowPriority);
    emit busyChanged();
    return true;
}

void LessonPdfExport::cancel()
{
    m_cancel = true;
}

void LessonPdfExport::onWorkerDone()
{
    QThread *worker = m_worker;
    // Cleared before the signals, so a handler of busyChanged, finished or failed sees the export
    // as done and can start another; deleteLater because the thread's finished signal is still
    // being delivered.
    m_worker = nullptr;
    worker->deleteLater();
    emit busyChanged();
    if (m_result.ok) {
        qDebug() << "LessonPdfExport: wrote" << m_result.pages << "pages to" << m_path
                 << "pictures missing:" << m_result.missingPictures;
        emit finished(m_path);
    } else {
        qDebug() << "LessonPdfExport: failed" << m_result.error;
        emit failed(m_result.error);
    }
}
