/*
 * Derives every classroom region from the screen size in one pass: a full-screen board and a
 * smaller middle board, both sized in whole board units, plus left and right columns taken as
 * fixed fractions of the screen.
 */
#include "windowlayout.h"

#include <algorithm>

WindowLayout computeWindowLayout(int W, int H, bool oldLayout)
{
    WindowLayout l;
    // Height of one board unit: 10 units for 16:10, else 9 units below a
    // margin of W/16.
    const double unitLimit = oldLayout ? H / 10.0 : (H - W / 16) / 9.0;
    const int heightUnits = oldLayout ? 10 : 9;

    l.fullWidths = W;
    l.fullHeights = H;
    // The unit is the smaller of the height limit and W/16, so the board fits both ways; for
    // 1440x900 in the new layout both are 90, giving a 1440x810 board at y 45.
    const int u = int(std::min(unitLimit, W * 0.0625));
    l.fullWidth = 16 * u;
    l.fullHeight = heightUnits * u;
    l.fullWidthX = (W - l.fullWidth) / 2;
    l.fullHeightY = (H - l.fullHeight) / 2;

    l.leftWidth = W * 86 / 1440;
    l.leftHeight = H;
    l.leftMidWidth = W * 66 / 1440;
    l.leftMidHeight = H * 860 / 900;
    l.rightWidth = W * 200 / 1440;
    l.rightHeight = H;
    l.rightWidthX = W - l.rightWidth;
    l.rightWidthY = 0;

    // The middle board uses only the width between the two columns; for 1440x900 that is 1154 *
    // 0.0625, so v is 72 and the board is 1152x648 before the 82% shrink, with x at 87.
    const int v = int(std::min(unitLimit, (W - l.rightWidth - l.leftWidth) * 0.0625));
    const int mw = 16 * v;
    const int mh = heightUnits * v;
    l.midWidth = mw * 0.82;
    l.midHeight = mh * 0.82;
    l.midWidthX = (W - mw - l.rightWidth - l.leftWidth) / 2 + l.leftWidth;
    l.midHeightY = (H - mh) / 2;
    l.midHeightYs = (mw / 16 - mh + H) / 2;
    l.leftWidthX = (l.midWidthX - l.leftMidWidth) / 2;
    l.leftWidthY = (H - l.leftMidHeight) / 2;
    return l;
}
