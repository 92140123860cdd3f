#pragma once

class QQmlApplicationEngine;
struct WindowLayout;

// Sizes the board for the layout and gives the window's QML everything it
// reads from its context: the layout values, the teacher's media id and the
// courseware picture provider. The program and the window tests share it.
void prepareClassroomWindow(QQmlApplicationEngine &engine, const WindowLayout &layout, bool lessonIsFinished);
