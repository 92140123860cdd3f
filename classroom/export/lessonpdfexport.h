#pragma once

#include "lessonpdf.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <memory>

// Exports the lesson shown on a TrailBoard to a PDF for the window: takes a
// copy of every page on the calling thread, writes the file on a worker
// thread and reports progress, so the window stays live and its progress bar
// moves. Registered for QML as "LessonPdfExport".
class LessonPdfExport : public QObject
{
    Q_OBJECT
    // The TrailBoard whose pages are exported.
    Q_PROPERTY(QObject *board READ board WRITE setBoard NOTIFY boardChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit LessonPdfExport(QObject *parent = nullptr);
    ~LessonPdfExport() override;

    QObject *board() const { return m_board; }
    void setBoard(QObject *board);
    bool busy() const { return m_worker != nullptr; }

    // Pages to export instead of the board's (tests, other owners).
    void setPages(const QList<LessonPdf::Page> &pages);
    void setBoardShape(const LessonPdf::Board &shape) { m_shape = shape; m_hasShape = true; }
    void setPictureLoader(LessonPdf::PictureLoader loader) { m_loader = std::move(loader); }

    // Starts writing to path (a local path or a file: URL). False, with
    // failed() emitted, when an export is running or nothing can be exported.
    Q_INVOKABLE bool start(const QString &path);
    Q_INVOKABLE void cancel();
    // A file: URL or path turned into a local path ending in ".pdf".
    Q_INVOKABLE static QString pdfPath(const QString &pathOrUrl);
    // "<Documents>/<lesson title or 课件>.pdf", offered in the save dialog.
    Q_INVOKABLE QString suggestedPath() const;

signals:
    void boardChanged();
    void busyChanged();
    void progress(int done, int total);
    void finished(const QString &path);
    void failed(const QString &message);

private:
    QList<LessonPdf::Page> currentPages() const;
    LessonPdf::Board boardShape() const;
    void onWorkerDone();

    QPointer<QObject> m_board;
    bool m_hasPages = false;
    QList<LessonPdf::Page> m_pages;
    bool m_hasShape = false;
    LessonPdf::Board m_shape;
    LessonPdf::PictureLoader m_loader;
    QThread *m_worker = nullptr;
    std::atomic_bool m_cancel{false};
    LessonPdf::Result m_result;
    QString m_path;
};
