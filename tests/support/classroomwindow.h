#pragma once

#include "platform.h"
#include "qmltypes.h"
#include "sandbox.h"
#include "shell/studentdata.h"
#include "shell/windowlayout.h"
#include "windowcontext.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

// The classroom window in the test's own process, set up the way the program
// sets it up for the sandbox's lesson.

// Writes the service settings beside the program (in binDir, which the
// program's folder becomes), reads the sandbox's launch text, and gives the
// engine the program's types and the window's context for the screen's
// layout. False when the settings cannot be written.
inline bool prepareClassroomWindowFor(Sandbox &sandbox, QQmlApplicationEngine &engine, const QString &binDir)
{
    Platform::setProgramArgv0(binDir + QStringLiteral("/classroom"));
    if (!sandbox.writeEnvironment(binDir + QStringLiteral("/Dazod.dll")))
        return false;
    StudentData::instance()->parse(sandbox.launchText());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    registerClassroomQmlTypes();
    prepareClassroomWindow(engine, computeWindowLayout(screen.width(), screen.height(), false), false);
    return true;
}

// Loads the window's main.qml from url; the window once it is exposed, or null.
inline QQuickWindow *loadClassroomWindow(QQmlApplicationEngine &engine, const QUrl &url)
{
    engine.load(url);
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
}
