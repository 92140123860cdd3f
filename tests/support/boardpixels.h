#pragma once

#include "uidriverclient.h"

#include <QColor>
#include <QImage>

// Pixels of the board ("trailBoard") of a colour's hue (such as the scripted
// teacher's pen), read through the window driver (the window grabbed into
// file, the board's rectangle scanned); -1 while there is no board.
inline int boardPixelsOf(UiDriverClient &ui, const QString &file, const QColor &colour)
{
    const QStringList box = ui.value(QStringLiteral("find trailBoard")).split(QLatin1Char(' '));
    if (box.size() < 4 || !ui.ok(QStringLiteral("grab %1 trailBoard").arg(file)))
        return -1;
    const QImage board = QImage(file).copy(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()),
                                           qRound(box.at(2).toDouble()), qRound(box.at(3).toDouble()));
    int count = 0;
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x) {
            const QColor c = board.pixelColor(x, y);
            // Same hue, clearly saturated: thin antialiased strokes blend
            // into the white board but keep their hue.
            const int hueGap = qAbs(c.hsvHue() - colour.hsvHue());
            count += c.hsvSaturation() > 100 && qMin(hueGap, 360 - hueGap) < 20;
        }
    return count;
}
