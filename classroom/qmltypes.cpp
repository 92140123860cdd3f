#include "qmltypes.h"

#include "export/lessonpdfexport.h"
#include "exercises/richtext.h"
#include "exercises/zqcloudclassmanageradapter.h"
#include "exercises/zqhomeworkmanageradapter.h"
#include "exercises/zqhomeworkwrittingboard.h"
#include "network/handlpinginfor.h"
#include "media/externalcallchanncel.h"
#include "media/videorender.h"
#include "services/loadinformation.h"
#include "services/networkaccessmanagerinfor.h"
#include "shell/curriculumdata.h"
#include "whiteboard/ellipsepanel.h"
#include "whiteboard/mxresloader.h"
#include "whiteboard/polygonpanel.h"
#include "whiteboard/screenshotsaveimage.h"
#include "whiteboard/trailboard.h"

#include "weburlchecker.h"

#include <QtQml>

namespace {

// Every type is its own module, version 1.0.
template<typename T>
void registerType(const char *name)
{
    qmlRegisterType<T>(name, 1, 0, name);
}

} // namespace

// The window's fourteen types, in this order. The media types
// (ExternalCallChanncel, VideoRender) take their places between
// CurriculumData and HandlPingInfor as one registerType line each.
void registerClassroomQmlTypes()
{
    registerType<TrailBoard>("TrailBoard");
    registerType<NetworkAccessManagerInfor>("NetworkAccessManagerInfor");
    registerType<MxResLoader>("MxResLoader");
    registerType<PolygonPanel>("PolygonPanel");
    registerType<EllipsePanel>("EllipsePanel");
    registerType<LoadInforMation>("LoadInforMation");
    registerType<ScreenshotSaveImage>("ScreenshotSaveImage");
    registerType<CurriculumData>("CurriculumData");
    registerType<ExternalCallChanncel>("ExternalCallChanncel");
    registerType<VideoRender>("VideoRender");
    registerType<HandlPingInfor>("HandlPingInfor");
    registerType<ZQHomeWorkManagerAdapter>("ZQHomeWorkManagerAdapter");
    registerType<ZQHomeworkWrittingBoard>("ZQHomeworkWrittingBoard");
    registerType<ZQCloudClassManagerAdapter>("ZQCloudClassManagerAdapter");
    // Beyond the window's own types: the lesson's export to PDF.
    registerType<LessonPdfExport>("LessonPdfExport");
    // Question texts are shown with the few tags they need and nothing else.
    qmlRegisterSingletonType<RichText>("RichText", 1, 0, "RichText",
                                       [](QQmlEngine *, QJSEngine *) -> QObject * { return new RichText; });
    WebUrlChecker::registerQmlType();
}
