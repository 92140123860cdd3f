#pragma once

#include "whiteboard/penstate.h"
#include "whiteboard/strokelayer.h"

#include <QMap>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSharedPointer>

class QQuickItemGrabResult;

// A small private writing board for handwritten answers: smoothed strokes
// with undo/redo, saved as a JPEG on white. Nothing goes to the classroom
// server.
class ZQHomeworkWrittingBoard : public QQuickPaintedItem
{
    Q_OBJECT
public:
    explicit ZQHomeworkWrittingBoard(QQuickItem *parent = nullptr);
    // answerFolder: where answers are saved (Documents + "/Qiro/writtingGrap"
    // by default); created when missing and emptied of pictures.
    explicit ZQHomeworkWrittingBoard(const QString &answerFolder, QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    Q_INVOKABLE void changePenColor(QColor color);
    Q_INVOKABLE void setPenColor(int pencolors);
    Q_INVOKABLE void changeBrushSize(double size);
    Q_INVOKABLE void changeEraserSize(double size);
    Q_INVOKABLE void setCursorShapeTypes(int types);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void fallback();
    Q_INVOKABLE void clearScreen();
    Q_INVOKABLE void grapItemImage(QObject *itemObj);
    Q_INVOKABLE void saveIamge();
    Q_INVOKABLE void drawLocalGraphic(QString cmd);

    // Saves image as the answer on white; returns the path, empty on failure.
    QString saveAnswer(const QImage &image);

    QImage layerImage() const { return m_layer.image(); }
    const PenState &penState() const { return m_pen; }
    int step() const { return m_step; }
    int historySize() const { return m_history.size(); }
    QString answerFolder() const { return m_answerFolder; }

public slots:
    void onCtentsSizeChanged();

signals:
    void sigBeSavedGrapAnswer(QString imageUrl, int imgWidth, int imgHeight);
    void sigMousePress();
    void sigFocusTrailboard();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF normalised(const QPointF &pos) const;
    // New layer showing every piece of the first m_step history steps.
    void redrawHistory();

    QPointF m_previousPoint;
    QPointF m_lastPoint;
    StrokeLayer m_layer;
    PenState m_pen;
    QVector<QPointF> m_stroke;
    QPointer<QQuickItem> m_grabItem;
    QSharedPointer<QQuickItemGrabResult> m_grabResult;
    QString m_answerFolder;
    QMap<int, QVector<QPointF>> m_pieces;
    QMap<int, QList<int>> m_history;
    int m_step = 0;
    QList<int> m_strokePieces;
    int m_nextPieceId = 0;
};
