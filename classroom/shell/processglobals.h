#pragma once

#include "liverole.h"

#include <QString>

// Values of the running lesson that many classes read: filled from the launch
// file, some changed later by the connection.
struct ProcessGlobals
{
    QString token;
    QString apiVersion;
    QString appVersion;
    QString lessonId;     // the connection's lesson id
    QString userId;       // id of the first roster student
    int isMiniClass = 0;  // 1 lesson, 2 mini lesson
    // Set from the recorded lesson trail: selects the 16:10 board.
    bool currentIsOldVersion = false;
    // Chosen from the program's name at start-up.
    LiveRole role = LiveRole::Teacher;

    static ProcessGlobals &instance();
};
