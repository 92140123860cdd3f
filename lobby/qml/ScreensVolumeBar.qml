import QtQuick 2.12
import "Theme.js" as Theme

// A row of level cells for a volume of 0..255.
Row {
    id: bar
    property int level: 0
    readonly property int cells: 16
    readonly property int lit: Math.round(Math.max(0, Math.min(255, level)) / 255 * cells)
    spacing: 4
    Repeater {
        model: bar.cells
        Rectangle {
            width: 12
            height: 24
            radius: 3
            color: index < bar.lit ? (index < bar.cells * 0.75 ? Theme.okColor : Theme.mainColor) : Theme.lineColor
        }
    }
}
