#pragma once

#include "emotioncache.h"
#include "layercache.h"
#include "model/messagemodel.h"
#include "penstate.h"
#include "strokelayer.h"
#include "model/trailcommands.h"

#include <QJsonObject>
#include <QMap>
#include <QQuickPaintedItem>
#include <functional>

class GetOffsetImage;
class SocketHandler;
class StudentData;
class TemporaryParameter;

// The whiteboard surface: turns mouse input into smoothed strokes on a
// transparent layer over the courseware picture, replays pages and remote
// strokes, sends every local stroke and shape as a command, and is the
// window's way to the classroom connection, whose handler it owns.
class TrailBoard : public QQuickPaintedItem
{
    Q_OBJECT
    // Whether the local user may draw now: always in the teacher's seat; a
    // student only while the room's brush right allows it; an auditor never.
    Q_PROPERTY(bool canDraw READ canDraw NOTIFY canDrawChanged)
public:
    // Where a command made by the board goes: the handler's sendCommand by
    // default (text, queued, redraw).
    using CommandSink = std::function<void(const QString &, bool, bool)>;

    // The board of the window: creates its own connection handler (which
    // opens the link) and uses the process-wide picture loader.
    explicit TrailBoard(QQuickItem *parent = nullptr);
    // handler (owned from now on, may be null) and images (not owned) given.
    TrailBoard(SocketHandler *handler, GetOffsetImage *images, QQuickItem *parent = nullptr);
    ~TrailBoard() override;

    void paint(QPainter *painter) override;

    SocketHandler *handler() const { return m_handler; }
    void setCommandSink(CommandSink sink) { m_commandSink = std::move(sink); }
    QImage layerImage() const { return m_layer.image(); }
    // Layers of pages shown lately (showing one of them again is a copy).
    const LayerCache &layerCache() const { return m_layerCache; }
    const PenState &penState() const { return m_pen; }
    const MessageModel &shownPage() const { return m_shownPage; }
    double offsetY() const { return m_offsetY; }
    QMap<QString, QString> brushPermissions() const { return m_brushPermissions; }
    bool canDraw() const;
    // Courseware map (document name -> child document ids) searched by
    // onSigSendDocIDPageNo, and what the last search found; kept in the live
    // lesson values of the handler (parameters()).
    void setCoursewareMap(const QMap<QString, QStringList> &map);
    int coursewarePosition() const;
    QString coursewareDocId() const;
    void setEmotionCache(const EmotionCache &cache) { m_emotions = cache; }

    // ---- drawing operations ----
    Q_INVOKABLE void changeOperateStatus(int status);
    Q_INVOKABLE void changePenColor(QColor color);
    Q_INVOKABLE void setPenColor(int pencolors);
    Q_INVOKABLE void changeBrushSize(double size);
    Q_INVOKABLE void changeEraserSize(double size);
    Q_INVOKABLE void setCursorShapeTypes(int types);
    Q_INVOKABLE void drawLocalGraphic(QString cmd, double backGroundHeight, double ImageY);
    Q_INVOKABLE void setAllTrails(QByteArray trailData);
    Q_INVOKABLE void getOffsetImage(QString imageUrl, double offsetY);
    Q_INVOKABLE void updataScrollMap(double scrollY);
    Q_INVOKABLE void setPictureRate(double widthRate, double heightRate);
    Q_INVOKABLE int getCursorPage(QString docId);
    // Height of the current picture in board heights (1 without a picture):
    // what the window's scrollbar measures the picture in.
    Q_INVOKABLE double pictureHeightRatio() const;
    Q_INVOKABLE QString justImageIsExisting(QString urls);
    Q_INVOKABLE void upLoadSendUrlHttp(QString https);

    // ---- connection pass-through ----
    Q_INVOKABLE void setCourseware(QString message);
    Q_INVOKABLE void setInterfaceUrls(QString urls);
    Q_INVOKABLE void startClassBegin();
    Q_INVOKABLE void handlePageRequest(bool requests);
    Q_INVOKABLE void leaveClassroom();
    Q_INVOKABLE void disconnectSocket(bool autoReconnect);
    Q_INVOKABLE void disconnectSocket();
    Q_INVOKABLE void handlLeaveClassroom(bool leaves);
    Q_INVOKABLE void handlEnterClassroom(bool enters);
    Q_INVOKABLE void temporaryExitWidget();
    Q_INVOKABLE void sendTopicContent(QString tags, QString names, bool status);
    Q_INVOKABLE void setSendTopicContent(QString param1, QString param2, QString param3);
    Q_INVOKABLE void handlCoursewareNameInfor(QString contents);
    Q_INVOKABLE void setVideoStream(QString types, QString staues, QString times, QString address);
    Q_INVOKABLE void setSendStudentId(QString contents);
    Q_INVOKABLE void directSendInformation(QString contents);
    Q_INVOKABLE void selectWidgetType(int types);
    Q_INVOKABLE void agreeEndLesson(int types);
    Q_INVOKABLE void setApplyPage();
    Q_INVOKABLE void setOperationVideoOrAudio(QString userId, QString videos, QString audios);
    // The own user is in the media room: the enter-room command for the room.
    Q_INVOKABLE void sendEnterRoom();
    Q_INVOKABLE void setOpenSutdentVideo(QString videoType);
    Q_INVOKABLE void setChangeOldIpToNew();
    Q_INVOKABLE void setAisle(QString aisle);
    Q_INVOKABLE void setSigSendIpLostDelay(QString infor);
    Q_INVOKABLE void setUserAuth(QString userId, QString authStatus);
    Q_INVOKABLE void setRecoverPage();
    Q_INVOKABLE void finishClassRoom();
    Q_INVOKABLE void getCurrentCourseTotalTimer();
    Q_INVOKABLE void selectedMenuCommand(int pageIndex, int planId, int cloumnId);
    Q_INVOKABLE void lectureCommand(QJsonObject lectureObjecte);
    Q_INVOKABLE void startExercise(QString questionId, QString planId, QString columnId);
    Q_INVOKABLE void commitExercise(QString questionId, QString planId, QString columnId);
    Q_INVOKABLE void stopQuestion(QString questionId);
    Q_INVOKABLE void commitAnserFail(QString questionId, QString planId, QString columnId);
    Q_INVOKABLE void openAnswerAnalysis(QString planId, QString columnId, QString questionId, QString childQuestionId);
    Q_INVOKABLE void closeAnswerAnalysis(QString planId, QString columnId, QString questionId);
    Q_INVOKABLE void openCorrect(QString planId, QString columnId, QString questionId);
    Q_INVOKABLE void correctCommand(QJsonObject content);
    Q_INVOKABLE void closeModifyPanle(QString planId, QString columnId, QString questionId);
    Q_INVOKABLE void autoConvertImage(QString planId, QString columnId, QString imageUrl, QString questionId,
                                      double imgWidth, double imgHeight);
    Q_INVOKABLE void commitAnswerPicture(QString imageUrl, int imgWidth, int imgHeight);

public slots:
    void drawPage(MessageModel model);
    void drawRemoteLine(QString command);
    void undo();
    void clearScreen();
    void addPage();
    void deletePage();
    void goPage(int pageIndex);
    void changedPage();
    void getOffSetImage(double offsetX, double offsetY, double zoomRate);
    void onCtentsSizeChanged();
    void onSigSendUrl(QString urls, double width, double height);
    void onSigSendDocIDPageNo(QString docs);
    void onSigEnterOrSync(int sync);
    void onSigAuthtrail(QMap<QString, QString> contents);
    void slotsStartClass(QString times);
    void onSigUserIdCameraMicrophone(QString usrid, QString camera, QString microphone);
    void onStudentEndClass(QString usrid);
    void changedWay(QString supplier);

signals:
    void canDrawChanged();
    void sigFocusTrailboard();
    void sigMousePress();
    void sigMouseRelease();
    void sigCursorPointer(bool statues, int pointx, int pointy);
    void sigChangeCurrentPage(int currentPage);
    void sigChangeTotalPage(int totalPage);
    void sigSendUrl(QString urls, double width, double height, bool isLongImg, QString questionId);
    void sigIsCourseWare();
    void sigSendDocIDPageNo(QString contents);
    void updateFileurlCOntent();
    void sigCurrentImageHeight(double height);
    void sigPromptInterface(QString interfaces);
    void sigCloseAllWidgets();
    void sigPointerPosition(double xPoint, double yPoint);
    void sigVideoAudioUrl(QString avType, QString startTime, QString controlType, QString avUrl);
    void sigStartClassTimeData(QString times);
    void sigUserIdCameraMicrophone(QString usrid, QString camera, QString microphone);
    void sigStudentEndClass(QString usrid);
    // Relayed unchanged from the connection handler.
    void sigSendHttpUrl(QString urls);
    void sigSendUserId(QString userId);
    void sigExitRoomIds(QString ids);
    void sigDroppedRoomIds(QString ids);
    void sigNetworkOnline(bool online);
    void autoChangeIpResult(QString autoChangeIpStatus);
    void sigAutoConnectionNetwork();
    void sigCurrentLessonTimer(int lessonTimer);
    void sigAnalysisQuestionAnswer(long lessonId, QString questionId, QString planId, QString columnId);
    void sigCurrentQuestionId(QString planId, QString columnId, QString questionId, double offsetY, bool questionBtnStatus);
    void sigOffsetY(double offsetY);
    void sigPlanChange(long lessonId, long planId, long itemId);
    void sigCurrentColumn(long planId, long columnId);
    void sigIsOpenAnswer(bool isOpenStatus, QString questionId, QString childQuestionId);
    void sigIsOpenCorrect(bool isOpenStatus);
    void sigSynColumn(QString planId, QString columnId);
    void sigOneStartClass();
    void sigSynQuestionStatus(bool status);
    void sigStudentAppversion(bool status);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void connectHandler();
    void send(const QString &text, bool queued, bool redraw);
    QPointF normalised(const QPointF &pos) const;
    // The board as commands see it now (height, picture height, scroll).
    TrailCommands::BoardGeometry geometry() const;
    // Reference board height / item height: scales command pen widths.
    double penScale() const;
    void pointerAt(const QPointF &pos, bool sendPosition);
    void rerender();
    void applyCursor();
    int currentPageIndex() const;
    StudentData *studentData() const;
    TemporaryParameter *parameters() const;
    QString ownId() const;
    bool isFirstStudent() const;
    bool isClassInProgress() const;

    QPointF m_previousPoint;
    QPointF m_lastPoint;
    int m_moveCount = 0;
    StrokeLayer m_layer;
    LayerCache m_layerCache;
    PenState m_pen;
    QVector<QPointF> m_stroke;
    MessageModel m_shownPage;
    SocketHandler *m_handler = nullptr;
    QMap<QString, QString> m_brushPermissions;
    double m_widthRate = 1.0;
    double m_heightRate = 1.0;
    double m_offsetY = 0.0;

    GetOffsetImage *m_images = nullptr;
    CommandSink m_commandSink;
    EmotionCache m_emotions;
};
