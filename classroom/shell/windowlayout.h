#pragma once

// Window regions of the classroom, derived from the primary screen size:
// a 16:9 board (16:10 for lessons recorded with the old layout) between a
// left tool column and a right column.
struct WindowLayout
{
    int fullWidths = 0;
    int fullHeights = 0;
    int fullWidth = 0;
    int fullHeight = 0;
    int fullWidthX = 0;
    int fullHeightY = 0;
    double midWidth = 0;
    double midHeight = 0;
    int midWidthX = 0;
    int midHeightY = 0;
    int midHeightYs = 0;
    int leftWidth = 0;
    int leftHeight = 0;
    int leftMidWidth = 0;
    int leftMidHeight = 0;
    int leftWidthX = 0;
    int leftWidthY = 0;
    int rightWidth = 0;
    int rightHeight = 0;
    int rightWidthX = 0;
    int rightWidthY = 0;
};

WindowLayout computeWindowLayout(int screenWidth, int screenHeight, bool oldLayout);
