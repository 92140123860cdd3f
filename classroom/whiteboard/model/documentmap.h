#pragma once

#include "messagemodel.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

// One signal the owner of the document map (the connection handler) should
// emit after a command was applied, in the order they appear.
struct ModelEvent
{
    enum Type {
        DrawPage,            // sigDrawPage(page)
        CurrentQuestionId,   // sigCurrentQuestionId(planId, columnId, questionId, offsetY, questionBtnStatus)
        SynQuestionStatus,   // sigSynQuestionStatus(status)
        CurrentColumn        // sigCurrentColumn(planId.toLong(), columnId.toLong())
    };

    Type type = DrawPage;
    MessageModel page;       // DrawPage: copy with totalPage / currentPage filled
    QString planId;
    QString columnId;
    QString questionId;
    double offsetY = 0.0;
    bool questionBtnStatus = false;   // CurrentQuestionId
    bool status = false;              // SynQuestionStatus
};

// What one applied command did.
struct ModelUpdate
{
    bool valid = false;      // the text was a JSON object
    bool handled = false;    // a command the page model knows (it may still have changed nothing)
    bool isStroke = false;   // draw/trail, polygon or ellipse: the board draws just this shape
    bool dropped = false;    // a stroke over the point limit: nothing changed, nothing to draw
    QString domain;
    QString command;
    QVector<ModelEvent> events;
};

// The whiteboard documents of a lesson: document id -> pages, the shown
// document and page, the page last shown per document and the current
// exercise position. Every whiteboard command, local or received, is applied
// through excuteMsg. Owned by SocketHandler; GUI thread only.
class DocumentMap
{
public:
    static const QString kDefaultDocId;   // "DEFAULT"

    DocumentMap();
    virtual ~DocumentMap() = default;

    // Applies one command JSON text issued by senderId. Text that is not a
    // JSON object changes nothing (logged). Commands of other domains are
    // reported as not handled (control/zoomInOut only updates the scroll
    // offset of the current page).
    ModelUpdate excuteMsg(const QString &command, const QString &senderId);
    // The same for a command whose text the caller has already parsed into
    // object (saves a second parse of every received command); command is
    // the text that is stored on the page.
    ModelUpdate excuteMsg(const QString &command, const QJsonObject &object,
                          const QString &senderId);
    // The same for a stroke ("draw" of a trail, polygon or ellipse, name)
    // whose text the caller has checked to be a well-formed JSON object.
    ModelUpdate excuteStroke(const QString &command, const QString &name, const QString &senderId);

    // Strokes and polygons with more points than this are dropped (logged).
    void setMaxStrokePoints(int maxPoints) { m_maxStrokePoints = maxPoints; }
    int maxStrokePoints() const { return m_maxStrokePoints; }

    // Local command preparation: a "courware" text made while "DEFAULT"
    // exists gets its first "pageIndex":"1" replaced by the DEFAULT page count.
    QString prepareLocalCommand(const QString &command) const;

    // First start of the lesson: when the class has not started yet, marks it
    // started and resets the documents to one blank "DEFAULT" page; returns
    // true then (the owner emits sigDrawPage(currentPage()) and
    // sigOneStartClass()). Later calls return false and change nothing.
    bool startClass();
    // The lesson has started, and the pages as they are already show it (a
    // recorded history replayed past the start): marked without a reset.
    void markClassStarted() { m_classStarted = true; }
    bool classStarted() const { return m_classStarted; }

    // Local page switch while no class is in progress: ignored (false) for an
    // index outside the document; otherwise shows it and reports DrawPage
    // and, for a lesson-plan column, CurrentQuestionId.
    bool isValidPageIndex(int pageIndex) const;
    ModelUpdate goPageLocally(int pageIndex);

    // Flags of the owner that decide some events: the initial synchronisation
    // has completed / a synchronize batch is being applied.
    void setInitialSyncDone(bool done) { m_initialSyncDone = done; }
    bool initialSyncDone() const { return m_initialSyncDone; }
    void setSynchronising(bool synchronising) { m_synchronising = synchronising; }
    bool synchronising() const { return m_synchronising; }

    // ---- reading ----
    QString currentDocId() const { return m_currentDocId; }
    int currentPageIndex() const { return m_currentPageIndex; }
    int pageCount() const;                       // pages of the current document
    bool hasCurrentPage() const;
    // Copy of the shown page with totalPage and currentPage filled in; a
    // default page when the current document has no pages.
    MessageModel currentPage() const;
    bool currentPageIsCourseware() const;
    QStringList documentIds() const { return m_docPages.keys(); }
    QList<MessageModel> pages(const QString &docId) const { return m_docPages.value(docId); }
    QMap<QString, int> docPageMemory() const { return m_docPageMemory; }
    // The page remembered for docId; 1 when none is remembered or it is not
    // below the document's page count.
    int cursorPage(const QString &docId) const;
    QString currentCoursewareId() const { return m_currentCoursewareId; }
    // Lesson-plan column of the current document ("plan|column"): both parts,
    // or false when the current document is not a column.
    bool currentColumn(QString *planId, QString *columnId) const;
    // A question was started on the board ("question") and not stopped.
    bool questionRunning() const { return m_questionBtnStatus; }

    // Current exercise position, recorded by "column" (outside a synchronize
    // batch) and readable by the owner.
    QString planId() const { return m_planId; }
    QString columnId() const { return m_columnId; }
    QString questionId() const { return m_questionId; }
    double offsetY() const { return m_offsetY; }
    bool questionBtnStatus() const { return m_questionBtnStatus; }
    void setExercisePosition(const QString &planId, const QString &columnId,
                             const QString &questionId);
    void setOffsetY(double offsetY);

private:
    QList<MessageModel> &currentPages();
    MessageModel *currentPagePtr();
    void clampPageIndex();
    // Appends a stroke to the current page unless it is over the point limit.
    void applyStroke(const QString &command, const QString &senderId, ModelUpdate *update);
    ModelEvent drawPageEvent() const;
    static ModelEvent questionEvent(const QString &planId, const QString &columnId,
                                    const QString &questionId, double offsetY, bool status);

    void applyCourseware(const QJsonObject &content);
    void applyGoto(const QJsonObject &content, ModelUpdate *update);
    void applyInsert(ModelUpdate *update);
    void applyDelete(ModelUpdate *update);
    void applyPicture(const QJsonObject &content);
    void applyUndo(const QString &senderId);
    void applyClear();
    void applyQuestion(bool running, ModelUpdate *update);
    void applyLessonPlan(const QJsonObject &content);
    void applyColumn(const QJsonObject &content, ModelUpdate *update);
    void applyAutoPicture(const QJsonObject &content);

    QMap<QString, QList<MessageModel>> m_docPages;
    QString m_currentDocId;
    int m_currentPageIndex = 0;
    QMap<QString, int> m_docPageMemory;
    bool m_classStarted = false;
    QString m_currentCoursewareId;
    bool m_initialSyncDone = false;
    bool m_synchronising = false;
    int m_maxStrokePoints;

    QString m_planId;
    QString m_columnId;
    QString m_questionId;
    double m_offsetY = 0.0;
    bool m_questionBtnStatus = false;
};
