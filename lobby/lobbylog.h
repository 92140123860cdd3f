#pragma once

#include <QString>

// The name the lobby's log upload is filed under: the lesson id of the last
// live-lesson launch file ("stutemp.ini"), or a time stamp, then the user name.
QString lobbyLogIdentifyingName();
// The same from a given directory (for tests).
QString lobbyLogIdentifyingName(const QString &tempDirectory, const QString &userName);
