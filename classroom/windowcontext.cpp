/*
 * Hands one WindowLayout and the lesson state to the classroom window before it loads. The board
 * and full-area sizes go into the StudentData singleton, scaled down. Every layout value becomes a
 * root-context property under the same name the QML reads. The lesson flag, the process role and
 * version, and the GetOffsetImage singleton follow it. The function only writes, so renaming a
 * property here also means renaming it wherever the QML reads it.
 */
#include "windowcontext.h"

#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "shell/windowlayout.h"
#include "whiteboard/getoffsetimage.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>

void prepareClassroomWindow(QQmlApplicationEngine &engine, const WindowLayout &l, bool lessonIsFinished)
{
    StudentData *data = StudentData::instance();
    // The board takes 82% of the middle area, and the scaled full area keeps 89%. For example, a
    // midHeight of 1000 gives 820, and a fullWidth of 1920 gives 1708.8 before any conversion to
    // the field's type.
    data->m_boardHeight = l.midHeight * 0.82;
    data->m_boardWidth = l.midWidth * 0.82;
    data->m_fullWidthScaled = l.fullWidth * 0.89;
    data->m_fullHeightScaled = l.fullHeight * 0.89;

    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("disibleOss"), QStringLiteral("true"));
    context->setContextProperty(QStringLiteral("fullWidths"), l.fullWidths);
    context->setContextProperty(QStringLiteral("fullHeights"), l.fullHeights);
    context->setContextProperty(QStringLiteral("fullWidth"), l.fullWidth);
    context->setContextProperty(QStringLiteral("fullHeight"), l.fullHeight);
    context->setContextProperty(QStringLiteral("fullWidthX"), l.fullWidthX);
    context->setContextProperty(QStringLiteral("fullHeightY"), l.fullHeightY);
    context->setContextProperty(QStringLiteral("midWidth"), l.midWidth);
    context->setContextProperty(QStringLiteral("midHeight"), l.midHeight);
    context->setContextProperty(QStringLiteral("midWidthX"), l.midWidthX);
    context->setContextProperty(QStringLiteral("midHeightY"), l.midHeightY);
    context->setContextProperty(QStringLiteral("midHeightYs"), l.midHeightYs);
    context->setContextProperty(QStringLiteral("leftWidth"), l.leftWidth);
    context->setContextProperty(QStringLiteral("leftHeight"), l.leftHeight);
    context->setContextProperty(QStringLiteral("leftMidWidth"), l.leftMidWidth);
    context->setContextProperty(QStringLiteral("leftMidHeight"), l.leftMidHeight);
    context->setContextProperty(QStringLiteral("leftWidthX"), l.leftWidthX);
    context->setContextProperty(QStringLiteral("leftWidthY"), l.leftWidthY);
    context->setContextProperty(QStringLiteral("rightWidth"), l.rightWidth);
    context->setContextProperty(QStringLiteral("rightHeight"), l.rightHeight);
    context->setContextProperty(QStringLiteral("rightWidthX"), l.rightWidthX);
    context->setContextProperty(QStringLiteral("rightWidthY"), l.rightWidthY);
    context->setContextProperty(QStringLiteral("lessonIsFinished"), lessonIsFinished);
    // Both values are read from the process-wide ProcessGlobals when this runs, so they must be
    // set before the call to reach the QML.
    context->setContextProperty(QStringLiteral("currentIsOldVersion"), ProcessGlobals::instance().currentIsOldVersion);
    // "teacher" (courseware viewer), "student" (tutorlive) or "auditor" (auditlive).
    context->setContextProperty(QStringLiteral("liveRole"), LiveRoles::qmlName(ProcessGlobals::instance().role));

    GetOffsetImage *offsetImage = GetOffsetImage::instance();
    context->setContextProperty(QStringLiteral("getOffSetImage"), offsetImage);
    engine.addImageProvider(QStringLiteral("offsetImage"), offsetImage->imageProvider());
}
