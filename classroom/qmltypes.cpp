#include "qmltypes.h"

#include "exercises/zqhomeworkwrittingboard.h"
#include "network/handlpinginfor.h"
#include "media/externalcallchanncel.h"
#include "media/videorender.h"
#include "shell/curriculumdata.h"
#include "whiteboard/ellipsepanel.h"
#include "whiteboard/mxresloader.h"
#include "whiteboard/polygonpanel.h"
#include "whiteboard/screenshotsaveimage.h"
#include "whiteboard/trailboard.h"

#include <QtQml>

void registerClassroomQmlTypes()
{
    qmlRegisterType<TrailBoard>("TrailBoard", 1, 0, "TrailBoard");
    qmlRegisterType<MxResLoader>("MxResLoader", 1, 0, "MxResLoader");
    qmlRegisterType<PolygonPanel>("PolygonPanel", 1, 0, "PolygonPanel");
    qmlRegisterType<EllipsePanel>("EllipsePanel", 1, 0, "EllipsePanel");
    qmlRegisterType<ScreenshotSaveImage>("ScreenshotSaveImage", 1, 0, "ScreenshotSaveImage");
    qmlRegisterType<CurriculumData>("CurriculumData", 1, 0, "CurriculumData");
    qmlRegisterType<HandlPingInfor>("HandlPingInfor", 1, 0, "HandlPingInfor");
    qmlRegisterType<ZQHomeworkWrittingBoard>("ZQHomeworkWrittingBoard", 1, 0, "ZQHomeworkWrittingBoard");
    qmlRegisterType<ExternalCallChanncel>("ExternalCallChanncel", 1, 0, "ExternalCallChanncel");
    qmlRegisterType<VideoRender>("VideoRender", 1, 0, "VideoRender");
}
