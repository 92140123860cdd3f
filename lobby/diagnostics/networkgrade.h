#pragma once

#include <QString>

// The device test's network grading, on one scale: 3 good, 2 fair, 1 poor,
// 0 none (no answer), -1 not known yet. The ping grades of the service and
// the router arrive on this scale already; the device count and the media
// engine's line quality are graded here, and the overall grade is the
// weakest part.
namespace NetworkGrade {

enum Grade { Unknown = -1, None = 0, Poor = 1, Fair = 2, Good = 3 };

// What the network test measured so far; -1 where nothing has arrived.
struct Measures
{
    int routerGrade = Unknown;
    int serviceGrade = Unknown;
    int deviceCount = -1;
    int lineQuality = -1; // the engine's line quality: 1 excellent .. 6 down, 0 unknown
};

// Few devices on the local network share the line well.
int forDeviceCount(int count);
// The engine's line quality on our scale (unknown for 0 and below).
int forLineQuality(int quality);
// The overall grade.
int overall(const Measures &measures);
// The advice shown under the overall grade; the connection type (3 wireless,
// 4 wired) picks the advice for a poor line. Empty while the grade is unknown.
QString advice(int grade, int connectionType);

} // namespace NetworkGrade
